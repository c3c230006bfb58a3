/*
 * Builds the classes of plain force weapons and supplies the base that the powers extend. The
 * force effect is inherited from the prototype unless the file names another, and each class holds
 * its own reference to it.
 */
#include "game/weapons/force/ForceClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/force/ForcePhysics.h"

KEDO_TYPE_DEFINE(ForceClass);

ForceClass gForce("force");

ForceClass::ForceClass(const char* label) : WeaponClass(label) {
    SetCategory(6);
}

ForceClass::ForceClass(const char* name, const ForceClass& p, const KedoFile& file)
    : WeaponClass(name, p, file), forceEffect(Hold(p.forceEffect)) {
    char effect[kFileNameSize] = "";
    if (file.ReadSectionToken("[Physics]", "effectEmitterFile", " = \"%127[^\"]\"", effect) > 0) {
        Drop(forceEffect);
        forceEffect = ParticleEmitterDesc::Get(effect);
    }
    // Derived constructors run after this one and can swap in their own behaviour, as ConfuseClass
    // does.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) ForcePhysics(object, *this));
}

ForceClass::~ForceClass() {
    Drop(forceEffect);
}

GameObjectClass* ForceClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ForceClass(name, *this, file);
}
