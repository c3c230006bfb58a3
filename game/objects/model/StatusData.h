// The status data of a unit: hull, shield, three ammunition kinds with their limits and
// regeneration, the impact values bullets read, an invincibility timer and three flags, attached to
// the object as user data. Every source of harm goes through it; once the hull falls below 0 the
// unit explodes, once.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class KedoFile;

// A class's "[Status]" values.
struct StatusDesc {
    float maxHull = 3.4028235e38f;
    float maxShield = 0.0f;
    float shieldRate = 0.0f;
    float startAmmo[3] = {0.0f, 0.0f, 0.0f};
    float minAmmo[3] = {0.0f, 0.0f, 0.0f};
    float maxAmmo[3] = {0.0f, 0.0f, 0.0f};
    float ammoRate[3] = {0.0f, 0.0f, 0.0f};
    float impact = 0.0f;
    float impactScale = 1.0f;
};

class StatusData : public KedoUserData {
public:
    KEDO_TYPE(StatusData, KedoUserData)

    static constexpr unsigned int kUserDataId = 0xFBCD164A;
    enum AmmoKind { kPrimary = 0, kSecondary = 1, kSpecial = 2, kAmmoKinds = 3 };

    // An empty record (every value 0), for callers that fill it themselves.
    explicit StatusData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}
    // A unit's record as its class describes it: hull and shield full, the start ammunition.
    StatusData(const StatusDesc& desc, KedoObject* owner);
    // The "[Status]" hull, shield and ammunition keys over the values the description holds. A key
    // read later wins over an earlier one for the same value, and a start value the file does not
    // give is the maximum in effect when it is looked up. The impact keys are the units' own.
    static void ReadKeys(const KedoFile& file, StatusDesc& desc);
    // The status data attached to an object, or null. Inline, with the type id spelled out, so that
    // the application core's teams can ask it without linking the object model.
    static StatusData* Get(const KedoObject* object) {
        KedoUserData* data = object ? object->GetUserData(kUserDataId) : nullptr;
        return data && data->IsTypeID(CalcLowerCRC("StatusData", 0)) ? static_cast<StatusData*>(data)
                                                                     : nullptr;
    }

    // The record of a duplicated object: hull and shield full, everything else as this one has it,
    // the current ammunition included.
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    KedoUserData* CreateClone(KedoObject* owner) override;
    using KedoUserData::CreateClone;

    // Damage the shield absorbs first; scaled by difficulty (single player) or academy wave.
    void ApplyDamage(float damage);
    // Separate amounts for the hull and the shield, no absorption.
    void ApplyDamage(float hullDamage, float shieldDamage);
    // Inline for the application core's teams, which do not link the object model (both calls it
    // makes are virtual). Lowering the hull respects protection; raising it always heals.
    void SetHull(float value) {
        if (value < hull && IsProtected()) return;
        hull = value;
        if (hull < 0.0f) Explode();
    }
    float GetHull() const { return hull; }
    bool IsExploded() const { return exploded; }
    void SetShield(float value) { shield = value; }
    void SetMaxShield(float value) { maxShield = value; }
    // Whether `amount` of a kind may be spent; without exact, at least the kind's minimum is asked.
    bool IsEnoughAmmo(int kind, float amount, bool exact) const;
    // No lower bound: a weapon that fires without asking may drive it below 0.
    void SpendAmmo(int kind, float amount);
    // One step of regeneration: the invincibility timer runs down, shield and ammunition refill.
    void Update(float dt) override;
    // Destroys the unit: its parts stop, its death sequence starts. Only the first call acts.
    virtual void Explode();
    // Damage is dropped while invincible or shielded, and for a local player's unit while the
    // invincibility cheat is on or a cut-scene plays.
    virtual bool IsProtected() const;

    // What the main loop answers for the object model, registered at start-up: the kill statistics
    // and the console's cheat switches. Unset, kills go uncounted and no cheat is on.
    using RegisterKillFunction = void (*)(const KedoObject* killer, const KedoObject* victim);
    using SwitchFunction = bool (*)();
    static RegisterKillFunction sRegisterKill;
    static SwitchFunction sIsInvincible;
    static SwitchFunction sIsUnlimitedAmmo;
    // Credits a kill; the callers that destroy a unit report it here.
    static void RegisterKill(const KedoObject* killer, const KedoObject* victim) {
        if (sRegisterKill) sRegisterKill(killer, victim);
    }

    float hull = 0.0f;
    float maxHull = 0.0f;
    float shield = 0.0f;
    float maxShield = 0.0f;
    float shieldRate = 0.0f;
    float spare[3] = {};
    float ammo[kAmmoKinds] = {};
    float minAmmo[kAmmoKinds] = {};
    float maxAmmo[kAmmoKinds] = {};
    float ammoRate[kAmmoKinds] = {};
    float impact = 0.0f;
    float impactScale = 0.0f;
    float invincibleTime = 0.0f;
    bool deflecting = false;
    bool isProtected = false; // held by the shield power
    bool exploded = false;

private:
    // +1 when the unit is a friend of player 0's unit, -1 an enemy, 0 otherwise or in multiplayer.
    int RelationToPlayer() const;
    // True for a unit a local player drives.
    bool IsLocalPlayers() const;
};
