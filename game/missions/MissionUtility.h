// The static script API of mission scripts. (Stand-in: only the music calls exist.)
#pragma once

class MissionUtility {
public:
    // The sound engine's music controller; each call does nothing while no sound engine exists.
    static void PlayMusic(const char* cue, bool now);
    // Fades out over time frames when time > 0, else stops at once.
    static void StopMusic(int time);
    static void SetMusicLooping(bool loop);
};
