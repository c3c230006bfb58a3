// The controller of an automatic turret part of a unit: each update it shoots at what its unit
// hands it on channel 13, or else at the visible enemy nearest its forward axis within its angular
// limits and range; it tells the turret mounts to track that object and tells each weapon whether a
// shot along the weapon's present aim would hit it.
#pragma once

#include "game/app/Controller.h"

class KedoRef;

// A turret controller's class entry: the yaw and pitch limits (radians, in the turret's frame) and
// the search radius.
struct TurretControllerDesc {
    enum { kMinYaw, kMaxYaw, kMinPitch, kMaxPitch, kRange };
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class TurretController : public Controller {
public:
    KEDO_TYPE(TurretController, Controller)

    static constexpr int kMaxCandidates = 128;

    // The index is -1 for a turret that a unit's build makes.
    TurretController(KedoObject* turret, int index, const TurretControllerDesc& desc);
    TurretController(const TurretController& other, KedoObject* turret);
    ~TurretController() override;

    using Controller::CreateClone;
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    void Kill() override;
    void Update(float dt) override;
    KedoObject* GetInterest() const override { return interest; }
    KedoObject* GetTarget() const override { return target; }
    // The enemy the turret would choose by itself, or null.
    KedoObject* FindInterest() const;

    int index;
    TurretControllerDesc desc;

private:
    static void Hold(KedoObject*& slot, KedoObject* object);
    KedoObject* Unit() const;

    KedoObject* target = nullptr;   // referenced
    KedoObject* interest = nullptr; // referenced
};
