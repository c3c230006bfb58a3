// Benchmarks only: a body and a collision sphere on a bare object, as the world file's units have.
#pragma once

#include "engine/scene/collision/KedoCollision.h"
#include "game/objects/model/GameObject.h"

// Attaches `body` (its reference passes to the object) and a collision sphere of half sizes `size`
// and bounding radius `radius` to `object`.
inline void AttachBodyAndSphere(GameObject* object, KedoTransform* body, const KedoVector3& size,
                                float radius) {
    object->AttachTransform(body);
    body->Release();
    auto* shape = new (true) KedoSphereCollision(object);
    shape->SetName("sphere");
    KedoSphere sphere;
    sphere.size = size;
    sphere.radius = radius;
    shape->SetSphere(sphere);
    object->AttachCollision(shape);
    shape->Release();
}
