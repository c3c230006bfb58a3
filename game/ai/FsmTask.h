// The base of the tasks a controller's states run: reference-counted, with its owner, run once per
// update by Execute until Done answers true. (Stand-in: the command-queue controller that drives
// tasks of its own comes with the squads.)
#pragma once

#include "engine/core/KedoUnknown.h"

class Controller;

class FsmTask : public KedoSimUnknown {
public:
    explicit FsmTask(Controller* owner) : mOwner(owner) {}
    virtual void Execute() = 0;
    virtual bool Done() const = 0;
    Controller* GetOwnerController() const { return mOwner; }

private:
    Controller* mOwner; // not referenced: the owner holds the task
};
