// The Tervo2 mission's script (the convoys).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Tervo2Script : public ScriptFrame<130, 24, 221, 3, 11> {
public:
    void Setup() override;
    void Execute() override;
};
