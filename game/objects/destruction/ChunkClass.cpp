/*
 * Builds debris classes whose template object carries a ChunkPhysics body. CreateInstance passes
 * this class on as the parent, and the constructor swaps the body once the base class has made the
 * mesh.
 */
#include "game/objects/destruction/ChunkClass.h"

#include "game/objects/destruction/ChunkPhysics.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(ChunkClass);

ChunkClass chunkClass("chunk");

ChunkClass::ChunkClass(const char* name, const ChunkClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {
    GameObject* object = GetMesh();
    if (!object) return;
    // The body keeps whatever motion the template's generic physics had.
    auto* body = new (true) ChunkPhysics(object, KedoRigidBodyDesc{ChunkPhysics::UnitMassDensity(object)});
    // The old motion has to be read before AttachTransform puts the new body in the old one's
    // place.
    if (KedoTransform* old = object->GetTransform()) {
        body->SetVelocity(old->GetVelocity());
        body->SetOmega(old->GetOmega());
    }
    object->AttachTransform(body);
    // Lets go of the reference held since creation; the object keeps the attached body alive.
    body->Release();
}

GameObjectClass* ChunkClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ChunkClass(name, *this, file);
}
