// The death view (view 5, "DEATH", layer 1): while the player's unit is dead the camera circles the
// place where it died, slowly closing in and rising, and stops where something comes between it and
// that place.
#pragma once

#include "engine/core/KedoMatrix.h"

class ViewDeath {
public:
    static constexpr float kStartRadius = 15.0f;
    static constexpr float kStartHeight = 5.0f;
    static constexpr float kMinRadius = 0.1f;

    static void Register();
    static void Enter();
    static void Process();

    static float curYaw;
    static float curRadius;
    static float curHeight;
    static KedoMatrix baseMatrix;
};
