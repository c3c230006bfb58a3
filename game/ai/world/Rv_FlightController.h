// An offensive controller for fliers: flying obstacle avoidance, and landing and take-off through a
// landing controller.
#pragma once

#include "game/ai/world/Rv_OffensiveController.h"

class Rv_FlightController : public Rv_OffensiveController {
public:
    KEDO_TYPE(Rv_FlightController, Rv_OffensiveController)

    Rv_FlightController(GameObject* unit, const CraftAiParams* ai);
    Rv_FlightController(const Rv_FlightController& other, KedoObject* object);
    ~Rv_FlightController() override;

    using Rv_OffensiveController::CreateClone;
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    void SetLandingController(LandingController* controller) override;
    // The pointer is borrowed; a caller that keeps it needs a reference of its own.
    LandingController* GetLandingController() override { return landing; }

protected:
    void InitLand() override;
    void DoLand() override;
    void CleanLand() override;
    void InitTakeoff() override;
    void DoTakeoff() override;
    void CleanTakeoff() override;

private:
    void UseFlyingAvoidance();
    // Holds one counted reference or null. SetLandingController is the one place that changes it,
    // so the counts stay balanced. A clone starts with null, because the copy constructor does not
    // take over the other controller's landing.
    LandingController* landing = nullptr;
};
