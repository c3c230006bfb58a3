// The Quilm3 mission's script (outpost, temple waves, escort battle and tombs).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Quilm3Script : public ScriptFrame<147, 0, 321, 5, 28> {
public:
    void Setup() override;
    void Execute() override;

    // The further integer after the timers.
    int mFurtherInts[1] = {};
};
