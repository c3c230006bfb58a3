// The Dravik1 mission's script (landing, convoy escort and base assault).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Dravik1Script : public ScriptFrame<243, 50, 236, 17, 11> {
public:
    void Setup() override;
    void Execute() override;
};
