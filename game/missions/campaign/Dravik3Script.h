// The Dravik3 mission's script (battle on foot, gunship hunt, pods and final duel).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Dravik3Script : public ScriptFrame<183, 0, 406, 18, 47> {
public:
    void Setup() override;
    void Execute() override;
};
