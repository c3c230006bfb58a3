// The Dravik2 mission's script (canyon escort, batteries and the yard).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Dravik2Script : public ScriptFrame<124, 7, 381, 7, 23> {
public:
    void Setup() override;
    void Execute() override;

    // The further integers after the timers.
    int mFurtherInts[2] = {};
};
