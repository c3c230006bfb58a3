/*
 * Builds a charge cannon class from its file: the constructor takes the prototype's values, reads
 * the delay, then the numbered levels, then the effect and the sound. The result is copied into a
 * ChargePhysics that becomes the template behaviour, so that step has to come last. The class
 * holds one reference each to its effect and sound, which the destructor drops.
 */
#include "game/weapons/guided/ChargeClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/weapons/guided/ChargePhysics.h"
#include "host/os/OS.h"

#include <cstdio>

KEDO_TYPE_DEFINE(ChargeClass);

ChargeClass gCharge("charge");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

} // namespace

ChargeClass::ChargeClass(const char* name, const ChargeClass& prototype, const KedoFile& file)
    : CannonClass(name, prototype, file) {
    for (int i = 0; i < kMaxLevels; ++i) {
        levelOrdnance[i] = prototype.levelOrdnance[i];
        levelForce[i] = prototype.levelForce[i];
        levelTime[i] = prototype.levelTime[i];
    }
    Hold(mChargeEffect = prototype.mChargeEffect);
    Hold(mChargeSound = prototype.mChargeSound);

    // The delay is not inherited. It is read before the levels because their times are reduced by
    // it.
    chargeDelay = 0.0f;
    file.ReadSectionToken(kPhysicsSection, "chargeDelay", " = %f", &chargeDelay);
    // Levels are numbered from 1 in the file; a missing number is skipped.
    levelCount = 0;
    for (int i = 1; i <= kMaxLevels; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "chargeOrd%d", i);
        float time = 0.0f;
        char ordnanceName[kFileNameSize] = "";
        if (file.ReadSectionToken(kPhysicsSection, key, " = %f \"%127[^\"]\"", &time, ordnanceName) <= 0)
            continue;
        // A name that is not found is reported but still takes up a level with null ordnance; a
        // charge that ends there does not fire.
        GameObjectClass* level = ordnanceName[0] ? ClassLoader::GetLoader()->FindItem(ordnanceName) : nullptr;
        if (ordnanceName[0] && !level)
            host::os::Report("Class %s: %s: no class '%s'\n", name, key, ordnanceName);
        levelOrdnance[levelCount] = level;
        // File times count from the press, stored times from the end of the delay: 0.8 in the file
        // with a delay of 0.3 becomes 0.5.
        levelTime[levelCount] = time - chargeDelay;
        ++levelCount;
    }
    if (levelCount == 0)
        host::os::Report("Class %s: no \"chargeOrd\" levels; the charge cannon never fires\n", name);
    ordnance = levelOrdnance[0];
    SetFireForce(levelForce[0]);
    CalculateWeaponRange();

    char effect[kFileNameSize] = "";
    if (file.ReadSectionToken(kPhysicsSection, "chargeEmitterFile", " = \"%127[^\"]\"", effect) > 0) {
        Drop(mChargeEffect);
        mChargeEffect = ParticleEmitterDesc::Get(effect);
    }
    SoundClass* parentSound = mChargeSound;
    mChargeSound = new SoundClass(name, parentSound, "chargeSound", file);
    // The new sound is built from the parent's, so the parent's reference is dropped only
    // afterwards.
    Drop(parentSound);

    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) ChargePhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

ChargeClass::~ChargeClass() {
    Drop(mChargeEffect);
    Drop(mChargeSound);
}

GameObjectClass* ChargeClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ChargeClass(name, *this, file);
}
