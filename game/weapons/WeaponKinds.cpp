#include "game/weapons/WeaponKinds.h"

#include "game/weapons/BulletClass.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/ChargeClass.h"
#include "game/weapons/MeleeClass.h"
#include "game/weapons/OrdnanceClass.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

void WeaponKinds::Install() {
    static GameObjectClass* volatile const prototypes[] = {&gWeapon, &gOrdnance, &gCannon,
                                                           &gBullet, &gMelee,    &gCharge};
    (void)prototypes;
    WeaponPhysics::InstallPowerup();
}
