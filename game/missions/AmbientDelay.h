// The wait before an ambience stinger: when it comes to the head of the ambient queue it queues its
// stinger behind itself, then counts down one per queue update.
#pragma once

#include "game/missions/utility/MissionUtility.h"
#include "platform/sound/SoundQueue.h"

class MissionUtility::AmbientDelay : public SoundQueue::Delay {
public:
    // Holds a reference to the stinger.
    AmbientDelay(int count, AmbientStinger* stinger);
    ~AmbientDelay() override;
    void Play() override;

private:
    AmbientStinger* mStinger;
};
