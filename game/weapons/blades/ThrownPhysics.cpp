/*
 * Flies a thrown blade out from its thrower and back again, and cuts what it touches on the way.
 * Each ApplyDynamics step finds the thrower, reads its buttons and stick, and works out a wanted
 * velocity that a force then pulls the blade towards. The remaining life is the phase that
 * steering and collisions share: above zero the blade is going out, at zero or below it is coming
 * back, and only below zero does reaching the thrower, by range or by contact, count as a catch.
 */
#include "game/weapons/blades/ThrownPhysics.h"

#include "engine/core/KedoTime.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/PlayerPad.h"
#include "game/app/SimControls.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/views/GameCamera.h"
#include "game/weapons/blades/ThrownClass.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(ThrownPhysics);

namespace {

KedoVector3 V3(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

ThrownPhysics::Controls ThrownPhysics::ReadControls(const GameObject* thrower) {
    Controls controls;
    // Only a thrower a local player drives has a pad; a computer-driven one steers its blade no
    // more than its trigger holds it: the blade flies its minimum and comes back.
    if (!thrower || thrower->GetPlayerIndex() < 0) return controls;
    const int pad = PlayerPad::Of(thrower->GetPlayerIndex());
    const GamePad* packed = NetGame::Turns::GetPad(pad);
    if (!packed) return controls;
    SIM_CONTROLS sim{};
    Unpack(*packed, sim);
    controls.steer = sim.steer;
    // ApplyDynamics indexes these by mChannel, so their order must match the trigger groups.
    controls.buttons[0] = sim.fire_primary;
    controls.buttons[1] = sim.fire_secondary;
    controls.buttons[2] = sim.fire_special;
    return controls;
}

ThrownPhysics::ThrownPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const ThrownClass& c)
    : BulletPhysics(object, body, c), mLifeMin(c.lifeMin), mReturnTime(c.returnTime), mTurnSpeed(c.velocTurn),
      mSeekSpeed(c.velocSeek), mSpinRate(c.omegaSpin) {}

ThrownPhysics::ThrownPhysics(const ThrownPhysics& o, KedoObject* newObject)
    : BulletPhysics(o, newObject), mLifeMin(o.mLifeMin), mReturnTime(o.mReturnTime), mTurnSpeed(o.mTurnSpeed),
      mSeekSpeed(o.mSeekSpeed), mSpinRate(o.mSpinRate) {
    SetOmega(KedoVector3(0.0f, mSpinRate, 0.0f));
}

KedoTransform* ThrownPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ThrownPhysics(*this, owner);
}

void ThrownPhysics::ApplyDynamics(float dt) {
    KedoObject* object = GetOwner();
    // Looked up by sequence number on each step instead of kept as a pointer, so a thrower that
    // has left the world is simply not found and the blade ends.
    GameObject* thrower = gameSimWorld && GetOwnerSeq() != 0
                              ? gameSimWorld->GetObjectList().FindSequence(GetOwnerSeq())
                              : nullptr;
    if (!thrower || !object) {
        KillShot();
        return;
    }
    const Controls controls = ReadControls(thrower);
    const bool held = mChannel >= 0 && mChannel < 3 && controls.buttons[mChannel];
    // Letting go cuts the remaining life to mLifeMin but never lengthens it. With a life of 2 and
    // a minimum of 0.5, release after 1 second leaves 0.5 more; after 1.8 seconds the last 0.2
    // stands.
    if (GetLifeLeft() > mLifeMin && !held) SetLifeLeft(mLifeMin);

    const KedoVector3 B = object->GetPosition();
    const KedoVector3 T = thrower->GetWorldPosition();
    const float r2 = (B.x - T.x) * (B.x - T.x) + (B.z - T.z) * (B.z - T.z);
    const float speed = GetForwardSpeed();
    if (r2 > kCatchRange2) {
        KedoObject* ground = nullptr;
        KedoVector3 n(0.0f, 1.0f, 0.0f);
        const float f =
            PhysicsManager::Get()->RayHit(object, &ground, B, B - KedoVector3(0.0f, kGroundProbe, 0.0f), n);
        if (!ground) n = KedoVector3(0.0f, 1.0f, 0.0f);
        const KedoVector3 G = B - KedoVector3(0.0f, kGroundProbe * std::min(f, 1.0f), 0.0f);
        n = Normalize(n);
        const KedoVector3 H = G + n * kHoverHeight;
        KedoVector3 D(B.x - T.x, 0.0f, B.z - T.z);
        const KedoVector3 V = GetVelocity();
        // Tested against the plain offset, before the lead below changes D: an outbound blade
        // already moving towards its thrower starts its return now.
        if (GetLifeLeft() > 0.0f && DotProduct(V, D) < 0.0f) SetLifeLeft(0.0f);
        const bool back = !(GetLifeLeft() > 0.0f);
        if (back && speed > 0.0f) {
            const KedoTransform* body = thrower->GetTransform();
            const KedoVector3 tv = body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
            // Aims the return at where the thrower will be: 30 away at speed 20 takes 1.5 seconds,
            // so a thrower moving at 4 is met 6 further on.
            D = D - tv * (std::sqrt(r2) / speed);
        }
        const KedoMatrix R = NormalMatrix(D, n, KedoVector3(0.0f, 0.0f, 0.0f));
        const float up = 5.0f * std::clamp(DotProduct(H - B, V3(R.up)), -5.0f, 5.0f);
        float side = controls.steer * mTurnSpeed;
        float forward = back ? -speed : speed;
        const float s2 = speed * speed;
        // Near home the speeds fall with the square of the distance. At speed 20 the side speed
        // shrinks inside 20 and the forward speed inside 5, where 16 × 25 / 400 is 1, so there is
        // no jump; at 2.5 the forward speed is down to a quarter, 5.
        if (back && r2 < s2) {
            side *= r2 / s2;
            if (r2 < s2 / 16.0f) forward *= 16.0f * r2 / s2;
        }
        if (mSeekSpeed > 0.0f && GetTarget() && dt > 0.0f) {
            // Measured from the blade itself, toward the target.
            const KedoVector3 offset = GetTarget()->GetWorldPosition() - B;
            // The sideways speed that would close the gap in one step, capped at mSeekSpeed: at a
            // step of 1/64 and a cap of 10, a gap of 0.1 adds 6.4 and a gap of 3 adds 10.
            if (DotProduct(V, offset) > 0.0f)
                side += std::clamp(DotProduct(offset, V3(R.right)) / dt, -mSeekSpeed, mSeekSpeed);
        }
        const KedoVector3 W = V3(R.right) * side + V3(R.up) * up + V3(R.front) * forward;
        SetForce((W - V) * (GetMass() * 100.0f * dt));
    } else if (GetLifeLeft() < 0.0f) {
        // Home: caught.
        KillShot();
        return;
    }
    // Life keeps falling below zero during the return, so its negative is the time spent coming
    // back.
    if (GetLifeLeft() < -mReturnTime) {
        KillShot();
        return;
    }
    OrdnancePhysics::ApplyDynamics(dt);
}

void ThrownPhysics::CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) {
    KedoObject* object = GetOwner();
    KedoObject* hitObject = other ? other->GetOwner() : nullptr;
    if (!object || !hitObject) return;
    StatusData* status = StatusData::Get(hitObject);
    if (status) {
        const KedoVector3 facing = hitObject->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        // Deflection works only from the side the unit faces, while isProtected works from all
        // sides.
        const bool front = DotProduct(facing, object->GetPosition() - hitObject->GetWorldPosition()) > 0.0f;
        if (status->isProtected || (status->deflecting && front)) {
            if (ParticleEmitterDesc* deflect = KedoCast<BulletClass>(GetClass())
                                                   ? KedoCast<BulletClass>(GetClass())->GetDeflectEmitter()
                                                   : nullptr)
                if (ParticleEmitterObject* effect = ParticleManager::CreateObjectHandled(
                        object->GetRotation(), object->GetPosition(), deflect, nullptr, true, true))
                    effect->Release();
            return;
        }
    }
    auto* victim = KedoCast<GameObject>(hitObject);
    GameObject* shooter = gameSimWorld && GetOwnerSeq() != 0
                              ? gameSimWorld->GetObjectList().FindSequence(GetOwnerSeq())
                              : nullptr;
    // The blade starts out beside its thrower, so contact on the way out is ignored. The victim
    // check keeps two null pointers from matching.
    if (victim && victim == shooter) {
        if (GetLifeLeft() < 0.0f) KillShot();
        return;
    }
    if (status) {
        // Damage per contact, scaled by the clock's frame step as the blade's own rule has it.
        const float d = damage * KedoTime::GetStep();
        gSetShotData(victim, shooter, GetClass(), d);
        if (shooter && !IsMyFriend(shooter, victim)) {
            if (auto* physics = KedoCast<Physics>(other))
                physics->ApplyHit(object->GetPosition(), GetVelocity(), d);
            // Read before the damage, so that only the contact that destroys the unit registers a
            // kill, not later cuts.
            const bool alive = !status->IsExploded();
            status->ApplyDamage(d);
            if (alive && status->IsExploded()) StatusData::RegisterKill(shooter, hitObject);
        }
    }
    Explode(false);
}
