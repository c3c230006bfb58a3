// The physics of a mounted weapon: its trigger group and its power-up timer. (Stand-in: what the
// weapon power-up of game objects reads and writes; firing, ammunition and the weapon port come
// with the weapons.)
#pragma once

#include "game/objects/Physics.h"

class WeaponPhysics : public Physics {
public:
    KEDO_TYPE(WeaponPhysics, Physics)

    using Physics::Physics;
    WeaponPhysics(const WeaponPhysics& other, KedoObject* owner);
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    // Lets game objects grow the power-up timers of their primary weapons; called at start-up.
    static void InstallPowerup();

    // What mission scripts change of a weapon: the class it fires and its aim variance.
    virtual void SetOrdnance(GameObjectClass* cls) { ordnance = cls; }
    virtual void SetVariancePitch(float value) { variancePitch = value; }
    virtual void SetVarianceYaw(float value) { varianceYaw = value; }

    int triggerGroup = 0; // 0 primary, 1 secondary, 2 special
    GameObjectClass* ordnance = nullptr;
    float variancePitch = 0.0f;
    float varianceYaw = 0.0f;
    float powerupTimer = 0.0f; // seconds of power-up left
};
