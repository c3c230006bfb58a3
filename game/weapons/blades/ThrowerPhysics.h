// The behaviour of a thrower: a press of its trigger (released before, with nothing in flight)
// spends the whole cost, shows the effect and, after the throw delay, builds one object of the
// ordnance class at fire point 0, which takes the weapon's target and trigger group. While the
// object flies the weapon is hidden and not ready.
#pragma once

#include "game/weapons/WeaponPhysics.h"

class ThrowerClass;

class ThrowerPhysics : public WeaponPhysics {
public:
    KEDO_TYPE(ThrowerPhysics, WeaponPhysics)

    ThrowerPhysics(KedoObject* weaponObject, const ThrowerClass& c);
    ThrowerPhysics(const ThrowerPhysics& other, KedoObject* newObject);
    ~ThrowerPhysics() override;
    ThrowerPhysics& operator=(const ThrowerPhysics&) = delete;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;
    GameObject* GetOrdnance() const override;
    bool IsReady() const override;

    bool IsPending() const { return mPending; }
    // Hides or shows every particle emitter below the object (not the object itself).
    static void HideEmitters(KedoObject* object, bool hide);

private:
    void Throw();

    GameObjectClass* mOrdnance = nullptr; // owned by the class loader
    float mThrowDelay = 0.0f;
    bool mAimRoot = true;
    bool mPending = false;
    float mDelayTimer = 0.0f;
    GameObject* mThrown = nullptr; // one reference
};
