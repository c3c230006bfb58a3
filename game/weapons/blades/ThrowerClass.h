// The class of throwers (label "thrower"): a weapon that throws one object of its ordnance class
// ("ordConfig") after an optional delay and waits until it is gone before it is ready again. It
// aims straight or on a ballistic arc ("aimHigh" for the high one) and throws along the unit's
// heading ("aimRoot") or the weapon's.
#pragma once

#include "game/weapons/WeaponClass.h"

class ThrowerClass : public WeaponClass {
public:
    KEDO_TYPE(ThrowerClass, WeaponClass)

    // How far an indirect thrower looks up its 45-degree lob for an obstacle.
    static constexpr float kLobClearance = 20.0f;

    explicit ThrowerClass(const char* label) : WeaponClass(label) {}
    ThrowerClass(const char* name, const ThrowerClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    KedoVector3 GetLeadPosition(const KedoVector3& from, const KedoVector3& position,
                                const KedoVector3& velocity) const override;
    bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                   const KedoVector3& to) const override;
    bool IsLinedUp(const KedoVector3& aim, float distance, float toleranceX, float toleranceY) const override;
    bool IsIndirect() const override;

    GameObjectClass* ordnance = nullptr; // owned by the class loader
    int aimHigh = 0;
    int aimRoot = 1;
    float throwDelay = 0.0f;
};

extern ThrowerClass gThrower;
