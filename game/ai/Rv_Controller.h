// The AI controller of a computer-driven unit. (Stand-in: its type, the unit's footprint (the size
// class the AI grid is read with, 1, 2 or 4), the four vehicle controls it pushes to the unit, and
// the ranges and special-weapon switch mission scripts set.)
#pragma once

#include "game/app/Controller.h"

class Rv_Controller : public Controller {
public:
    KEDO_TYPE(Rv_Controller, Controller)
    explicit Rv_Controller(KedoObject* object, int footprint_ = 1)
        : Controller(object), footprint(footprint_) {}

    // Ranges are kept squared, as the AI compares them with squared distances.
    void SetDefendRange(float range) override { defendRange = range * range; }
    void SetPatrolRange(float range) override { patrolRange = range * range; }

    int footprint;
    float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
    float attackRange = 0.0f; // squared
    float defendRange = 0.0f; // squared
    float patrolRange = 0.0f; // squared
    float firingRange = 0.0f;
    bool fireSpecial = false;
};
