// The Quilm1 mission's script (the rescues, base bombardment and transport departure).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Quilm1Script : public ScriptFrame<81, 0, 336, 14, 38> {
public:
    void Setup() override;
    void Execute() override;
};
