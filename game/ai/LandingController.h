// Landing and take-off manoeuvres of a unit, handed to the unit's controller while they run.
// (Stand-in: no manoeuvre is built, so nothing lands or takes off; a derived controller can run one.)
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"

class GameObject;

class LandingController : public KedoSimUnknown {
public:
    // True while the manoeuvre runs.
    virtual bool Update() { return false; }
    virtual void TakeOff() {}

    // Start a landing at the matrix or a take-off and hand it to the unit's controller.
    static void LandObject(GameObject*, const KedoMatrix&, float, float) {}
    static void TakeOffObject(GameObject*) {}
    // Where the unit can set down from where it is.
    static KedoMatrix GetSuitableLandMatrix(GameObject*) { return KedoMatrix(); }
};
