// The physics of a unit's turret part: a node that turns to aim its weapons. (Stand-in: the part's
// owner unit, flags, fire points and the weapon class it aims for; the aiming comes with the turret
// kind.)
#pragma once

#include "game/objects/CraftClass.h"
#include "game/objects/Physics.h"

class TurretPhysics : public Physics {
public:
    KEDO_TYPE(TurretPhysics, Physics)

    static constexpr int kMaxFirePoints = 16;

    TurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls);
    TurretPhysics(const TurretPhysics& other, KedoObject* owner);
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    // Appends a fire point; a full list keeps its points.
    void AddFirePoint(KedoObject* point);
    bool IsReady() const override { return true; }

    const TurretDesc& GetDesc() const { return mDesc; }
    int GetFirePointCount() const { return mFirePointCount; }

    GameObject* ownerUnit = nullptr;
    bool strafe = false;
    bool leveling = false;
    const WeaponClass* weaponClass = nullptr; // the weapon it aims for, set by the first mounted

private:
    TurretDesc mDesc;
    KedoObject* mFirePoints[kMaxFirePoints] = {};
    int mFirePointCount = 0;
};
