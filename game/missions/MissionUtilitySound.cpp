// The script API's sound calls: music cues.
#include "game/missions/MissionUtility.h"

#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundEngine.h"

namespace {

// Asked for anew at each call, so no pointer outlives the sound engine.
MusicController* Music() {
    return SoundEngine::sInstance ? SoundEngine::sInstance->GetMusicController() : nullptr;
}

} // namespace

void MissionUtility::PlayMusic(const char* cue, bool) {
    if (MusicController* music = Music()) music->Play(cue);
}

void MissionUtility::StopMusic(int time) {
    MusicController* music = Music();
    if (!music) return;
    // Zero and negative times both stop at once: 30 fades out, 0 and -1 do not.
    if (time > 0)
        music->FadeOut(time);
    else
        music->Stop();
}

void MissionUtility::SetMusicLooping(bool loop) {
    // Without a controller the setting is dropped, not remembered for later.
    if (MusicController* music = Music()) music->SetLooping(loop);
}
