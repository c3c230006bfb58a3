// A voice line of the mission script's voice queue: while it plays its subtitle shows, its speaker
// runs the talking animation and the squad order sounds keep quiet.
#pragma once

#include "game/missions/utility/MissionUtility.h"
#include "platform/sound/SoundQueue.h"

#include <string>

class MissionUtility::ScriptSoundItem : public SoundQueue::StatusItem {
public:
    ScriptSoundItem(Sound* sound, float volume, float pitch, float balance, const char* text, int speaker,
                    const char* animation);
    // The name the script gave, for the event line when the line starts.
    void SetName(const char* name) { mName = name ? name : ""; }
    void OnPlay() override;
    void OnDone() override;

private:
    bool IsVoice() const;
    std::string mName;
    std::string mText;
    int mSpeaker;
    std::string mAnimation;
};
