// The chase view: an orbit camera around the unit's eye point, steered by the look stick and the
// camera buttons, lifted onto whatever roof or hill lies over its spot.
#pragma once

#include "engine/core/KedoVector.h"

class ViewChase {
public:
    static void Register();
    static void Init();
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit() {}
    // Lifts a camera spot onto the first surface within 1024 m above it.
    static void GroundLift(KedoVector3& spot);

    static float setPitch, curPitch;
    static float setYaw, curYaw;
    static float setDist, curDist;
};
