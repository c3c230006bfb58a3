/*
 * Gives weapon kinds their shared data and defaults. A class copies its prototype's cost, force,
 * sounds, emitter and range, lets the file's keys replace them, and mounts a behaviour built from
 * the result on its mesh. Build prepares that mesh and duplicates it for each weapon. Derived
 * classes swap in their own behaviour through ReplaceTemplateBehaviour and override the aiming
 * functions where the defaults do not fit.
 */
#include "game/weapons/WeaponClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/WeaponPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <cstdio>

KEDO_TYPE_DEFINE(WeaponClass);

WeaponClass gWeapon("weapon");

// ReadSounds pairs these with mSounds by index, so their order must match the sound enumeration.
const char* const WeaponClass::kSoundKeys[SOUND_COUNT] = {"startSound", "loopSound", "finishSound",
                                                          "fireSound", "emptySound"};

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

} // namespace

WeaponClass::WeaponClass(const char* label) : GameObjectClass(label) {
    SetCategory(6);
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT);
}

WeaponClass::WeaponClass(const char* name, const WeaponClass& prototype, const KedoFile& file)
    : GameObjectClass(name, prototype, file) {
    FoldPlacement();
    mAmmoCost = prototype.mAmmoCost;
    mFireForce = prototype.mFireForce;
    for (int i = 0; i < SOUND_COUNT; ++i) {
        mSounds[i] = prototype.mSounds[i];
        // The copied entry points at the prototype's sound, so this class takes a reference of its
        // own, which its destructor drops.
        Hold(mSounds[i].sound);
    }
    Hold(mEmitter = prototype.mEmitter);
    mWeaponRange = prototype.mWeaponRange;

    // Both keys fill the one cost; "forceCost" is read second and wins.
    file.ReadSectionToken(kPhysicsSection, "ammoCost", " = %f", &mAmmoCost);
    file.ReadSectionToken(kPhysicsSection, "forceCost", " = %f", &mAmmoCost);
    file.ReadSectionToken(kPhysicsSection, "fireForce", " = %f", &mFireForce);
    ReadSounds(file);
    // The format can store 127 characters and a terminator, so kFileNameSize must be at least 128.
    char emitter[kFileNameSize] = "";
    if (file.ReadSectionToken(kPhysicsSection, "effectEmitterFile", " = \"%127[^\"]\"", emitter) > 0) {
        // The inherited emitter is dropped before its pointer is overwritten, or the reference
        // taken above would be lost.
        Drop(mEmitter);
        mEmitter = ParticleEmitterDesc::Get(emitter);
    }
    file.ReadSectionToken(kPhysicsSection, "weaponRange", " = %f", &mWeaponRange);
    // Built after all the keys are read, since the behaviour is made from this class's values.
    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) WeaponPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

WeaponClass::~WeaponClass() {
    for (SoundEntry& entry : mSounds) Drop(entry.sound);
    Drop(mEmitter);
}

// Meant to run once per mesh: a second run would copy the child's cleared placement and lose the
// offset. Without a mesh or a child nothing changes.
void WeaponClass::FoldPlacement() {
    GameObject* object = GetMesh();
    KedoObject* child = object ? object->GetChild() : nullptr;
    if (!child) return;
    // A weapon mesh carries its mounting offset in its first node: the weapon object takes it, so
    // it sits at that offset from the hardpoint.
    object->SetRotation(child->GetRotation());
    object->SetPosition(child->GetPosition());
    child->SetRotation(KedoQuaternion());
    child->SetPosition(KedoVector3(0.0f, 0.0f, 0.0f));
}

void WeaponClass::ReadSounds(const KedoFile& file) {
    for (int i = 0; i < SOUND_COUNT; ++i) {
        char name[kFileNameSize] = "";
        if (file.ReadSectionToken(kPhysicsSection, kSoundKeys[i], " = \"%127[^\"]\"", name) > 0) {
            Drop(mSounds[i].sound);
            if (name[0]) mSounds[i].sound = SoundEngine::GetSound(name, false, true);
        }
        // The overrides belong to a sound: without one they are not read.
        if (!mSounds[i].sound) continue;
        char key[64];
        // For the first sound this makes "startSoundRangeOverride". The longest key,
        // "finishSoundVolumeOverride", has 25 characters and fits the buffer.
        std::snprintf(key, sizeof key, "%sRangeOverride", kSoundKeys[i]);
        // An override inherited from the prototype stays in force when the file names another
        // sound but gives no override.
        file.ReadSectionToken(kPhysicsSection, key, " = %f", &mSounds[i].rangeOverride);
        std::snprintf(key, sizeof key, "%sVolumeOverride", kSoundKeys[i]);
        file.ReadSectionToken(kPhysicsSection, key, " = %f", &mSounds[i].volumeOverride);
    }
}

// Takes over the caller's reference and releases it on both paths, so the caller must not release
// the behaviour again.
void WeaponClass::ReplaceTemplateBehaviour(KedoTransform* behaviour) {
    GameObject* object = GetMesh();
    if (!object) {
        behaviour->Release();
        return;
    }
    object->AttachTransform(behaviour);
    behaviour->Release();
}

GameObjectClass* WeaponClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new WeaponClass(name, *this, file);
}

GameObject* WeaponClass::Build(const GameObjectDescriptor& desc) const {
    GameObject* object = GetMesh();
    if (!object) return nullptr;
    // Init works on the shared template, before the duplication, so that the copy starts from the
    // descriptor's values. The template keeps them until the next Build.
    object->Init(desc);
    auto* weapon = static_cast<GameObject*>(object->Duplicate(true));
    // The owner is set on the copy's physics, not the template's; a weapon without physics is
    // returned as it is.
    if (Physics* physics = weapon->GetPhysics()) {
        physics->SetOwnerObject(weapon);
        physics->SetOwnerSeq(desc.ownerSeq);
    }
    return weapon;
}

// By default there is no lead: the aim is the target's present position, and the other two
// arguments are ignored.
KedoVector3 WeaponClass::GetLeadPosition(const KedoVector3&, const KedoVector3& targetPosition,
                                         const KedoVector3&) const {
    return targetPosition;
}

bool WeaponClass::AbleToHit(const GameObject*, const KedoObject*, const KedoVector3&,
                            const KedoVector3&) const {
    return true;
}

// Like AbleToHit, this default never holds fire; a kind that must aim overrides it, as the tractor
// does.
bool WeaponClass::IsLinedUp(const KedoVector3&, float, float, float) const {
    return true;
}
