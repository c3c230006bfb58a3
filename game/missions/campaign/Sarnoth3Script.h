// The Sarnoth3 mission's script (the road to the temple, the duel and the ending).
#pragma once

#include "game/missions/ScriptTypes.h"
#include "game/missions/campaign/ScriptFrame.h"

class Sarnoth3Script : public ScriptFrame<127, 31, 184, 14, 8> {
public:
    void Setup() override;
    void Execute() override;

    // Where Kordane's blast goes off.
    Vector mBlastPos;
};
