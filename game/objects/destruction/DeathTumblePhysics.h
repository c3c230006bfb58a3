// A wreck that tumbles and bounces along the ground trailing smoke, three times as heavy as gravity
// would have it; each bounce with speed left scorches the ground, and the contact that finds no
// bounce or too little speed ends it.
#pragma once

#include "game/objects/destruction/DeathPhysics.h"

class ParticleEmitterObject;

class DeathTumblePhysics : public DeathPhysics {
public:
    KEDO_TYPE(DeathTumblePhysics, DeathPhysics)

    // Horizontal speed (squared) a bounce needs.
    static constexpr float kBounceSpeedSq = 225.0f;

    static void SetupTransform(KedoObject* object);

    DeathTumblePhysics(KedoObject* owner, KedoRigidBodyDesc& desc, KedoTransform* previous);
    ~DeathTumblePhysics() override;

    void Kill() override;
    using DeathPhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) override;

    int GetBouncesLeft() const { return mBouncesLeft; }
    void SetBouncesLeft(int bounces) { mBouncesLeft = bounces; }
    ParticleEmitterObject* GetTrail() const { return mTrail; }

private:
    int mBouncesLeft = 0;
    ParticleEmitterObject* mTrail = nullptr; // one reference
};
