/*
 * Defines detonators as a kind of grenade. The grenade constructor reads the class file first;
 * then the template object, if there is one, gets a DetonatorPhysics and a sphere to collide with.
 * CreateInstance passes this class on as the prototype of the new one.
 */
#include "game/weapons/DetonatorClass.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/objects/GameObject.h"
#include "game/weapons/DetonatorPhysics.h"

#include <cmath>

KEDO_TYPE_DEFINE(DetonatorClass);

DetonatorClass gDetonator("detonator");

DetonatorClass::DetonatorClass(const char* name, const DetonatorClass& prototype, const KedoFile& file)
    : GrenadeClass(name, prototype, file) {
    GameObject* object = GetMesh();
    if (!object) return;
    ReplaceTemplateBehaviour(new (true) DetonatorPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
    // A box of the dimensions centred on the origin, so the detonator comes to rest where it lands.
    const KedoVector4& dims = object->GetDimensions();
    const KedoVector3 half(dims.x, dims.y, dims.z);
    KedoSphere sphere;
    sphere.size = half;
    // The radius reaches the far corner: dimensions of 1, 2 and 2 give sqrt(1 + 4 + 4) = 3.
    sphere.radius = std::sqrt(DotProduct(half, half));
    auto* shape = new (false) KedoSphereCollision(object);
    shape->SetName("sphere");
    shape->SetSphere(sphere);
    object->AttachCollision(shape);
    shape->Release();
}

GameObjectClass* DetonatorClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new DetonatorClass(name, *this, file);
}
