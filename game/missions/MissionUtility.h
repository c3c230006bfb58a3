// The static script API of mission scripts. (Stand-in: only the music calls, object creation and
// the handle look-up exist.)
#pragma once

class GameObject;
class KedoObject;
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
    // Builds an object of the class file at the reference object's world placement with that name,
    // team and player index and the next sequence number; its handle, 0 when the class cannot be
    // found or nothing was built.
    static int CreateObjectWithOffset(const char* classFile, const KedoObject* reference, const char* name,
                                      int team, int playerIndex);
    // The live object of that handle whose physics is a unit's or shot's; null otherwise.
    static GameObject* GetPointer(int handle);
};
