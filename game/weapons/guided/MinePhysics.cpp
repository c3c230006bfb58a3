/*
 * Steps a mine by picking a target afresh, testing the trigger, sensing the ground with a ray, and
 * then turning spring, thrust and alignment into one force and one torque for the base class.
 * ApplyDynamics drives this order, and the scan comes first because both the trigger and the drift
 * read the target it sets. The altitude fraction carries over from one step to the next, where it
 * softens the alignment. The trigger and the touch of an enemy both end in Detonate, which kills
 * the shot and builds the detonation class.
 */
#include "game/weapons/guided/MinePhysics.h"

#include "engine/core/KedoScalar.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/guided/MineClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(MinePhysics);

namespace {

constexpr float kGravity = 9.8f;

float Dot(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

KedoVector3 Cross(const KedoVector3& a, const KedoVector3& b) {
    return KedoVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

KedoVector3 Row(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

MinePhysics::MinePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const MineClass& cls)
    : OrdnancePhysics(object, body, cls), mGravityScale(cls.gravityScale), mSetAltitude(cls.setAltitude),
      mMaxAltitude(cls.maxAltitude), mSpring(cls.accelSpring), mDamping(cls.accelDamp),
      mAlignment(cls.alphaTrack), mAlignmentDamping(cls.alphaDamp), mForwardSpeed(cls.velocForward),
      mThrust(cls.accelThrust), mDamage(cls.damageValue), mScanRange(cls.scanRange),
      mDetonateClass(cls.detonateClass) {
    // The sign carries the trigger mode and the size carries the range, so fabs keeps a negative
    // range in the class from switching the mode. A range of 10 is stored as 10, or as -10 with
    // triggerClosest set.
    const float range = std::fabs(cls.triggerRange);
    mTriggerRange = cls.triggerClosest != 0 ? -range : range;
}

// Copies the settings but not the altitude fraction or the triggered flag, so a clone starts at 0
// and untriggered whatever the state of its source.
MinePhysics::MinePhysics(const MinePhysics& other, KedoObject* newObject)
    : OrdnancePhysics(other, newObject), mGravityScale(other.mGravityScale), mSetAltitude(other.mSetAltitude),
      mMaxAltitude(other.mMaxAltitude), mSpring(other.mSpring), mDamping(other.mDamping),
      mAlignment(other.mAlignment), mAlignmentDamping(other.mAlignmentDamping),
      mForwardSpeed(other.mForwardSpeed), mThrust(other.mThrust), mDamage(other.mDamage),
      mScanRange(other.mScanRange), mTriggerRange(other.mTriggerRange), mDetonateClass(other.mDetonateClass) {
}

KedoTransform* MinePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) MinePhysics(*this, owner);
}

GameObject* MinePhysics::ChooseTarget(KedoObject* const* candidates, int count) const {
    const KedoObject* object = GetOwner();
    const auto* mine = KedoCast<GameObject>(object);
    if (!mine) return nullptr;
    const KedoVector3 position = object->GetPosition();
    GameObject* best = nullptr;
    float bestDistance2 = mScanRange * mScanRange;
    bool bestIsPlayer = false;
    for (int i = 0; i < count; ++i) {
        auto* o = KedoCast<GameObject>(candidates[i]);
        if (!o || !IsMyEnemy(mine, o)) continue;
        const KedoVector3 d = o->GetWorldPosition() - position;
        const float d2 = Dot(d, d);
        // A player's enemy skips the distance test when the best so far is not a player's, so it
        // can replace a nearer one. Its own distance then becomes the one to beat.
        if (o->GetPlayerIndex() >= 0 && !bestIsPlayer) {
            best = o;
            bestDistance2 = d2;
        } else if (d2 < bestDistance2) {
            best = o;
            bestDistance2 = d2;
        }
        // Read anew from the current best: once a nearer computer-driven enemy has displaced a
        // player's, the next player's enemy in the list takes precedence again.
        bestIsPlayer = best && best->GetPlayerIndex() >= 0;
    }
    return best;
}

void MinePhysics::UpdateTarget() {
    const KedoObject* object = GetOwner();
    KedoObject* found[kMaxCandidates];
    const int count = object ? PhysicsManager::Get()->GetObjectsInRange(object, object->GetPosition(),
                                                                        mScanRange, found, kMaxCandidates)
                             : 0;
    // An empty choice stores null, so a target that drops out of the scan is not kept from the
    // step before.
    SetTarget(ChooseTarget(found, count));
}

float MinePhysics::AltitudeFraction(float height) const {
    const float band = mMaxAltitude - mSetAltitude;
    // Without a band between the two heights the whole lift ends at the set altitude.
    if (!(band != 0.0f)) return height >= mSetAltitude ? 1.0f : 0.0f;
    // With heights of 2 and 6, a mine at 4 gets 0.5.
    const float f = (height - mSetAltitude) / band;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void MinePhysics::ApplyDynamics(float dt) {
    UpdateTarget();
    KedoObject* object = GetOwner();
    if (!object) {
        OrdnancePhysics::ApplyDynamics(dt);
        return;
    }
    const KedoMatrix m = object->GetObjectMatrix();
    const KedoVector3 right = Row(m.right), up = Row(m.up), front = Row(m.front), p = Row(m.position);
    const KedoVector3 velocity = GetVelocity();

    GameObject* target = GetTarget();
    if (target) {
        const KedoVector3 d = target->GetWorldPosition() - p;
        if (Dot(d, d) < mTriggerRange * mTriggerRange) {
            const KedoTransform* body = target->GetTransform();
            const KedoVector3 targetVelocity = body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
            // The product is positive while the gap widens, so in the closest approach mode the
            // mine holds back until the target starts to move away. Squaring the range above drops
            // its sign, so both modes share the distance test.
            if (mTriggerRange > 0.0f || Dot(d, targetVelocity - velocity) > 0.0f) mTriggered = true;
        }
    }

    const KedoVector4 w4 = m.RotateVector(KedoVector4(GetOmega(), 0.0f));
    const KedoVector3 spin(w4.x, w4.y, w4.z);

    // The ground below, along the mine's own down axis.
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    // This stands when the ray finds nothing: the fraction becomes 1, the lift vanishes and the
    // mine falls.
    float height = mMaxAltitude;
    KedoObject* hit = nullptr;
    KedoVector3 hitNormal(0.0f, 1.0f, 0.0f);
    const float t = PhysicsManager::Get()->RayHit(object, &hit, p, p - up * mMaxAltitude, hitNormal);
    if (t < 1.0f) {
        normal = hitNormal * rsqrt(Dot(hitNormal, hitNormal));
        // The ray runs along the mine's own axis, so its length is projected onto the normal to
        // get the height over the surface. A length of 4 at a tilt of 60 degrees is a height of 2.
        height = t * mMaxAltitude * Dot(up, normal);
    }

    // Up towards the ground's normal, damped, less firmly the higher it floated last step.
    const float k = 1.0f - 0.5f * mAltitudeFraction;
    // The cross product is the axis to turn about, as long as the sine of the angle, so the pull
    // fades as the mine comes into line.
    const KedoVector3 alpha = Cross(up, normal) * (mAlignment * k) - spin * (mAlignmentDamping * k);

    // Has to follow the line that computes k, which needs the old value; the lift uses the new
    // one.
    mAltitudeFraction = AltitudeFraction(height);
    const float lift = 1.0f - mAltitudeFraction;

    KedoVector3 a(0.0f, -kGravity * mGravityScale, 0.0f);
    // At the set altitude and at rest the bracket is just gravity, so the mine hangs still. The
    // damping fades with the lift, so neither acts at the top of the band.
    const float l = lift * (mSpring * (mSetAltitude - height) + kGravity * mGravityScale) -
                    mDamping * lift * Dot(velocity, normal);
    // The lift may push but not pull: a negative value is dropped, and gravity brings the mine
    // down.
    if (l > 0.0f) a = a + normal * l;

    KedoVector3 desired(0.0f, 0.0f, 0.0f);
    if (target) {
        const KedoVector3 d = target->GetWorldPosition() - p;
        const KedoVector3 u = d * rsqrt(Dot(d, d));
        desired = KedoVector3(u.x * mForwardSpeed, 0.0f, u.z * mForwardSpeed);
    }
    KedoVector3 b(0.0f, 0.0f, 0.0f);
    if (dt > 0.0f) {
        // The change that would reach the wanted velocity within this step, then cut to the
        // thrust. Without a target the wanted velocity is zero, so the mine brakes.
        b = (desired - velocity) * (1.0f / dt);
        b.y = 0.0f;
        const float b2 = Dot(b, b);
        if (b2 > mThrust * mThrust) b = b * (mThrust * rsqrt(b2));
    }
    const float into = Dot(b, normal);
    // What presses into the ground goes at and below the set altitude, and stays at the top.
    if (into < 0.0f) b = b - normal * (into * lift);

    SetForce((a + b) * GetMass());
    const KedoVector3 inertia = GetInertia();
    // alpha is in world axes; projecting it onto the mine's own axes lets each part be weighted by
    // its own moment of inertia.
    SetTorque(KedoVector3(Dot(alpha, right) * inertia.x, Dot(alpha, up) * inertia.y,
                          Dot(alpha, front) * inertia.z));

    OrdnancePhysics::ApplyDynamics(dt);
    // Comes last, so the base step has run before the shot is killed.
    if (mTriggered) Detonate();
}

void MinePhysics::Detonate() {
    KillShot();
    BuildHere(mDetonateClass);
}

void MinePhysics::CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) {
    KedoObject* object = GetOwner();
    KedoObject* hitObject = other ? other->GetOwner() : nullptr;
    auto* victim = KedoCast<GameObject>(hitObject);
    StatusData* status = StatusData::Get(hitObject);
    // A victim that has already exploded is passed over, so its kill is not registered a second
    // time and the mine stays.
    if (!object || !status || status->IsExploded() || !IsMyEnemy(KedoCast<GameObject>(object), victim))
        return;
    if (auto* physics = KedoCast<Physics>(other))
        physics->ApplyHit(object->GetPosition(), GetVelocity(), mDamage);
    status->ApplyDamage(mDamage);
    if (status->IsExploded()) StatusData::RegisterKill(object, hitObject);
    Detonate();
}
