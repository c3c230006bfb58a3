// The body of a debris chunk: a free rigid body of mass 1 that falls under a constant gravity force,
// tumbles with its spin capped at five turns a second and kills itself and its object after three
// seconds. It never takes part in collisions, whatever its class file says.
#pragma once

#include "engine/scene/collision/KedoRigidBody.h"

class ChunkPhysics : public KedoRigidBody {
public:
    KEDO_TYPE(ChunkPhysics, KedoRigidBody)

    static constexpr float kLifeTime = 3.0f;
    // 10 pi rad/s, and its square.
    static constexpr float kMaxSpin = 31.415928f;
    static constexpr float kMaxSpinSquared = 986.9605f;

    ChunkPhysics(KedoObject* object, const KedoRigidBodyDesc& desc);
    // The body copied for another object, with a whole life ahead of it.
    ChunkPhysics(const ChunkPhysics& source, KedoObject* object);

    using KedoRigidBody::CreateClone;
    KedoTransform* CreateClone(KedoObject* object, bool side) override;
    void ApplyDynamics(float dt) override;

    // The density that gives the object's box a mass of 1.
    static float UnitMassDensity(const KedoObject* object);
    float GetLife() const { return mLife; }

private:
    float mLife = kLifeTime;
};
