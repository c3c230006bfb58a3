// The behaviour of a pull weapon. It acts only on steps on which a trigger message other than 0
// arrived, and only on the unit in player slot 0 within 30 units on the ground plane: a driven
// unit not holding its special control is drawn in at 75 units/s² with its horizontal speed
// damped, lifted when more than 10 below or held level otherwise, and swayed with the simulation
// clock; any target within the damage distance in height is hurt.
#pragma once

#include "game/weapons/WeaponPhysics.h"

class PullClass;

class PullPhysics : public WeaponPhysics {
public:
    KEDO_TYPE(PullPhysics, WeaponPhysics)

    static constexpr float kReach = 30.0f;
    static constexpr float kPull = 75.0f;
    static constexpr float kDamping = 0.9f;
    static constexpr float kLiftBelow = 10.0f;

    PullPhysics(KedoObject* weaponObject, const PullClass& cls);
    PullPhysics(const PullPhysics& other, KedoObject* owner);

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;

    // How the pull hurts its target; the mission layer installs its own, which credits a kill.
    // Without one the target's status data takes the damage directly.
    using DamageFunction = void (*)(GameObject* target, float damage);
    static DamageFunction sDamageObject;

    float damageRate = 0.0f;
    float damageDist = 10.0f;
    float riseFactor = 0.0f;
};
