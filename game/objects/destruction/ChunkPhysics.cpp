#include "game/objects/destruction/ChunkPhysics.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/objects/model/Physics.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(ChunkPhysics);

ChunkPhysics::ChunkPhysics(KedoObject* object, const KedoRigidBodyDesc& desc) : KedoRigidBody(object, desc) {
    // Chunks are moved and pushed but neither hit nor are hit.
    SetFlags((GetFlags() | kActive | kPushable) & ~(kDynamic | kCollidable));
    // The body never clears its force, so gravity set once holds for the whole life.
    SetForce(GravityVector * GetMass());
}

ChunkPhysics::ChunkPhysics(const ChunkPhysics& source, KedoObject* object) : KedoRigidBody(source, object) {
    mLife = kLifeTime;
}

KedoTransform* ChunkPhysics::CreateClone(KedoObject* object, bool side) {
    return new (side) ChunkPhysics(*this, object);
}

float ChunkPhysics::UnitMassDensity(const KedoObject* object) {
    // The rigid body's own sizes: twice the half-extents, never thinner than 0.0001.
    const KedoVector4 none(0.0f, 0.0f, 0.0f, 0.0f);
    const KedoVector4& d = object ? object->GetDimensions() : none;
    const float x = std::max(2.0f * d.x, 0.0001f);
    const float y = std::max(2.0f * d.y, 0.0001f);
    const float z = std::max(2.0f * d.z, 0.0001f);
    return 1.0f / (x * y * z);
}

void ChunkPhysics::ApplyDynamics(float dt) {
    mLife -= dt;
    if (mLife <= 0.0f) {
        // The physics manager drops dead objects; this step still runs.
        Kill();
        if (KedoObject* owner = GetOwner()) owner->Kill();
    }
    const KedoVector3 omega = GetOmega();
    const float spin = DotProduct(omega, omega);
    if (spin > kMaxSpinSquared) SetOmega(omega * (kMaxSpin / std::sqrt(spin)));
    KedoRigidBody::ApplyDynamics(dt);
}
