/*
 * Builds a tractor weapon class from a prototype and a class file, then puts a behaviour made from
 * the finished values on the class's mesh. Both aiming questions go to StreamClass's static
 * helpers, so tractor and stream beams are judged by one rule.
 */
#include "game/weapons/TractorClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/StreamClass.h"
#include "game/weapons/TractorPhysics.h"

KEDO_TYPE_DEFINE(TractorClass);

TractorClass gTractor("tractor");

TractorClass::TractorClass(const char* name, const TractorClass& prototype, const KedoFile& file)
    : WeaponClass(name, prototype, file), tractorCost(prototype.tractorCost),
      effectStart(Hold(prototype.effectStart)), effectStream(Hold(prototype.effectStream)),
      effectEnd(Hold(prototype.effectEnd)) {
    // WeaponClass reads this key into its own cost too, but "forceCost", which overrides it there,
    // has no effect on tractorCost.
    file.ReadSectionToken("[Physics]", "ammoCost", " = %f", &tractorCost);
    StreamClass::ReadEffect(file, "effectStart", effectStart);
    StreamClass::ReadEffect(file, "effectFile", effectStream);
    StreamClass::ReadEffect(file, "effectEnd", effectEnd);
    // Must stay last: TractorPhysics copies cost, range and effects as it is built, so a value
    // read later would not reach it. It replaces the plain WeaponPhysics mounted by the base
    // constructor.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) TractorPhysics(object, *this));
}

TractorClass::~TractorClass() {
    Drop(effectStart);
    Drop(effectStream);
    Drop(effectEnd);
}

GameObjectClass* TractorClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new TractorClass(name, *this, file);
}

bool TractorClass::AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                             const KedoVector3& to) const {
    return StreamClass::BeamReaches(GetWeaponRange(), shooter, target, from, to);
}

bool TractorClass::IsLinedUp(const KedoVector3& aimPoint, float, float toleranceX, float toleranceY) const {
    return StreamClass::BeamLinedUp(aimPoint, toleranceX, toleranceY);
}
