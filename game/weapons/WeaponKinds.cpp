/*
 * Start-up code for the weapons: passing each prototype object to one call makes the program refer
 * to the code that defines it, and the power-up hook is set right after.
 */
#include "game/weapons/WeaponKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/OrdnanceClass.h"
#include "game/weapons/PullClass.h"
#include "game/weapons/StreamClass.h"
#include "game/weapons/TractorClass.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"
#include "game/weapons/blades/MeleeClass.h"
#include "game/weapons/blades/ThrowerClass.h"
#include "game/weapons/blades/ThrownClass.h"
#include "game/weapons/force/ConfuseClass.h"
#include "game/weapons/force/ForceClass.h"
#include "game/weapons/force/PushClass.h"
#include "game/weapons/force/ShieldClass.h"
#include "game/weapons/force/WarpClass.h"
#include "game/weapons/guided/ChargeClass.h"

void WeaponKinds::Install() {
    KedoKeepLinked(gWeapon, gOrdnance, gCannon, gBullet, gMelee, gCharge, gStream, gTractor, gPull, gForce,
                   gPush, gWarp, gConfuse, gShield, gThrower, gThrown);
    // Only sets a static function pointer, so calling Install again, as the set-up of each weapon
    // test does, changes nothing more.
    WeaponPhysics::InstallPowerup();
}
