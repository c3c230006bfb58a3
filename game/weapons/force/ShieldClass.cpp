/*
 * Copies a prototype's two times, lets the "[Physics]" section override them and gives the mesh
 * object a ShieldPhysics made from the result.
 */
#include "game/weapons/force/ShieldClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/force/ShieldPhysics.h"

KEDO_TYPE_DEFINE(ShieldClass);

ShieldClass gShield("shield");

ShieldClass::ShieldClass(const char* name, const ShieldClass& p, const KedoFile& file)
    : ForceClass(name, p, file), fireDelay(p.fireDelay), shieldTime(p.shieldTime) {
    file.ReadSectionToken("[Physics]", "fireDelay", " = %f", &fireDelay);
    file.ReadSectionToken("[Physics]", "shieldTime", " = %f", &shieldTime);
    // Must follow both reads, since ShieldPhysics copies the times when it is constructed.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) ShieldPhysics(object, *this));
}

GameObjectClass* ShieldClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ShieldClass(name, *this, file);
}
