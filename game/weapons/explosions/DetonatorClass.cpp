#include "game/weapons/explosions/DetonatorClass.h"

#include "game/objects/model/GameObject.h"
#include "game/weapons/explosions/DetonatorPhysics.h"

KEDO_TYPE_DEFINE(DetonatorClass);

DetonatorClass gDetonator("detonator");

DetonatorClass::DetonatorClass(const char* name, const DetonatorClass& prototype, const KedoFile& file)
    : GrenadeClass(name, prototype, file) {
    GameObject* object = GetMesh();
    if (!object) return;
    ReplaceTemplateBehaviour(new (true) DetonatorPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
    // A box of the dimensions centred on the origin, so the detonator comes to rest where it lands.
    ReplaceTemplateShape(KedoMatrix());
}

GameObjectClass* DetonatorClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new DetonatorClass(name, *this, file);
}
