// The capsule light's description.
#include "game/environment/CapsuleData.h"

KEDO_TYPE_DEFINE(CapsuleData);
