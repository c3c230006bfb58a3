/*
 * Defines the class of pull weapons. Its three tuning values start from the prototype and are
 * overridden by the [Physics] keys, all before the template gets its PullPhysics, which copies
 * them once on construction.
 */
#include "game/weapons/PullClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/PullPhysics.h"

KEDO_TYPE_DEFINE(PullClass);

PullClass gPull("pull");

PullClass::PullClass(const char* name, const PullClass& prototype, const KedoFile& file)
    : WeaponClass(name, prototype, file), damageRate(prototype.damageRate), damageDist(prototype.damageDist),
      riseFactor(prototype.riseFactor) {
    file.ReadSectionToken("[Physics]", "damageRate", " = %f", &damageRate);
    file.ReadSectionToken("[Physics]", "damageDist", " = %f", &damageDist);
    file.ReadSectionToken("[Physics]", "riseFactor", " = %f", &riseFactor);
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) PullPhysics(object, *this));
}

GameObjectClass* PullClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new PullClass(name, *this, file);
}
