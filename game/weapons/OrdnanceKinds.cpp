/*
 * Refers to the global class objects of the ordnance kinds and the capsule shape in one call, so
 * that the linker keeps the files defining them.
 */
#include "game/weapons/OrdnanceKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/environment/CapsuleShape.h"
#include "game/weapons/BeamClass.h"
#include "game/weapons/DetonatorClass.h"
#include "game/weapons/ExplosionClass.h"
#include "game/weapons/GrenadeClass.h"
#include "game/weapons/MineClass.h"
#include "game/weapons/MissileClass.h"

void OrdnanceKinds::Install() {
    KedoKeepLinked(gExplosion, gGrenade, gDetonator, gBeam, gMissile, gMine, sCapsuleClass);
}
