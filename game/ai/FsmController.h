// The command state machine controllers of the AI layer build on. (Stand-in: no commands yet.)
#pragma once

#include "game/app/Controller.h"

class FsmController : public Controller {
public:
    explicit FsmController(KedoObject* object) : Controller(object) {}
    // Sends the current order again (to a newcomer of a team).
    virtual void RepeatCommand() { ++repeats; }
    void Update(float) override {}

    int repeats = 0;
};
