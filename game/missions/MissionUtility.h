// The static script API of mission scripts. (Stand-in: only the music calls and object creation exist.)
#pragma once

class KedoQuaternion;
struct KedoVector3;

class MissionUtility {
public:
    // The sound engine's music controller; each call does nothing while no sound engine exists.
    static void PlayMusic(const char* cue, bool now);
    // Fades out over time frames when time > 0, else stops at once.
    static void StopMusic(int time);
    static void SetMusicLooping(bool loop);
    // Builds an object of the class file with the label, team, player index and handle at the
    // placement; its handle, or 0 when nothing was built. (Stand-in: nothing is built.)
    static int CreateObjectInternal(const char*, const KedoQuaternion&, const KedoVector3&, const char*, int,
                                    int, int, int) {
        return 0;
    }
};
