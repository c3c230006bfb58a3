// The class of the weapon that fires ordnance (label "cannon"): guns, cannons, rocket and grenade
// launchers. Salvos of shots leave the fire points in turn, paced by a fire delay, a delay within
// the salvo and random variances. It answers the AI's aiming queries from the flight of its
// ordnance: forward speed, gravity scale and life span.
#pragma once

#include "game/weapons/CannonTuning.h"
#include "game/weapons/WeaponClass.h"

class CannonClass : public WeaponClass {
public:
    KEDO_TYPE(CannonClass, WeaponClass)

    // Directions and falls smaller than this count as none.
    static constexpr float kIndirectThreshold = 0.0001f;

    explicit CannonClass(const char* label) : WeaponClass(label) {}
    CannonClass(const char* name, const CannonClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    KedoVector3 GetLeadPosition(const KedoVector3& from, const KedoVector3& targetPosition,
                                const KedoVector3& targetVelocity) const override;
    bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                   const KedoVector3& to) const override;
    bool IsLinedUp(const KedoVector3& aimPoint, float spare, float toleranceX,
                   float toleranceY) const override;
    bool IsIndirect() const override;
    // Fills in the range when the class file gave none: as far as a shot flies in its life, no
    // farther than the longest throw on level ground for falling ordnance.
    virtual void CalculateWeaponRange();

    GameObjectClass* GetOrdnanceClass() const { return ordnance; }

    GameObjectClass* ordnance = nullptr;        // owned by the class loader
    GameObjectClass* powerupOrdnance = nullptr; // owned by the class loader
    CannonTuning tuning;
    int aimHigh = 0;
    float leadRatio = 1.0f;
    int autoFire = 1;
};

extern CannonClass gCannon;
