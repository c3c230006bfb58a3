// The Quilm2 mission's script (the march to the transport and the fuel depot).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Quilm2Script : public ScriptFrame<160, 59, 317, 13, 10> {
public:
    void Setup() override;
    void Execute() override;
};
