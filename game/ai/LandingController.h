// The controller that lands a unit on a pad and takes it off again; while it runs, it has the unit
// and the unit's controller sends nothing. (Stand-in: no manoeuvre is built, so nothing lands or
// takes off; a derived controller can run one.)
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"

class GameObject;

class LandingController : public KedoSimUnknown {
public:
    // Whether a landing or take-off is running.
    bool IsActive() const { return false; }
    // One step; true while the manoeuvre runs.
    virtual bool Update() { return false; }
    virtual void TakeOff() {}

    // Start a landing at the matrix, or a take-off, and hand it to the unit's controller.
    static void LandObject(GameObject*, const KedoMatrix&, float, float) {}
    static void TakeOffObject(GameObject*) {}
    // Where the unit can set down from where it is.
    static KedoMatrix GetSuitableLandMatrix(GameObject*) { return KedoMatrix(); }
};
