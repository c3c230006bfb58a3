// The ambience's stinger: played flat, and when it starts it queues the random wait before its
// next playing.
#pragma once

#include "game/missions/utility/MissionUtility.h"
#include "platform/sound/SoundQueue.h"

class MissionUtility::AmbientStinger : public SoundQueue::Item {
public:
    // The bounds of the wait are counts of queue updates.
    AmbientStinger(Sound* sound, int lower, int upper);
    void OnPlay() override;
    // A wait between the bounds, lower included and upper not.
    int DrawWait() const;

private:
    int mLower;
    int mUpper;
};
