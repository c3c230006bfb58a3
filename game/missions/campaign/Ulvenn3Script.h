// The Ulvenn3 mission's script (the road, the village battle and the tank battle).
#pragma once

#include "game/missions/ScriptFeature.h"
#include "game/missions/ScriptTypes.h"
#include "game/missions/Timer.h"

// Each state group lies between two markers, and the constructor takes the registered counts from
// the markers' places: for floats, handles and ints the elements strictly between them; for bools
// the distance between them, so that the closing bool marker is itself the last registered bool
// (bool 437) and serves the mission as an ordinary flag. The markers are the end elements of one
// array per group, so the set-up's walk never leaves an array.
class Ulvenn3Script : public SPMission {
public:
    Ulvenn3Script();
    void Setup() override;
    void Execute() override;

    // Bool i is mBoolSpan[1 + i]; bool 437 is the closing marker.
    bool mBoolSpan[439];
    float mFloatSpan[2]; // the markers only: no floats
    // Handle i is mHandleSpan[1 + i], int i is mIntSpan[1 + i].
    int mHandleSpan[556];
    int mIntSpan[35];
    Timer mTimers[55];
    // Kept, but read by no stanza; all three start as 0.0.
    Matrix mLocations[3];
    int mStage = 0;
};
