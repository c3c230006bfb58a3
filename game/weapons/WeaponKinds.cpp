#include "game/weapons/WeaponKinds.h"

#include "game/weapons/OrdnanceClass.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

void WeaponKinds::Install() {
    static GameObjectClass* volatile const prototypes[] = {&gWeapon, &gOrdnance};
    (void)prototypes;
    WeaponPhysics::InstallPowerup();
}
