// The Ulvenn2 mission's script (the forest ride, the hijack and the communications centre).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Ulvenn2Script : public ScriptFrame<255, 1, 391, 15, 33> {
public:
    void Setup() override;
    void Execute() override;

    int mStage = 0;
};
