/*
 * Pulls the unit in player slot 0 towards the weapon while the trigger is held. Each step changes
 * that unit's velocity and spin through its own physics, may hurt it, and then runs the base
 * weapon step whether or not there was a target. The tuning values pass from the class to the
 * template's behaviour and on to its clones.
 */
#include "game/weapons/PullPhysics.h"

#include "engine/core/KedoCRC.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/PullClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(PullPhysics);

PullPhysics::DamageFunction PullPhysics::sDamageObject = nullptr;

namespace {

constexpr unsigned int kCraftPhysicsId = CalcLowerCRC("CraftPhysics", 0);

// A damage function, when set, takes the place of the direct change to the status data. With
// neither, nothing happens.
void Hurt(GameObject* target, float damage) {
    if (PullPhysics::sDamageObject) {
        PullPhysics::sDamageObject(target, damage);
    } else if (StatusData* status = StatusData::Get(target)) {
        status->ApplyDamage(damage);
    }
}

} // namespace

PullPhysics::PullPhysics(KedoObject* weaponObject, const PullClass& cls)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, cls), damageRate(cls.damageRate),
      damageDist(cls.damageDist), riseFactor(cls.riseFactor) {}

PullPhysics::PullPhysics(const PullPhysics& other, KedoObject* owner)
    : WeaponPhysics(other, owner), damageRate(other.damageRate), damageDist(other.damageDist),
      riseFactor(other.riseFactor) {}

KedoTransform* PullPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) PullPhysics(*this, owner);
}

void PullPhysics::ApplyDynamics(float dt) {
    // Only a trigger message of this step counts: the flag starts clear every step.
    bool flag = false;
    ReadPort(flag);
    mTriggerHeld = flag;
    // With no unit in player slot 0 the pull has no target and does nothing.
    GameObject* target = flag && gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (target && target->IsLive()) {
        const KedoVector3 P = target->GetWorldPosition();
        const KedoVector3 W = GetOwner()->GetWorldPosition();
        const float gx = W.x - P.x, gz = W.z - P.z;
        const float h = std::sqrt(gx * gx + gz * gz);
        if (h < kReach) {
            Physics* body = target->GetPhysics();
            // Only craft whose GetSpecial is false are moved. The damage test further down stands
            // outside this condition, so it applies to other units in reach as well.
            if (body && body->IsTypeID(kCraftPhysicsId) && !body->GetSpecial()) {
                KedoVector3 v = body->GetVelocity();
                v.x *= kDamping;
                v.z *= kDamping;
                // Closer than 0.01 units there is no usable direction, and h could be zero in the
                // divisions.
                if (gx * gx + gz * gz > 0.0001f) {
                    v.x += gx / h * kPull * dt;
                    v.z += gz / h * kPull * dt;
                }
                if (W.y - P.y > kLiftBelow) {
                    const float y = std::fabs(body->GetAcceleration().y);
                    // Adds the size of the vertical acceleration to offset a fall: riseFactor 100,
                    // dt 0.1 and an acceleration of -10 give (10 + 10) * 0.1 = 2.
                    v.y += (riseFactor * dt + y) * dt;
                } else {
                    v.y = 0.0f;
                }
                body->SetVelocity(v);
                const float s = gameSimWorld->simTime;
                KedoVector3 w = body->GetOmega();
                // The cosines of the simulation time change sign, so the added spin swings back
                // and forth.
                w.y += 40.0f * std::cos(1.5f + s) * dt;
                w.z += 20.0f * std::cos(s) * dt;
                body->SetOmega(w);
            }
            // The rate is per second: 20 with a dt of 0.05 takes 1 in this step.
            if (std::fabs(P.y - W.y) < damageDist) Hurt(target, damageRate * dt);
        }
    }
    WeaponPhysics::ApplyDynamics(dt);
}
