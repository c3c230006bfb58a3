// The class of the hero foot soldiers, label "vael": a person class that also names the hero's
// action animations (a windup, a combo of attacks with their recovers, a throw with its control and
// catch, a block pose and a power), the two deflection times and three sounds, and gives its
// template a VaelPhysics.
#pragma once

#include "game/objects/units/walker/PersonClass.h"

class KedoAnimation;
class Sound;

class VaelClass : public PersonClass {
public:
    KEDO_TYPE(VaelClass, PersonClass)

    // Entries of the attack (and recover) arrays: the attack list, then the attack cycle list.
    static constexpr int kMaxAttacks = 16;

    explicit VaelClass(const char* label);
    VaelClass(const char* name, const VaelClass& prototype, const KedoFile& file);
    ~VaelClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    // Borrowed from the class's animation cache; null when the mesh has no animation of that name.
    KedoAnimation* windup = nullptr;
    KedoAnimation* attacks[kMaxAttacks] = {};
    KedoAnimation* recovers[kMaxAttacks] = {};
    int attackCount = 0;
    int attackCycleCount = 0;
    KedoAnimation* throwAnim = nullptr;
    KedoAnimation* control = nullptr;
    KedoAnimation* catchAnim = nullptr;
    KedoAnimation* deflect = nullptr;
    KedoAnimation* force = nullptr;
    float deflectLead = 0.4f;      // seconds
    float deflectHold = 2.0f;      // seconds
    Sound* throwSound = nullptr;   // one reference
    Sound* catchSound = nullptr;   // one reference
    Sound* deflectSound = nullptr; // one reference

private:
    void ReadAnimations(const KedoFile& file);
    void ReadSounds(const KedoFile& file);
};

extern VaelClass gVael;
