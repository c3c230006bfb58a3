// The Sarnoth1 mission's script (landing-zone fight, troop ferries and generator assaults).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Sarnoth1Script : public ScriptFrame<180, 0, 613, 18, 26> {
public:
    void Setup() override;
    void Execute() override;

    int mStage = 0;
};
