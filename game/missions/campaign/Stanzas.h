// Small pieces the campaign missions' stanzas are written with.
#pragma once

#include "game/missions/Timer.h"
#include "game/missions/utility/MissionUtility.h"

namespace stanza {

// A voice line with the usual play parameters: full volume, no subtitle, speaker or animation.
inline void Voice(const char* line) {
    MissionUtility::QueueSound(line, 1.0f, 0.0f, 0.0f, "", 0, "");
}

// A flyer held at one speed: its minimum, neutral and maximum flight speeds all set to it.
inline void FlySpeed(int handle, float speed) {
    MissionUtility::SetVelocMinimumFly(handle, speed);
    MissionUtility::SetVelocNeutralFly(handle, speed);
    MissionUtility::SetVelocMaximumFly(handle, speed);
}

// Ends a stanza that fires once per begin of its timer: the timer left stopped at 0.
inline void FireOnce(Timer& timer) {
    StopTimer(timer);
    timer = 0.0f;
}

} // namespace stanza
