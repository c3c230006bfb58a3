#include "game/weapons/WeaponPhysics.h"

#include "game/objects/GameObject.h"

KEDO_TYPE_DEFINE(WeaponPhysics);

namespace {
bool PowerupPrimary(KedoTransform* body, float seconds, float& timer) {
    auto* weapon = KedoCast<WeaponPhysics>(body);
    if (!weapon || weapon->triggerGroup != 0) return false;
    weapon->powerupTimer += seconds;
    timer = weapon->powerupTimer;
    return true;
}
} // namespace

WeaponPhysics::WeaponPhysics(const WeaponPhysics& other, KedoObject* owner)
    : Physics(other, owner), triggerGroup(other.triggerGroup), powerupTimer(other.powerupTimer) {}

KedoTransform* WeaponPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) WeaponPhysics(*this, owner);
}

void WeaponPhysics::InstallPowerup() {
    GameObject::sWeaponPowerup = PowerupPrimary;
}
