// The Sarnoth2 mission's script (walker assault, tank escort, boss fight and gate).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Sarnoth2Script : public ScriptFrame<237, 48, 529, 14, 19> {
public:
    void Setup() override;
    void Execute() override;
};
