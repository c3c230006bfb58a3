/*
 * Builds grenade classes from their files, each new class starting from its prototype's gravity
 * scale and giving its mesh a grenade's physics.
 */
#include "game/weapons/explosions/GrenadeClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/explosions/GrenadePhysics.h"

KEDO_TYPE_DEFINE(GrenadeClass);

GrenadeClass gGrenade("grenade");

GrenadeClass::GrenadeClass(const char* name, const GrenadeClass& prototype, const KedoFile& file)
    : BulletClass(name, prototype, file), mGravityScale(prototype.mGravityScale) {
    // Read before the physics is made, because GrenadePhysics copies the scale in its constructor.
    file.ReadSectionToken("[Physics]", "gravityScale", " = %f", &mGravityScale);
    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) GrenadePhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* GrenadeClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new GrenadeClass(name, *this, file);
}
