// The Tervo1 mission's script (the speeder chase).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Tervo1Script : public ScriptFrame<81, 3, 50, 14, 16> {
public:
    void Setup() override;
    void Execute() override;
};
