/*
 * Runs a push as a timed state that ApplyDynamics steps: OwnStart sets mFiring and zeroes
 * mElapsed, ApplyPush acts on the surroundings with the values for that moment, and the time then
 * moves on until the life span is reached. ApplyPush narrows the objects in range by scale,
 * distance, cone and line of sight before it kicks, spins and damages them, and Bolt draws the
 * particles to each one struck. The settings stay as constructed; only the firing state, the empty
 * sound and the records of what was struck change.
 */
#include "game/weapons/force/PushPhysics.h"

#include "engine/core/KedoRand.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/force/PushClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(PushPhysics);

namespace {

// A push that lasts no time runs one step with its start values; nothing changes over it.
PushPhysics::Linear Over(const PushClass::Range& r, float lifeSpan) {
    // A radius of 10 to 20 over 0.5 seconds gets a rate of 20 a second, so At(0.25) gives 15.
    return {r.start, lifeSpan > 0.0f ? (r.end - r.start) / lifeSpan : 0.0f};
}

KedoVector3 V3(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

} // namespace

PushPhysics::PushPhysics(KedoObject* weaponObject, const PushClass& c)
    : ForcePhysics(weaponObject, c), mBoltEffect(Hold(c.boltEffect)), mFireDelay(c.fireDelay),
      mLifeSpan(c.lifeSpan), mRadius(Over(c.radius, c.lifeSpan)), mAngle(Over(c.angle, c.lifeSpan)),
      mDamageCenter(Over(c.damageCenter, c.lifeSpan)), mDamageEdge(Over(c.damageEdge, c.lifeSpan)),
      mPushCenter(Over(c.pushCenter, c.lifeSpan)), mPushEdge(Over(c.pushEdge, c.lifeSpan)),
      mShakeCenter(Over(c.shakeCenter, c.lifeSpan)), mShakeEdge(Over(c.shakeEdge, c.lifeSpan)),
      mFriendScale(c.friendScale), mOrganicScale(c.organicScale), mInorganicScale(c.inorganicScale),
      mAimRoot(c.aimRoot != 0) {}

// Copies the settings but not the state: the clone starts idle, with no empty sound and nothing
// traced, and holds its own reference to the bolt effect.
PushPhysics::PushPhysics(const PushPhysics& o, KedoObject* newObject)
    : ForcePhysics(o, newObject), mBoltEffect(Hold(o.mBoltEffect)), mFireDelay(o.mFireDelay),
      mLifeSpan(o.mLifeSpan), mRadius(o.mRadius), mAngle(o.mAngle), mDamageCenter(o.mDamageCenter),
      mDamageEdge(o.mDamageEdge), mPushCenter(o.mPushCenter), mPushEdge(o.mPushEdge),
      mShakeCenter(o.mShakeCenter), mShakeEdge(o.mShakeEdge), mFriendScale(o.mFriendScale),
      mOrganicScale(o.mOrganicScale), mInorganicScale(o.mInorganicScale), mAimRoot(o.mAimRoot) {}

PushPhysics::~PushPhysics() {
    Drop(mBoltEffect);
    Drop(mEmptySound);
}

KedoTransform* PushPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) PushPhysics(*this, owner);
}

void PushPhysics::OwnStart() {
    mFiring = true;
    mElapsed = 0.0f;
    mTraced.clear();
}

void PushPhysics::ShowEffect() {
    KedoQuaternion rotation;
    // The unit's matrix is taken into the weapon's frame, so the effect faces where the unit faces
    // even when the weapon is turned, matching the direction ApplyDynamics pushes in.
    if (mAimRoot && mOwningUnit && GetOwner())
        rotation = KedoQuaternion(GetOwner()->GetLocalMatrix(mOwningUnit->GetWorldMatrix()));
    ShowRunningEffect(rotation);
}

void PushPhysics::CostFailed() {
    const WeaponClass::SoundEntry& empty = mSounds[WeaponClass::SOUND_EMPTY];
    // While an earlier empty sound is still held, further failed uses stay silent; ApplyDynamics
    // drops it once it has finished playing.
    if (!empty.sound || mEmptySound) return;
    empty.sound->PlayInit();
    Sample* sample = empty.sound->GetChosenSample();
    if (!sample) return;
    mEmptySound = sample->Play3DControlled(empty.sound, false, 0.0f, -1.0f);
    if (auto* positioned = KedoCast<SoundController3D>(mEmptySound); positioned && mOwningUnit)
        positioned->SetPosition(mOwningUnit->GetWorldPosition());
}

void PushPhysics::ApplyDynamics(float dt) {
    Cycle(dt, !mFiring, mFireDelay);
    KedoObject* weapon = GetOwner();
    if (mFiring && weapon) {
        if (!mPlaying[PLAY_LOOP] || !mPlaying[PLAY_LOOP]->IsPlaying())
            PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true, false);
        // mAimRoot changes only the direction; the push starts at the weapon's position either
        // way.
        const KedoObject* aim = mAimRoot && mOwningUnit ? static_cast<KedoObject*>(mOwningUnit) : weapon;
        const KedoVector3 direction = aim->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        ApplyPush(dt, weapon->GetWorldPosition(), direction);
        // The time moves on after the push has acted, so the first step uses the start values, and
        // a life span of 0 still gets one step before the check below ends it.
        mElapsed += dt;
        if (mElapsed >= mLifeSpan) {
            EndRunningEffect(true);
            if (mPlaying[PLAY_LOOP]) mPlaying[PLAY_LOOP]->Stop();
            PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false, false);
            mFiring = false;
        }
    }
    if (mEmptySound && !mEmptySound->IsPlaying()) Drop(mEmptySound);
    WeaponPhysics::ApplyDynamics(dt);
}

void PushPhysics::ApplyPush(float dt, const KedoVector3& O, const KedoVector3& D) {
    const float t = mElapsed;
    const float R = mRadius.At(t);
    const float A = mAngle.At(t);
    const float dc = mDamageCenter.At(t), de = mDamageEdge.At(t);
    const float pc = mPushCenter.At(t), pe = mPushEdge.At(t);
    const float sc = mShakeCenter.At(t), se = mShakeEdge.At(t);
    mStruck = 0;
    PhysicsManager* physics = PhysicsManager::Get();
    KedoObject* list[kMaxCandidates];
    const int count = physics->GetObjectsInRange(mOwningUnit, O, R, list, kMaxCandidates);
    // The angle is in radians from the axis to the side of the cone. With 0.6 the cosine is about
    // 0.83, so an object offset by (15, 0, 5) from a push along +z, whose cosine is about 0.32, is
    // left out.
    const float c = std::cos(A);
    const KedoObject* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    mSight.Begin(physics->GetTreeGrid(), GetOwner(), O, R);
    for (int i = 0; i < count; ++i) {
        KedoObject* G = list[i];
        if (!G || G == mOwningUnit || G == terrain) continue;
        auto* object = KedoCast<GameObject>(G);
        const unsigned int flags = object ? object->GetObjectFlags() : 0u;
        // Something that is not a GameObject has no flags and so counts as inorganic.
        float s = (flags & OBJECT_FLAG_ORGANIC) ? mOrganicScale : mInorganicScale;
        if (s == 0.0f) continue;
        // Whatever is not a known enemy takes the friend scale, neutrals and plain objects
        // included. The scales multiply: organic 0.5 and friend 0.5 leave a quarter of the push,
        // the spin and the damage.
        if (!(mOwningUnit && object && IsMyEnemy(mOwningUnit, object))) {
            if (mFriendScale == 0.0f) continue;
            s *= mFriendScale;
        }
        const KedoVector4& E = G->GetDimensions();
        const KedoMatrix M(G->GetRotation(), G->GetPosition());
        const KedoVector3 P = G->GetPosition();
        const KedoVector3 d = P - O;
        const float d2 = DotProduct(d, d);
        // The distance is to the object's position, not its nearest side: at radius 12 an object
        // at 11.99 passes and one at 12.01 does not.
        if (d2 > R * R) continue;
        // The small term avoids a division by zero for an object right at the origin. Its
        // direction is then zero, which fails the cone test for angles below a quarter turn.
        const float r = 1.0f / std::sqrt(d2 + 0.0001f);
        const KedoVector3 n = d * r;
        const float dist = d2 * r;
        if (DotProduct(n, D) < c) continue;
        // Tested last, so that only objects that passed the other tests need a ray. The object
        // itself must be the first thing hit.
        if (!mSight.FirstHitIs(G, P)) continue;
        ++mStruck;
        if (EventTrace::IsOn() && object && std::find(mTraced.begin(), mTraced.end(), G) == mTraced.end()) {
            mTraced.push_back(G);
            EventTrace::Push(mOwningUnit, object);
        }
        // Runs from 0 at the weapon to 1 at the radius. With damage 600 at the centre and 60 at
        // the edge, an object halfway out takes 330 a second before scaling.
        const float f = R > 0.0f ? dist / R : 0.0f;
        KedoTransform* body = G->GetTransform();
        if (body && body->IsActive() && body->IsPushable()) {
            const KedoVector3 m(DotProduct(V3(M.right), n), DotProduct(V3(M.up), n),
                                DotProduct(V3(M.front), n));
            // The area the box shows to the push, with E as half extents. For (1, 1, 3) it is 4
            // seen along the front axis and 12 seen along the right axis.
            const float a =
                4.0f * (E.y * E.z * std::fabs(m.x) + E.x * E.z * std::fabs(m.y) + E.x * E.y * std::fabs(m.z));
            const float k = dt * a * body->GetMassInv();
            const float push = s * (pc + f * (pe - pc));
            // The push works like a pressure: the gain in speed grows with the area and the step
            // and shrinks with the mass. A negative value pulls the object in.
            if (std::fabs(push) > 0.0001f) body->SetVelocity(body->GetVelocity() + n * (push * k));
            const float shake = s * (sc + f * (se - sc));
            if (std::fabs(shake) > 0.0001f) {
                const float h = shake * k;
                float r6[6];
                for (float& x : r6) x = KedoRandFloat();
                // Each axis takes the difference of two draws, so neither sense of turning is
                // favoured.
                body->SetOmega(body->GetOmega() +
                               KedoVector3((r6[4] - r6[5]) * h, (r6[2] - r6[3]) * h, (r6[0] - r6[1]) * h));
            }
        }
        float damage = s * (dc + f * (de - dc));
        StatusData* status = StatusData::Get(G);
        // Damage is per second: a push that lasts no time deals none.
        if (std::fabs(damage) > 0.0001f && status && mLifeSpan > 0.0f) {
            damage *= dt;
            if (auto* hitPhysics = KedoCast<Physics>(body)) hitPhysics->ApplyHit(O, n, damage);
            // Read before the damage is applied, so the kill is registered only on the step that
            // destroys the object.
            const bool alive = !status->IsExploded();
            status->ApplyDamage(damage);
            if (alive && status->IsExploded()) StatusData::RegisterKill(mOwningUnit, G);
        }
        if (mBoltEffect) Bolt(O, n, dist);
    }
}

void PushPhysics::Bolt(const KedoVector3& O, const KedoVector3& n, float dist) {
    const KedoMatrix F = DirectionMatrix(n, KedoVector3(0.0f, 1.0f, 0.0f), O);
    const KedoQuaternion q(F);
    ParticleEmitterObject* emitter =
        ParticleManager::CreateObjectHandled(q, O, mBoltEffect, nullptr, false, true);
    if (!emitter) return;
    emitter->AddParticle();
    // One particle for every 2 units after the first at the origin: a distance of 15 gives 7, at 0
    // to 12 units along the line.
    const int N = int(0.5f * dist);
    KedoVector3 W(0.0f, 0.0f, 0.0f);
    const KedoVector3 up = V3(F.up), right = V3(F.right);
    for (int i = 0; i < N; ++i) {
        const float r1 = KedoRandFloat(), r2 = KedoRandFloat(), r3 = KedoRandFloat(), r4 = KedoRandFloat();
        const float a = r3 * r4 - r1 * r2;
        const float r5 = KedoRandFloat(), r6 = KedoRandFloat(), r7 = KedoRandFloat(), r8 = KedoRandFloat();
        const float b = r7 * r8 - r5 * r6;
        W = W + up * a + right * b;
        // Shrinks the sideways drift near both ends, so the bolt stays close to the line there.
        // With N = 7 the factor is 0.25 at i = 0, 0.625 at i = 3 and 0.375 at i = 6.
        const int g = std::min({8, i + 2, (N + 2) - i});
        W = W * (0.125f * float(g));
        emitter->SetRotation(q);
        emitter->SetPosition(O + n * (2.0f * float(i)) + W);
        emitter->AddParticle();
    }
    emitter->Stop();
    ParticleManager::AddToUpdateList(emitter);
    // Let go last, once the update list has the emitter and nothing here uses it again.
    emitter->Release();
}
