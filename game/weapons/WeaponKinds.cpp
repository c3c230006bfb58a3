#include "game/weapons/WeaponKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/ChargeClass.h"
#include "game/weapons/ConfuseClass.h"
#include "game/weapons/ForceClass.h"
#include "game/weapons/MeleeClass.h"
#include "game/weapons/OrdnanceClass.h"
#include "game/weapons/PullClass.h"
#include "game/weapons/PushClass.h"
#include "game/weapons/ShieldClass.h"
#include "game/weapons/StreamClass.h"
#include "game/weapons/ThrowerClass.h"
#include "game/weapons/ThrownClass.h"
#include "game/weapons/TractorClass.h"
#include "game/weapons/WarpClass.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

void WeaponKinds::Install() {
    KedoKeepLinked(gWeapon, gOrdnance, gCannon, gBullet, gMelee, gCharge, gStream, gTractor, gPull, gForce,
                   gPush, gWarp, gConfuse, gShield, gThrower, gThrown);
    WeaponPhysics::InstallPowerup();
}
