// Benchmarks only: a box-shaped object with a rigid body and a collision shape, registered with
// the physics world; the caller releases it after the physics world lets it go.
#pragma once

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"

// Half-size `half`, its shape named `shape` ("sphere" for units, another name for walls).
inline GameObject* AddBenchBox(const KedoVector3& position, const KedoVector3& velocity, const char* shape,
                               float half) {
    auto* o = new (true) GameObject(nullptr);
    o->SetDimensions(KedoVector4(half, half, half, half * 1.7320508f));
    o->SetPosition(position);
    auto* body = new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f});
    body->SetVelocity(velocity);
    o->AttachTransform(body);
    body->Release();
    auto* collision = new (true) KedoSphereCollision(o);
    collision->SetName(shape);
    KedoSphere sphere;
    sphere.size = KedoVector3(half, half, half);
    sphere.radius = half * 1.7320508f;
    collision->SetSphere(sphere);
    o->AttachCollision(collision);
    collision->Release();
    PhysicsManager::Get()->Add(o);
    return o;
}
