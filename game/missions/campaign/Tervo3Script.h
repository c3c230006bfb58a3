// The Tervo3 mission's script (convoy escort, city, excavation and boss fight).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Tervo3Script : public ScriptFrame<128, 1, 322, 3, 39> {
public:
    void Setup() override;
    void Execute() override;

    // The further integer after the timers.
    int mFurtherInts[1] = {};
};
