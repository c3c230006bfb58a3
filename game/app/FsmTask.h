// The base of the tasks a controller's states run: reference-counted, with its owner, run once per
// update by Execute until Done answers true. The command-queue controllers (the groups' and the
// formation flocks') hold their current task and kill it when they leave its state.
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
