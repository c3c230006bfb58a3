// The AI controller of a computer-driven unit. (Stand-in: its type, the unit's footprint (the size
// class the AI grid is read with, 1, 2 or 4) and the four vehicle controls it pushes to the unit.)
#pragma once

#include "game/app/Controller.h"

class Rv_Controller : public Controller {
public:
    KEDO_TYPE(Rv_Controller, Controller)
    explicit Rv_Controller(KedoObject* object, int footprint_ = 1)
        : Controller(object), footprint(footprint_) {}

    int footprint;
    float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
};
