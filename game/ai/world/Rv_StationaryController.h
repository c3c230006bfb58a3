// The controller of a unit that never moves: it starts stopped and considers only enemies within
// its primary weapon's reach that it can hit.
#pragma once

#include "game/ai/world/Rv_Controller.h"

class Rv_StationaryController : public Rv_Controller {
public:
    KEDO_TYPE(Rv_StationaryController, Rv_Controller)

    Rv_StationaryController(GameObject* unit, const CraftAiParams* ai);
    Rv_StationaryController(const Rv_StationaryController& other, KedoObject* object)
        : Rv_Controller(other, object) {}

    using Rv_Controller::CreateClone;
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    float GetRangeSqToConsiderEnemies() const override;
    bool IsEnemySuitable(const GameObject* object) override;
};
