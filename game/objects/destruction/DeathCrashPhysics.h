// Four ways a wreck goes down: it crashes nose first, topples over sideways, jumps into the air, or
// falls in a big crash under a rain of small explosions; any contact with a body that does not
// generate collisions ends it, and the topple and big crash also end on reaching the ground.
#pragma once

#include "game/objects/destruction/DeathPhysics.h"

class DeathCrashPhysics : public DeathPhysics {
public:
    KEDO_TYPE(DeathCrashPhysics, DeathPhysics)

    enum DeathCrashType { kCrash = 0, kTopple = 1, kJump = 2, kBigCrash = 3 };

    static void SetupTransform(KedoObject* object, DeathCrashType type);

    DeathCrashPhysics(KedoObject* owner, KedoRigidBodyDesc& desc, KedoTransform* previous,
                      DeathCrashType type);
    ~DeathCrashPhysics() override;

    void Kill() override;
    void ApplyDynamics(float dt) override;
    using DeathPhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) override;

    DeathCrashType GetCrashType() const { return mType; }
    float GetExplosionTimer() const { return mExplosionTimer; }

private:
    // The big crash's explosions: around the wreck near the ground and on its body.
    void BigCrashStep(float dt);

    DeathCrashType mType;
    float mExplosionTimer = 0.0f;
};
