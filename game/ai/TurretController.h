// The controller of an automatic turret part, attached to the turret's node. (Stand-in: it keeps its
// description; picking and tracking targets come with the AI.)
#pragma once

#include "game/app/Controller.h"

// The five numbers of a turret controller's class entry, passed to the controller as they are.
struct TurretControllerDesc {
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class TurretController : public Controller {
public:
    // The index is -1 for a turret that a unit's build makes.
    TurretController(KedoObject* node, int index, const TurretControllerDesc& desc)
        : Controller(node), index(index), desc(desc) {}
    void Update(float) override {}

    int index;
    TurretControllerDesc desc;
};
