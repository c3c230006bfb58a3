/*
 * Refers to the global class objects of the ordnance kinds and the capsule, so that a linker which
 * drops unreferenced library objects keeps them in the program.
 */
#include "game/weapons/explosions/OrdnanceKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/environment/CapsuleShape.h"
#include "game/weapons/explosions/BeamClass.h"
#include "game/weapons/explosions/DetonatorClass.h"
#include "game/weapons/explosions/ExplosionClass.h"
#include "game/weapons/explosions/GrenadeClass.h"
#include "game/weapons/guided/MineClass.h"
#include "game/weapons/guided/MissileClass.h"

void OrdnanceKinds::Install() {
    KedoKeepLinked(gExplosion, gGrenade, gDetonator, gBeam, gMissile, gMine, sCapsuleClass);
}
