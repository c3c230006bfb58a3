// The console material base.
#include "engine/render/gc/gcMaterial.h"

KEDO_TYPE_DEFINE(gcMaterial);
