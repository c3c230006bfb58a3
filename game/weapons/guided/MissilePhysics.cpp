#include "game/weapons/guided/MissilePhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/core/KedoScalar.h"
#include "engine/core/KedoTrig.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/guided/MissileClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(MissilePhysics);

namespace {

constexpr float kPi = 3.14159265f;

float Dot(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

KedoVector3 Row(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// The change of a waver phase over a step: two successive draws vary the rate.
float PhaseStep(float dt, float rate, float variation) {
    const float a = KedoRandFloat();
    const float b = KedoRandFloat();
    return dt * (rate + variation * (b - a));
}

} // namespace

MissilePhysics::MissilePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const MissileClass& cls)
    : BulletPhysics(object, body, cls), mStartSpeed(cls.velocStart), mThrust(cls.accelThrust),
      mTurnRate(cls.omegaTurn), mWaver(cls.omegaWaver), mWaverRate(cls.waverRate),
      mWaverRateVar(cls.waverRateVar) {
    Launch();
}

MissilePhysics::MissilePhysics(const MissilePhysics& other, KedoObject* newObject)
    : BulletPhysics(other, newObject), mStartSpeed(other.mStartSpeed), mThrust(other.mThrust),
      mTurnRate(other.mTurnRate), mWaver(other.mWaver), mWaverRate(other.mWaverRate),
      mWaverRateVar(other.mWaverRateVar) {
    Launch();
}

KedoTransform* MissilePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) MissilePhysics(*this, owner);
}

void MissilePhysics::Launch() {
    const KedoObject* object = GetOwner();
    const KedoVector3 front = object ? Row(object->GetObjectMatrix().front) : KedoVector3(0.0f, 0.0f, 1.0f);
    mHeading = front;
    mPhase[0] = kPi * KedoRandFloat();
    mPhase[1] = kPi * KedoRandFloat();
    // The bullet launched it at its cruising speed; it leaves at its start speed instead.
    SetVelocity(GetVelocity() + front * (mStartSpeed - GetForwardSpeed()));
}

void MissilePhysics::ApplyDynamics(float dt) {
    ReadTargetPort();
    const KedoObject* object = GetOwner();
    if (!object) {
        BulletPhysics::ApplyDynamics(dt);
        return;
    }
    const KedoMatrix m = object->GetObjectMatrix();
    const KedoVector3 right = Row(m.right), up = Row(m.up), front = Row(m.front);
    SetOmega(KedoVector3(0.0f, 0.0f, 0.0f));

    // The direction to steer for, in the missile's own axes.
    KedoVector3 n;
    if (const GameObject* target = GetTarget()) {
        mHeading = front;
        const KedoVector3 d = target->GetCollisionWorldPosition() - Row(m.position);
        const KedoVector3 l(Dot(d, right), Dot(d, up), Dot(d, front));
        n = l * rsqrt(Dot(l, l));
    } else {
        n = KedoVector3(Dot(mHeading, right), Dot(mHeading, up), Dot(mHeading, front));
    }

    // Pitch and yaw towards it within one step, no roll, limited by the turn rate. A step of no
    // length has no turn.
    KedoVector3 omega(0.0f, 0.0f, 0.0f);
    if (dt > 0.0f) {
        omega = KedoVector3(-n.y / dt, n.x / dt, 0.0f);
        const float w2 = Dot(omega, omega);
        if (w2 > mTurnRate * mTurnRate) omega = omega * (mTurnRate * rsqrt(w2));
    }
    if (mWaver != 0.0f) {
        mPhase[0] += PhaseStep(dt, mWaverRate, mWaverRateVar);
        mPhase[1] += PhaseStep(dt, mWaverRate, mWaverRateVar);
        omega.y += mWaver * Kedo_sin(mPhase[0]);
        omega.x += mWaver * Kedo_sin(mPhase[1]);
    }
    SetOmega(omega);

    // Along the nose, towards the cruising speed at no more than the thrust allows.
    const float s = Dot(GetVelocity(), front);
    const float step = dt * mThrust;
    float speed = GetForwardSpeed();
    if (speed < s - step) speed = s - step;
    if (speed > s + step) speed = s + step;
    SetVelocity(front * speed);

    BulletPhysics::ApplyDynamics(dt);
}
