/*
 * Turns a turret node towards its target, or back to rest without one, within yaw and pitch limits
 * and at limited rates. Each step reads the input port, drops a target that is gone, works out
 * goal angles, moves the current angles towards them and writes the result to the node. The goals
 * are measured in a frame built from the averaged fire points, so AddFirePoint shapes all later
 * aiming. The node's rest matrix is kept from construction, and the aim is applied on top of it
 * each time.
 */
#include "game/objects/units/TurretPhysics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/core/KedoTrig.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/WeaponClass.h"

KEDO_TYPE_DEFINE(TurretPhysics);

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A negative rate would make the clamp's bounds cross; it turns nothing, as a rate of 0 does.
float Rate(float rate) {
    // NaN fails the test as well and becomes 0.
    return rate > 0.0f ? rate : 0.0f;
}

// Clamped as two tests, so that limits given the wrong way round hold the turret at the maximum
// instead of leaving the result to the order of a library clamp.
float Limit(float v, float lo, float hi) {
    // With lo = 1 and hi = -1, a value of 0 is first raised to 1 and then cut to -1, the maximum.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// Once into [-π, π].
float WrapOnce(float a) {
    // Once is enough for the difference of two angles that both lie in [-π, π], as it is at most
    // 2π either way.
    if (a > kPi)
        a -= 2.0f * kPi;
    else if (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

} // namespace

// The six values are minimum, maximum and rate, for yaw and then for pitch. The far sweep speed is
// never below the near one: values of 5 and 3 give 5 for both.
TurretPhysics::TurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls)
    : Physics(node, KedoRigidBodyDesc{1.0f}, cls, PORT_TURRET), strafe(desc.head != 0),
      mYawMin(desc.values[0]), mYawMax(desc.values[1]), mYawRate(Rate(desc.values[2])),
      mPitchMin(desc.values[3]), mPitchMax(desc.values[4]), mPitchRate(Rate(desc.values[5])),
      mAimsAtTarget(desc.notHead), mGroundSpeed(desc.groundSpeed),
      mNearGroundSpeed(desc.groundSpeedValues[0]),
      mFarGroundSpeed(std::max(desc.groundSpeedValues[0], desc.groundSpeedValues[1])) {
    // A ground-speed turret's entry has no rates: its sweep speed limits it instead.
    if (mGroundSpeed) mYawRate = mPitchRate = 1000.0f;
    if (node) mRestMatrix = node->GetObjectMatrix();
}

// Settings and the averaged fire frame are copied, but not the target, ownerUnit, the current
// angles or the inputs, so the copy takes no reference to the other turret's target. The rest
// matrix comes from the new node.
TurretPhysics::TurretPhysics(const TurretPhysics& other, KedoObject* node)
    : Physics(other, node), strafe(other.strafe), leveling(other.leveling), weaponClass(other.weaponClass),
      mYawMin(other.mYawMin), mYawMax(other.mYawMax), mYawRate(other.mYawRate), mPitchMin(other.mPitchMin),
      mPitchMax(other.mPitchMax), mPitchRate(other.mPitchRate), mAimsAtTarget(other.mAimsAtTarget),
      mGroundSpeed(other.mGroundSpeed), mNearGroundSpeed(other.mNearGroundSpeed),
      mFarGroundSpeed(other.mFarGroundSpeed), mFireRotation(other.mFireRotation),
      mFireOrigin(other.mFireOrigin), mMuzzleOffset(other.mMuzzleOffset),
      mFirePointCount(other.mFirePointCount), mFireMatrix(other.mFireMatrix) {
    if (node) mRestMatrix = node->GetObjectMatrix();
}

TurretPhysics::~TurretPhysics() {
    Kill();
}

void TurretPhysics::Kill() {
    // The turret holds a reference to its target, which must be given up here; a second call finds
    // it null and SetTarget returns at once.
    SetTarget(nullptr);
    Physics::Kill();
}

KedoTransform* TurretPhysics::CreateClone(KedoObject* node, bool) {
    return new (true) TurretPhysics(*this, node);
}

void TurretPhysics::SetTarget(KedoObject* target) {
    if (target == mTarget) return;
    // The new target is referenced before the old one is released, in case that release would
    // otherwise free the new one too.
    if (target) target->AddRef();
    if (mTarget) mTarget->Release();
    mTarget = target;
}

void TurretPhysics::ReadPort() {
    MessagePort& port = GetInputPort();
    unsigned int channel;
    MessagePort::Value value;
    // Empties the port, so the last value on a channel wins; a channel with no message keeps its
    // earlier input.
    while (port.Pop(channel, value)) {
        switch (channel) {
        case kChannelStrafe:
            mStrafeInput = MessagePort::ToFloat(value);
            break;
        case kChannelFire:
            mFire = value != 0;
            break;
        case kChannelTarget:
            // The integer is cast straight back to a KedoRef pointer, so the sender must have put
            // in exactly that type.
            SetTarget(KedoCast<KedoObject>(reinterpret_cast<KedoRef*>(value)));
            break;
        default:
            break;
        }
    }
}

void TurretPhysics::DropLostTarget() {
    if (!mTarget) return;
    // The target may be one part of a unit, so life, visibility and explosion are judged on the
    // root of its tree.
    const auto* root = static_cast<const KedoObject*>(mTarget->GetRoot());
    if (!root) root = mTarget;
    const auto* unit = KedoCast<GameObject>(const_cast<KedoObject*>(root));
    const StatusData* status = StatusData::Get(root);
    const bool invisible = unit && (unit->GetObjectFlags() & OBJECT_FLAG_INVISIBLE);
    // Must stay the last use of root, unit and status: releasing the target may free them.
    if (!root->IsLive() || invisible || (status && status->IsExploded())) SetTarget(nullptr);
}

const KedoMatrix& TurretPhysics::AimMatrix() const {
    const uint32_t pitch = std::bit_cast<uint32_t>(mPitch), yaw = std::bit_cast<uint32_t>(mYaw);
    // Comparing bits rather than floats lets a NaN angle match itself; 0 and -0 merely cost one
    // extra rebuild.
    if (!mAimHeld || pitch != mAimPitchBits || yaw != mAimYawBits) {
        mAim = PitchYawMatrix(mPitch, mYaw, KedoVector3(0.0f, 0.0f, 0.0f));
        mAimPitchBits = pitch;
        mAimYawBits = yaw;
        mAimHeld = true;
        // The inverse belongs to the old angles now, and AimInverse rebuilds it when next asked.
        mAimInverseHeld = false;
    }
    return mAim;
}

const KedoMatrix& TurretPhysics::AimInverse() const {
    // Has to come before the flag is tested, because AimMatrix clears it when the angles have
    // changed.
    const KedoMatrix& aim = AimMatrix();
    if (!mAimInverseHeld) {
        mAimInverse = aim.Inverse();
        mAimInverseHeld = true;
    }
    return mAimInverse;
}

KedoMatrix TurretPhysics::FireChain(const KedoObject* relativeTo) const {
    const KedoObject* node = GetOwner();
    const KedoObject* parent = node ? node->GetParent() : nullptr;
    // Matrices apply from left to right. With an identity mFireMatrix the two aim matrices cancel
    // and only rest and parent remain, so goals read in this frame do not chase the angles already
    // reached.
    KedoMatrix chain = AimInverse() * mFireMatrix * AimMatrix() * mRestMatrix;
    if (parent) chain = chain * parent->GetWorldMatrix(relativeTo);
    return chain;
}

// Moves the point where the barrel meets the target's height towards the target by speed times dt.
// With w at (0, 2, 0) facing level along +z and a = (0, 0, 60), the barrel is taken as (0, -0.1,
// 1) normalised and meets height 0 at z = 20. That is 40 away, so the far speed applies: at 40 and
// dt = 0.1 the result is z = 24.
KedoVector3 TurretPhysics::SweepAimPoint(const KedoMatrix& w, const KedoVector3& a, float nearSpeed,
                                         float farSpeed, float dt) {
    KedoVector3 f = Normalize(KedoVector3(w.front));
    // A barrel close to level would meet the ground far away or never: it is taken as dipping.
    if (std::fabs(f.y) < 0.1f) f = Normalize(KedoVector3(f.x, -0.1f, f.z));
    const KedoVector3 p(w.position);
    const KedoVector3 g = p + f * ((p.y - a.y) / std::max(-f.y, 0.01f));
    const float dx = a.x - g.x, dz = a.z - g.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float speed = d >= 30.0f ? farSpeed : nearSpeed;
    const float step = speed * dt;
    // Written as a negated test so that d = 0 returns here too, before the division by d.
    if (!(step < d)) return a;
    return {g.x + dx * (step / d), g.y, g.z + dz * (step / d)};
}

// Needs a target and a weapon class; Turn checks both before calling.
void TurretPhysics::GoalTowardsTarget(float dt, float& yawGoal, float& pitchGoal) const {
    const KedoObject* node = GetOwner();
    KedoVector3 t = mTarget->GetCollisionWorldPosition();
    const KedoVector3 v = mTarget->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));

    // Two turrets mounted either side of the unit aim at points as far apart as the target's
    // smallest extent allows.
    if (ownerUnit && node) {
        float x = 0.5f * node->GetWorldPosition(ownerUnit).x;
        const KedoCollision* shape = mTarget->GetCollision();
        const KedoVector3 size = shape ? shape->GetSphere().size : KedoVector3(0.0f, 0.0f, 0.0f);
        // A node 3 to the side asks for 1.5, but a smallest size of 2 limits that to 1. Without a
        // collision shape the limit is 0 and the aim stays on the centre.
        const float r = std::min(size.x, std::min(size.y, size.z));
        x = Limit(x, -0.5f * r, 0.5f * r);
        t = t + ownerUnit->GetWorldDirection(KedoVector3(x, 0.0f, 0.0f));
    }

    const KedoMatrix chain = FireChain(nullptr);
    const KedoVector3 muzzle(chain.TransformVector(KedoVector4(mMuzzleOffset, 1.0f)));
    // The weapon class leads a moving target from the muzzle; the base class aims at the target itself.
    KedoVector3 a = weaponClass->GetLeadPosition(muzzle, t, v);
    if (mGroundSpeed && node)
        a = SweepAimPoint(node->GetWorldMatrix(), a, mNearGroundSpeed, mFarGroundSpeed, dt);

    const KedoVector3 d(chain.UnrotateVector(KedoVector4(a - KedoVector3(chain.position), 0.0f)));
    const float lengthSq = DotProduct(d, d);
    // A target at the fire origin gives no direction: the turret holds its angles.
    if (!(lengthSq > 0.0f)) {
        yawGoal = mYaw;
        pitchGoal = mPitch;
        return;
    }
    const KedoVector3 n = d * (1.0f / std::sqrt(lengthSq));
    // Yaw is 0 along +z and grows towards +x. Pitch is negative upwards: n = (0, 0.5, 0.866) gives
    // about -0.524.
    yawGoal = Kedo_atan2(n.x, n.z);
    pitchGoal = Kedo_asin(-n.y);
}

void TurretPhysics::Turn(float dt) {
    float yawGoal = 0.0f, pitchGoal = 0.0f;
    // Without something to aim at, both goals stay 0, the rest pose, unless leveling takes the
    // pitch from how far the chain's up axis leans along the unit's z axis.
    if (!mAimsAtTarget || !weaponClass || !mTarget) {
        if (leveling) {
            const KedoMatrix chain = FireChain(ownerUnit);
            const float y = DotProduct(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(chain.up));
            pitchGoal = Kedo_asin(-y);
        }
    } else {
        GoalTowardsTarget(dt, yawGoal, pitchGoal);
    }
    yawGoal = Limit(yawGoal, mYawMin, mYawMax);
    pitchGoal = Limit(pitchGoal, mPitchMin, mPitchMax);

    // Strafe moves the goal over part of the way left to a limit: from 0 with a maximum of 1, an
    // input of 0.5 gives 0.25 and 1 gives the limit itself. Squaring loses the sign, so the branch
    // picks the side. Inputs from -1 to 1 keep the goal inside the limits.
    if (strafe) {
        const float s = mStrafeInput;
        if (s < -0.0001f)
            yawGoal += (mYawMin - yawGoal) * s * s;
        else if (s > 0.0001f)
            yawGoal += (mYawMax - yawGoal) * s * s;
    }

    mYawGoal = yawGoal;
    mPitchGoal = pitchGoal;
    const bool fullCircle = mYawMin <= -kPi && mYawMax >= kPi;
    float yawStep = yawGoal - mYaw;
    // Takes the short way round: from 3.0 to -3.0 the step of -6.0 becomes about 0.283. A turret
    // with yaw stops must not do this, as the short way could lead through the blocked arc.
    if (fullCircle) yawStep = WrapOnce(yawStep);
    yawStep = Limit(yawStep, -mYawRate * dt, mYawRate * dt);
    mYaw += yawStep;
    if (fullCircle) mYaw = WrapOnce(mYaw);
    mPitch += Limit(pitchGoal - mPitch, -mPitchRate * dt, mPitchRate * dt);
}

void TurretPhysics::ApplyDynamics(float dt) {
    // A target just read from the port is checked for being lost before Turn uses it, and the node
    // is written last, from the new angles.
    ReadPort();
    DropLostTarget();
    Turn(dt);
    ApplyAim(dt);
}

void TurretPhysics::ApplyAim(float) {
    KedoObject* node = GetOwner();
    if (!node) return;
    const KedoMatrix m = AimMatrix() * mRestMatrix;
    node->SetRotation(KedoQuaternion(m));
    node->SetPosition(KedoVector3(m.position));
}

void TurretPhysics::AddFirePoint(KedoObject* firePoint) {
    KedoObject* node = GetOwner();
    if (!firePoint || !node) return;
    const KedoVector3 p = firePoint->GetWorldPosition(node);
    const KedoVector3 d = Normalize(firePoint->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f), node));
    const KedoMatrix r = DirectionMatrix(d, KedoVector3(0.0f, 1.0f, 0.0f), p);
    const float along = DotProduct(p, d);
    // The point of the fire line closest to the node's origin: p = (1, 0, 5) with d = (0, 0, 1)
    // gives along = 5 and nearest = (1, 0, 0).
    const KedoVector3 nearest = p - d * along;
    ++mFirePointCount;
    // Weights of 1, 1/2, 1/3 and so on keep a running mean; the first point replaces the starting
    // values entirely. Origins at x = 1 and x = -1 average to 0.
    const float k = 1.0f / float(mFirePointCount);
    mFireRotation = Interpolate(mFireRotation, KedoQuaternion(r), k);
    mFireOrigin = mFireOrigin * (1.0f - k) + nearest * k;
    mFireMatrix = KedoMatrix(mFireRotation, mFireOrigin);
    // Every fire point's offset along its own line, averaged as the frame is.
    mMuzzleOffset = mMuzzleOffset * (1.0f - k) + d * along * k;
}

int TurretPhysics::FormatTrace(const GameObject& unit, char* out, int size) {
    int length = 0;
    if (size > 0) out[0] = '\0';
    // The walk ends at the unit itself, which is looked at before the loop breaks. A size of 0
    // skips the loop, so nothing is written.
    for (const KedoBaseNode* node = unit.GetFirst(); length < size; node = node->GetNext()) {
        const auto* object = KedoCast<KedoObject>(const_cast<KedoBaseNode*>(node));
        const auto* turret = object ? KedoCast<TurretPhysics>(object->GetTransform()) : nullptr;
        if (turret) {
            char target[16] = "-";
            if (const KedoObject* t = turret->mTarget) {
                const auto* root = static_cast<const KedoObject*>(t->GetRoot());
                if (const auto* u = KedoCast<GameObject>(const_cast<KedoObject*>(root ? root : t)))
                    std::snprintf(target, sizeof target, "%u", u->GetSeqNo());
            }
            const int n =
                std::snprintf(out + length, size_t(size - length), " turret %s %.3f %.3f goal %.3f %.3f",
                              target, double(turret->mYaw), double(turret->mPitch), double(turret->mYawGoal),
                              double(turret->mPitchGoal));
            if (n < 0) break;
            // snprintf returns the length it wanted, not what fitted: with size 10 and a text of
            // 40, length becomes 9, the characters before the terminator.
            length = std::min(length + n, size - 1);
        }
        if (node == &unit) break;
    }
    return length;
}
