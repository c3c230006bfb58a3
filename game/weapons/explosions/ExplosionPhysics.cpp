/*
 * Carries an explosion from its class's values to its effects on the world. The template's
 * constructor turns each start and end value into a current value and a rate. Cloning the template
 * copies these and fires the one-time effects at once, so making a clone is what sets off the
 * blast. Each step then affects the objects in range with the values as they stand, and only
 * afterwards moves the values on. The step that uses up the life is shortened and kills both the
 * physics and its owner.
 */
#include "game/weapons/explosions/ExplosionPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/core/KedoScalar.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/effects/BlurManager.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/views/GameCamera.h"
#include "platform/sound/Sound.h"

#include <cmath>

KEDO_TYPE_DEFINE(ExplosionPhysics);

namespace {

// The current value at the start and its change per second over the life span. A life span that is
// not above 0 ends the explosion in its first step, which then lasts no time: the values hold
// rather than being divided by it.
ExplosionPhysics::Rate MakeRate(const ExplosionRange& range, float lifeSpan) {
    ExplosionPhysics::Rate r;
    r.value = range.start;
    r.rate = lifeSpan > 0.0f ? (range.end - range.start) / lifeSpan : 0.0f;
    return r;
}

// The value at a share t of the way from centre to edge: 100 and 50 at t 0.5 give 75. It does not
// clamp t; AffectObject's range test keeps t from passing 1.
float Lerp(const ExplosionPhysics::Rate& centre, const ExplosionPhysics::Rate& edge, float t) {
    return centre.value + t * (edge.value - centre.value);
}

} // namespace

ExplosionPhysics::ExplosionPhysics(KedoObject* object, const KedoRigidBodyDesc& desc,
                                   const ExplosionClass& cls)
    : Physics(object, desc, cls) {
    mStartSound = Hold(cls.GetStartSound());
    // The class packs its emitters from slot 0, so this count is also one past the last used
    // index, which Start's random pick relies on.
    for (int i = 0; i < ExplosionClass::kMaxEmitters; ++i)
        if ((mEmitters[i] = Hold(cls.GetEmitter(i)))) ++mEmitterCount;
    // Borrowed without a reference: the class has to outlive the template and whatever is cloned
    // from it.
    mLight = cls.GetLight();
    const ExplosionValues& v = cls.GetValues();
    // Clones copy this and the rates' current values, not the class's, so they begin a full life
    // only while the template itself is never stepped.
    mLifeLeft = v.lifeSpan;
    mRadius = MakeRate(v.radius, v.lifeSpan);
    mDamageCenter = MakeRate(v.damageCenter, v.lifeSpan);
    mDamageEdge = MakeRate(v.damageEdge, v.lifeSpan);
    mPushCenter = MakeRate(v.pushCenter, v.lifeSpan);
    mPushEdge = MakeRate(v.pushEdge, v.lifeSpan);
    mShakeCenter = MakeRate(v.shakeCenter, v.lifeSpan);
    mShakeEdge = MakeRate(v.shakeEdge, v.lifeSpan);
    mFriendScale = v.friendScale;
    mCamShakeStrength = v.camShakeStrength;
    mCamShakeTime = v.camShakeTime;
    mCamShakeFadeTime = v.camShakeFadeTime;
    mCamShakeRadius = v.camShakeRadius;
    mBlurTime = v.blurTime;
    mBlurRadius = v.blurRadius;
}

ExplosionPhysics::ExplosionPhysics(const ExplosionPhysics& p, KedoObject* object)
    : Physics(p, object), mLight(p.mLight), mLifeLeft(p.mLifeLeft), mRadius(p.mRadius),
      mDamageCenter(p.mDamageCenter), mDamageEdge(p.mDamageEdge), mPushCenter(p.mPushCenter),
      mPushEdge(p.mPushEdge), mShakeCenter(p.mShakeCenter), mShakeEdge(p.mShakeEdge),
      mFriendScale(p.mFriendScale), mCamShakeStrength(p.mCamShakeStrength), mCamShakeTime(p.mCamShakeTime),
      mCamShakeFadeTime(p.mCamShakeFadeTime), mCamShakeRadius(p.mCamShakeRadius), mBlurTime(p.mBlurTime),
      mBlurRadius(p.mBlurRadius) {
    mStartSound = Hold(p.mStartSound);
    for (int i = 0; i < ExplosionClass::kMaxEmitters; ++i)
        if ((mEmitters[i] = Hold(p.mEmitters[i]))) ++mEmitterCount;
    // Last, because it reads the sound, emitters and count filled in just above. The light object
    // is not copied; each clone makes its own here.
    Start();
}

// Gives back the references taken by the constructors and Start. The light lasts until this point,
// beyond the Kill that ends the blast, and mLight is left to its class.
ExplosionPhysics::~ExplosionPhysics() {
    Drop(mStartSound);
    for (ParticleEmitterDesc*& emitter : mEmitters) Drop(emitter);
    Drop(mLightObject);
}

KedoTransform* ExplosionPhysics::CreateClone(KedoObject* object, bool) {
    return new (true) ExplosionPhysics(*this, object);
}

// The position is read once, so the owner must already stand in its place when the clone is made.
// Without an owner everything starts at the origin.
void ExplosionPhysics::Start() {
    KedoObject* object = GetOwner();
    const KedoQuaternion rotation = object ? object->GetRotation() : KedoQuaternion();
    const KedoVector3 position = object ? object->GetPosition() : KedoVector3(0.0f, 0.0f, 0.0f);

    if (mStartSound) {
        mStartSound->PlayInit();
        if (Sample* sample = mStartSound->GetChosenSample())
            sample->Play3D(mStartSound, position, 0.0f, -1.0f);
    }
    // Besides skipping the draw, this test protects the clamp below, which would turn a count of 0
    // into index -1.
    if (mEmitterCount > 0) {
        // The generator can return exactly 1.0, which would pick one past the last emitter.
        int i = int(float(mEmitterCount) * KedoRandFloat());
        // With three emitters a draw of 0.5 gives 1, and a draw of 1.0 gives 3, cut to 2.
        if (i >= mEmitterCount) i = mEmitterCount - 1;
        ParticleManager::CreateObject(rotation, position, mEmitters[i], nullptr);
    }
    if (mLight && KedoCamera::mVideo) {
        CapsuleData data;
        data.length = mLight->range;
        data.radius = mLight->range;
        for (int c = 0; c < 4; ++c) data.colour[c] = mLight->color[c];
        mLightObject = KedoCamera::mVideo->CreateTxLight(CapsuleData::kTxLightKind, data);
        if (mLightObject) {
            mLightObject->SetRotation(rotation);
            mLightObject->SetPosition(position);
            mLightObject->SetEnable(true);
        }
    }
    // The sum lets a shake with no full-strength time but some fade time through.
    if (mCamShakeTime + mCamShakeFadeTime > 0.0f)
        GameCamera::Shake(position, mCamShakeRadius, mCamShakeTime, mCamShakeFadeTime, mCamShakeStrength);
    if (mBlurTime > 0.0f) BlurManager::TimedBlur(mBlurTime, 2.0f, 0.8f, 0);
}

void ExplosionPhysics::ApplyDynamics(float dt) {
    KedoObject* self = GetOwner();
    // Shortened before any work, so damage, push and the values' change all see the same cut step:
    // 0.5 s left and a step of 2 s count as 0.5 s.
    if (mLifeLeft <= dt) {
        // The last step does only the share of work that was left; never a negative one.
        dt = mLifeLeft > 0.0f ? mLifeLeft : 0.0f;
        // The step goes on after both kills and still uses this object and its owner, so the last
        // share of work is done.
        Kill();
        if (self) self->Kill();
    }
    // The radius from before this step's growth, so a blast growing from 0 reaches nothing in its
    // first step. The threshold below also keeps AffectObject from dividing by 0.
    const float r = mRadius.value;
    if (r > 0.0001f && self) {
        const KedoVector3 centre = self->GetPosition();
        KedoObject* list[kMaxObjects];
        const int n = PhysicsManager::Get()->GetObjectsInRange(self, centre, r, list, kMaxObjects);
        for (int i = 0; i < n; ++i) AffectObject(list[i], centre, r, dt);
    }
    mLifeLeft -= dt;
    for (Rate* v :
         {&mRadius, &mDamageCenter, &mDamageEdge, &mPushCenter, &mPushEdge, &mShakeCenter, &mShakeEdge})
        v->value += v->rate * dt;
    Physics::ApplyDynamics(dt);
}

// Distance runs to the object's position, not its hull, so a large object that only reaches into
// the radius is left alone.
void ExplosionPhysics::AffectObject(KedoObject* object, const KedoVector3& centre, float r, float dt) {
    const KedoVector3 d = object->GetWorldPosition() - centre;
    const float d2 = DotProduct(d, d);
    if (d2 > r * r) return;
    // The small addend keeps the root finite at distance 0. The direction is then a zero vector:
    // no push, but full centre damage.
    const float g = rsqrt(d2 + 0.0001f);
    const KedoVector3 u = d * g;
    const float t = d2 * g / r;

    KedoTransform* body = object->GetTransform();
    if (body && body->IsActive() && body->IsPushable()) {
        const KedoVector4& h = object->GetDimensions();
        const KedoMatrix axes(object->GetRotation(), object->GetPosition());
        // Absolute values, since a face counts the same from either side. With half extents 1, 2
        // and 3 seen along the x axis, the area is 4 x 2 x 3 = 24.
        const float ax = std::fabs(DotProduct(u, KedoVector3(axes.right.x, axes.right.y, axes.right.z)));
        const float ay = std::fabs(DotProduct(u, KedoVector3(axes.up.x, axes.up.y, axes.up.z)));
        const float az = std::fabs(DotProduct(u, KedoVector3(axes.front.x, axes.front.y, axes.front.z)));
        // The box's cross-section as the explosion sees it: pressure on a broad, light body moves it most.
        const float area = 4.0f * (h.y * h.z * ax + h.x * h.z * ay + h.x * h.y * az);
        const float k = dt * area * body->GetMassInv();
        const float push = Lerp(mPushCenter, mPushEdge, t);
        if (std::fabs(push) > 0.0001f) body->SetVelocity(body->GetVelocity() + u * (push * k));
        const float shake = Lerp(mShakeCenter, mShakeEdge, t);
        if (std::fabs(shake) > 0.0001f) {
            float draws[6];
            for (float& x : draws) x = KedoRandFloat();
            // Drawn into an array first because C++ does not fix the order in which arguments are
            // evaluated. Each difference lies evenly around 0, so no spin direction is favoured.
            const KedoVector3 w(draws[5] - draws[4], draws[3] - draws[2], draws[1] - draws[0]);
            body->SetOmega(body->GetOmega() + w * (shake * k));
        }
    }

    float damage = Lerp(mDamageCenter, mDamageEdge, t);
    if (IsMyFriend(KedoCast<GameObject>(GetOwner()), KedoCast<GameObject>(object))) damage *= mFriendScale;
    // Tested while still per second, so a short step cannot push a small damage below the
    // threshold.
    if (std::fabs(damage) <= 0.0001f) return;
    StatusData* status = StatusData::Get(object);
    if (!status || status->IsExploded()) return;
    damage *= dt;
    if (auto* physics = KedoCast<Physics>(body)) physics->ApplyHit(centre, GetVelocity(), damage);
    status->ApplyDamage(damage);
    // Units already exploded returned above, so this hit is the one that destroyed it and the kill
    // is registered once.
    if (status->IsExploded()) StatusData::RegisterKill(GetOwner(), object);
}
