/*
 * Replaces a dying object's transform with a rigid body that brings the wreck down in one of four
 * ways. SetupTransform builds the body and installs it; the constructor sets the opening speed and
 * spin from the previous transform and chance, and starts the sound. Each dynamics step then
 * adjusts force, spin or explosions for the type before the base class integrates. Ground tests,
 * contacts and the base class's time limit all end in Destroy.
 */
#include "game/objects/destruction/DeathCrashPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/DeathCrashPhysicsGlobals.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsContacts.h"
#include "platform/sound/Sound.h"

KEDO_TYPE_DEFINE(DeathCrashPhysics);

namespace {

// The ground's height under (x, z); far below everything without a world terrain.
float GroundHeight(float x, float z) {
    const KedoObject* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    float h = -1.0e30f;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    // The very low value keeps the tests for ground above the wreck false, so without terrain
    // neither the topple nor the big crash ends this way.
    if (!terrain || !PhysicsContacts::sGround || !PhysicsContacts::sGround(terrain, x, z, h, n))
        return -1.0e30f;
    return h;
}

KedoVector3 ShapeHalfExtents(const KedoObject* owner) {
    const KedoCollision* shape = owner ? owner->GetCollision() : nullptr;
    return shape ? shape->GetSphere().size : KedoVector3(0.0f, 0.0f, 0.0f);
}

// Spreads evenly around zero: Signed(20) lies between -10 and 10.
float Signed(float scale) {
    return scale * (KedoRandFloat() - 0.5f);
}

} // namespace

void DeathCrashPhysics::SetupTransform(KedoObject* object, DeathCrashType type) {
    if (!object) return;
    KedoRigidBodyDesc desc{1.0f};
    auto* behaviour = new (true) DeathCrashPhysics(object, desc, object->GetTransform(), type);
    // Passing true keeps the old body's kCollidable flag; crash and jump have no ground test of
    // their own and rely on CollisionCallBack.
    if (behaviour) Install(object, behaviour, true);
}

DeathCrashPhysics::DeathCrashPhysics(KedoObject* owner, KedoRigidBodyDesc& desc, KedoTransform* previous,
                                     DeathCrashType type)
    : DeathPhysics(owner, desc, previous), mType(type) {
    const KedoVector3 before = previous ? previous->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    if (type == kCrash || type == kJump) {
        KedoVector3 spin(0.0f, 0.0f, 0.0f);
        if (type == kJump) {
            spin.z = Signed(20.0f);
            spin.y = Signed(20.0f);
            spin.x = Signed(20.0f);
        } else {
            spin.z = Signed(6.0f);
            spin.x = 0.01f * (0.1f * KedoRandFloat() + 0.1f);
        }
        SetOmega(spin);
        // The trail lives on as the wreck's child.
        ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f),
                                      DeathCrashPhysicsGlobals::mSmokeTrailDesc, owner);
        if (owner)
            ParticleManager::CreateObject(owner->GetRotation(), owner->GetPosition(),
                                          DeathCrashPhysicsGlobals::mStartBoomDesc, nullptr);
        // Scales the old velocity by 0.8 to 1.8; a jump then adds 15 to 25 upwards, even from a
        // standstill.
        KedoVector3 v = before * (0.8f + KedoRandFloat());
        if (type == kJump) v.y += 10.0f * KedoRandFloat() + 15.0f;
        SetVelocity(v);
    } else if (type == kBigCrash) {
        SetVelocity(before);
        KedoVector3 spin(0.0f, 0.0f, 0.0f);
        spin.z = Signed(0.4f);
        spin.x = Signed(0.2f);
        SetOmega(spin);
        // Starting from zero, the first step already makes the timer negative and sets off an
        // explosion.
        mExplosionTimer = 0.0f;
    } else {
        SetOmega(KedoVector3(0.0f, 0.0f, 0.0f));
    }
    // The big crash keeps this force for its whole fall; the other types overwrite it in their
    // dynamics steps.
    SetForce(GravityVector * (2.0f * GetMass()));
    // Indexed by the type's value, so the order must follow DeathCrashType.
    Sound* sounds[] = {DeathCrashPhysicsGlobals::mCrashSound, DeathCrashPhysicsGlobals::mToppleSound,
                       DeathCrashPhysicsGlobals::mJumpSound, DeathCrashPhysicsGlobals::mBigCrashSound};
    StartSound(sounds[type]);
}

DeathCrashPhysics::~DeathCrashPhysics() {
    DeathCrashPhysics::Kill();
}

void DeathCrashPhysics::Kill() {
    DropSound();
    KedoRigidBody::Kill();
}

void DeathCrashPhysics::ApplyDynamics(float dt) {
    KedoObject* owner = GetOwner();
    if (owner) {
        const KedoMatrix m(owner->GetRotation(), owner->GetPosition());
        const float mass = GetMass();
        if (mType == kCrash || mType == kJump) {
            KedoVector3 spin = GetOmega();
            spin.z += 2.0f * dt * (KedoRandFloat() - 0.5f);
            spin.y += 0.2f * dt * (KedoRandFloat() - 0.5f);
            spin.x += 0.2f * dt * (KedoRandFloat() - 0.5f);
            SetOmega(spin);
            // Multiplying by the mass gives light and heavy wrecks the same acceleration.
            SetForce((GravityVector * 6.0f + KedoVector3(m.front) * 20.0f) * mass);
        } else if (mType == kTopple) {
            KedoVector3 spin = GetOmega();
            // From no spin, 0.1 per second takes five seconds to reach the cap of 0.5.
            if (spin.x < 0.5f) {
                spin.x += 0.1f * dt;
                SetOmega(spin);
            }
            SetForce((KedoVector3(m.right) * 20.0f + KedoVector3(0.0f, -1.0f, 0.0f)) * mass);
            const KedoVector3 c = owner->GetCollisionWorldPosition();
            const float s = ShapeHalfExtents(owner).y;
            // With a half-height of 2 and a centre at 10, the topple ends once the ground is above
            // 8.6.
            if (GroundHeight(c.x, c.z) > c.y - 0.7f * s) Destroy(true);
        } else {
            BigCrashStep(dt);
        }
    }
    DeathPhysics::ApplyDynamics(dt);
}

void DeathCrashPhysics::BigCrashStep(float dt) {
    KedoObject* owner = GetOwner();
    const KedoVector3 p = owner->GetPosition();
    const KedoVector3 half = ShapeHalfExtents(owner);
    const float h = GroundHeight(p.x, p.z);
    mExplosionTimer -= dt;
    if (mExplosionTimer < 0.0f) {
        mExplosionTimer = 0.2f * KedoRandFloat() + 0.1f;
        if (ParticleEmitterDesc* desc = DeathCrashPhysicsGlobals::mBigCrashDesc) {
            // With a half-height of 5 at height 20, blasts around the wreck start once the ground
            // is above 16, and the wreck ends when it is above 18.
            if (h > p.y - 0.8f * half.y) {
                KedoVector3 around;
                around.z = p.z + Signed(100.0f);
                around.y = h + Signed(10.0f);
                around.x = p.x + Signed(100.0f);
                ParticleManager::CreateObject(owner->GetRotation(), around, desc, nullptr);
            }
            KedoVector4 local(0.0f, 0.0f, 0.0f, 1.0f);
            // Stays within 0.8 of each half-extent, so the blast appears inside the shape's box.
            local.x = half.x * (1.6f * KedoRandFloat() - 0.8f);
            local.y = half.y * (1.6f * KedoRandFloat() - 0.8f);
            local.z = half.z * (1.6f * KedoRandFloat() - 0.8f);
            const KedoMatrix m(owner->GetRotation(), p);
            ParticleManager::CreateObject(owner->GetRotation(), m.TransformVector(local), desc, nullptr);
            if (Sound* sound = DeathCrashPhysicsGlobals::mMiniExplosionSound) {
                sound->PlayInit();
                if (Sample* sample = sound->GetChosenSample()) sample->Play3D(sound, p, 0.0f, -1.0f);
            }
        }
    }
    if (h > p.y - 0.4f * half.y) Destroy(true);
}

void DeathCrashPhysics::CollisionCallBack(KedoTransform* other, float, const KedoVector3&,
                                          const KedoVector3&) {
    // A dynamic body does not stop the wreck; a null other, like a non-dynamic one, does.
    if (other && (other->GetFlags() & kDynamic)) return;
    Destroy(true);
    Kill();
}
