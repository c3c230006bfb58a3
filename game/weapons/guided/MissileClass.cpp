/*
 * Makes missile classes from class files. gMissile is the root, and CreateInstance builds a
 * further class from the one it is called on. The new class takes over those settings, reads its
 * own [Physics] keys and gives its template object a MissilePhysics.
 */
#include "game/weapons/guided/MissileClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/guided/MissilePhysics.h"

KEDO_TYPE_DEFINE(MissileClass);

MissileClass gMissile("missile");

// Classes made from this one copy the ratio from their prototype, so the 1 set here is handed down
// to them.
MissileClass::MissileClass(const char* label) : BulletClass(label) {
    inheritRatio = 1.0f;
}

MissileClass::MissileClass(const char* name, const MissileClass& prototype, const KedoFile& file)
    : BulletClass(name, prototype, file), velocStart(prototype.velocStart),
      accelThrust(prototype.accelThrust), omegaTurn(prototype.omegaTurn), omegaWaver(prototype.omegaWaver),
      waverRate(prototype.waverRate), waverRateVar(prototype.waverRateVar) {
    // The file's "inheritRatio" is overruled: a missile keeps its whole launch velocity.
    inheritRatio = prototype.inheritRatio;
    file.ReadSectionToken("[Physics]", "velocStart", " = %f", &velocStart);
    file.ReadSectionToken("[Physics]", "accelThrust", " = %f", &accelThrust);
    file.ReadSectionToken("[Physics]", "omegaTurn", " = %f", &omegaTurn);
    file.ReadSectionToken("[Physics]", "omegaWaver", " = %f", &omegaWaver);
    file.ReadSectionToken("[Physics]", "waverRate", " = %f", &waverRate);
    file.ReadSectionToken("[Physics]", "waverRateVar", " = %f", &waverRateVar);
    // Comes after the keys are read, because the MissilePhysics constructor copies the settings
    // out of this object. Without a mesh there is no template to equip.
    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) MissilePhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* MissileClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new MissileClass(name, *this, file);
}
