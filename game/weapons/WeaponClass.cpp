#include "game/weapons/WeaponClass.h"

KEDO_TYPE_DEFINE(WeaponClass);
