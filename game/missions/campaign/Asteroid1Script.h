// The Asteroid1 mission's script (defence of the landing ship, convoy escort and shield generator).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Asteroid1Script : public ScriptFrame<171, 23, 374, 32, 12> {
public:
    void Setup() override;
    void Execute() override;

    int mStage = 0;
    // The step within the wave stages and within the convoy stages.
    int mWaveStep = 0;
    int mConvoyStep = 0;
};
