// The class of a mountable weapon (label "weapon"): the keys every weapon kind shares (ammunition
// cost, rumble, five sounds with their overrides, an effect, the range) and the aiming queries the
// AI asks, answered neutrally here and by each kind that aims.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/objects/model/GameObjectClass.h"

class KedoTransform;
class Sound;

class WeaponClass : public GameObjectClass {
public:
    KEDO_TYPE(WeaponClass, GameObjectClass)

    // The five sound entries, in the order they are read.
    enum SoundSlot { SOUND_START, SOUND_LOOP, SOUND_FINISH, SOUND_FIRE, SOUND_EMPTY, SOUND_COUNT };
    struct SoundEntry {
        Sound* sound = nullptr; // one reference
        float rangeOverride = -1.0f;
        float volumeOverride = -1.0f;
    };
    static const char* const kSoundKeys[SOUND_COUNT];

    explicit WeaponClass(const char* label);
    WeaponClass(const char* name, const WeaponClass& prototype, const KedoFile& file);
    ~WeaponClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // A copy of the template that joins neither the physics manager, nor the scene, nor the object
    // list: a weapon lives only as a child of its unit. One reference for the caller.
    GameObject* Build(const GameObjectDescriptor& desc) const override;

    // Where to aim to meet a target moving at targetVelocity; the base aims at it.
    virtual KedoVector3 GetLeadPosition(const KedoVector3& from, const KedoVector3& targetPosition,
                                        const KedoVector3& targetVelocity) const;
    virtual float GetWeaponRange() const { return mWeaponRange; }
    virtual bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                           const KedoVector3& to) const;
    virtual bool IsLinedUp(const KedoVector3& aimPoint, float spare, float toleranceX,
                           float toleranceY) const;
    virtual bool IsChargeWeapon() const { return false; }
    virtual bool IsIndirect() const { return false; }

    void SetWeaponRange(float range) { mWeaponRange = range; }
    float GetAmmoCost() const { return mAmmoCost; }
    float GetFireForce() const { return mFireForce; }
    const SoundEntry& GetSoundEntry(int slot) const { return mSounds[slot]; }
    ParticleEmitterDesc* GetWeaponEmitter() const { return mEmitter; }

protected:
    // Replaces the template's behaviour; each kind attaches its own.
    void ReplaceTemplateBehaviour(KedoTransform* behaviour);
    // Kinds that pick their shot later set the rumble of the one they start with.
    void SetFireForce(float force) { mFireForce = force; }

private:
    void FoldPlacement();
    void ReadSounds(const KedoFile& file);

    float mAmmoCost = 0.0f;
    float mFireForce = 0.0f;
    SoundEntry mSounds[SOUND_COUNT];
    ParticleEmitterDesc* mEmitter = nullptr; // one reference
    float mWeaponRange = 0.0f;
};

extern WeaponClass gWeapon;
