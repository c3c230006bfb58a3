// The Ulvenn1 mission's script (the prison camp and the plim chase).
#pragma once

#include "game/missions/ScriptTypes.h"
#include "game/missions/campaign/ScriptFrame.h"

class Ulvenn1Script : public ScriptFrame<155, 0, 170, 16, 31> {
public:
    void Setup() override;
    void Execute() override;

    Vector mCommandVrokPos;
    // The player's unit's last location while it was alive; the other two locations are kept but
    // not read. All three start as 0.0.
    Matrix mPlayerLocation;
    Matrix mSpareLocations[2];
    int mStage = 0;
};
