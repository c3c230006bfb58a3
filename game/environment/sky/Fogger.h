// Timed fog fades that mission scripts ask for: the terrain fog moves from its present colour and
// range to a target over a given time, one share of the remaining distance each lock-step turn.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/render/KedoRenderItem.h"

class Fogger {
public:
    // PostLoad hook: no fade after a mission loads.
    static void Init();
    // Simulate hook: one fade step.
    static void Update(float step);
    // Fades the range, keeping the colour; the range already aimed at does nothing.
    static void FadeToRange(float fogNear, float fogFar, float time);
    // Fades back to the fog the last Build_Sky applied.
    static void FadeToOriginalFog(float time);

    // Targets survive from one mission to the next; only the time is reset.
    static inline KedoColorValue mDestColorVal{1.0f, 1.0f, 1.0f, 1.0f};
    static inline KedoColor mDestColor{255, 255, 255, 255};
    static inline float mDestMinRange = 0.0f;
    static inline float mDestMaxRange = 0.0f;
    static inline float mFadeTime = -1.0f;
};
