/*
 * Runs the death of a unit that goes on bouncing along the ground. SetupTransform swaps the
 * behaviour in for the unit's body; the constructor then carries the old motion on with a random
 * kick and starts the trail, the first explosion and the sound. From there each contact arrives at
 * CollisionCallBack, which bounces the wreck, ignores the contact or ends it with Destroy followed
 * by Kill. The trail and the sound are references held by the behaviour, and Kill gives them up.
 */
#include "game/objects/destruction/DeathTumblePhysics.h"

#include "engine/core/KedoRand.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/DeathTumblePhysicsGlobals.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/views/GameCamera.h"

KEDO_TYPE_DEFINE(DeathTumblePhysics);

void DeathTumblePhysics::SetupTransform(KedoObject* object) {
    if (!object) return;
    KedoRigidBodyDesc desc{1.0f};
    auto* behaviour = new (true) DeathTumblePhysics(object, desc, object->GetTransform());
    if (behaviour) Install(object, behaviour, true);
}

DeathTumblePhysics::DeathTumblePhysics(KedoObject* owner, KedoRigidBodyDesc& desc, KedoTransform* previous)
    : DeathPhysics(owner, desc, previous) {
    const KedoVector3 before = previous ? previous->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    KedoVector3 kick;
    // The draws are written out one by one because their order, z, y, x, decides the result for a
    // given seed. The y part is never negative, so the kick does not push the wreck down.
    kick.z = 10.0f * KedoRandFloat() - 5.0f;
    kick.y = 10.0f * KedoRandFloat();
    kick.x = 10.0f * KedoRandFloat() - 5.0f;
    SetVelocity(before * 1.2f + kick);
    KedoVector3 spin(0.0f, 0.0f, 0.0f);
    spin.z = 0.05f * (15.0f * KedoRandFloat() - 7.5f);
    spin.x = 0.1f * (15.0f * KedoRandFloat() - 7.5f);
    SetOmega(spin);
    SetForce(GravityVector * (3.0f * GetMass()));
    // At least two, so the first contact can still bounce: a draw of 0.5 gives int(2.5) + 2 = 4.
    mBouncesLeft = int(5.0f * KedoRandFloat()) + 2;
    mTrail =
        ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f),
                                             DeathTumblePhysicsGlobals::mSmokeTrailDesc, owner, true, true);
    if (owner)
        ParticleManager::CreateObject(owner->GetRotation(), owner->GetPosition(),
                                      DeathTumblePhysicsGlobals::mStartBoomDesc, nullptr);
    StartSound(DeathTumblePhysicsGlobals::mSound);
}

DeathTumblePhysics::~DeathTumblePhysics() {
    // Named with its class because a virtual call in a destructor would not reach a further
    // derived class anyway. After an earlier Kill the trail is already null and is passed over.
    DeathTumblePhysics::Kill();
}

void DeathTumblePhysics::Kill() {
    if (mTrail) {
        mTrail->Stop();
        mTrail->Detach();
        Drop(mTrail);
    }
    DropSound();
    KedoRigidBody::Kill();
}

void DeathTumblePhysics::CollisionCallBack(KedoTransform* other, float, const KedoVector3&,
                                           const KedoVector3&) {
    --mBouncesLeft;
    const KedoVector3 v = GetVelocity();
    KedoObject* owner = GetOwner();
    // At 16 the square is 256 and the wreck bounces; it leaves at 14.4, whose square is 207, so
    // the next contact ends it unless it gained speed. Vertical speed does not count.
    if (mBouncesLeft > 0 && v.x * v.x + v.z * v.z > kBounceSpeedSq && owner) {
        SetVelocity(v * 0.9f);
        const KedoVector3 p = owner->GetPosition();
        const KedoVector3 down(0.0f, -10.0f, 0.0f);
        KedoVector3 n(0.0f, 1.0f, 0.0f);
        KedoObject* hit = nullptr;
        const float t = PhysicsManager::Get()->RayHit(owner, &hit, p, p + down, n);
        // The ray reaches 10 units down and t is the part of it covered: 0.3 means ground 3 units
        // below. With nothing hit there is no mark and no dust, but the bounce goes on.
        if (t < 1.0f) {
            DecalManager::AddScorchMark(p, 10.0f);
            const KedoVector3 at = p + down * t;
            const KedoMatrix m = NormalMatrix(KedoVector3(0.0f, 0.0f, 1.0f), n, at);
            ParticleManager::CreateObject(KedoQuaternion(m), at, DeathTumblePhysicsGlobals::mGroundHitDesc,
                                          nullptr);
        }
        KedoVector3 spin;
        spin.z = 15.0f * KedoRandFloat() - 7.5f;
        spin.y = 15.0f * KedoRandFloat() - 7.5f;
        spin.x = 15.0f * KedoRandFloat() - 7.5f;
        SetOmega(spin);
        KedoVector3 after = GetVelocity();
        after.y += 20.0f * KedoRandFloat();
        SetVelocity(after);
        return;
    }
    // Bodies that generate collisions (other units) do not stop the tumble.
    if (other && (other->GetFlags() & kDynamic)) return;
    Destroy(true);
    Kill();
}
