/*
 * Fades music out through its sound category; a later Update sees the fade ended, stops the player
 * and only then restores the volume, so the music does not return at full level.
 */
#include "platform/sound/MusicController.h"

#include "platform/sound/SoundCategory.h"

void MusicController::FadeOut(int frames) {
    if (SoundCategory* music = SoundCategory::Find("music")) music->SetTempVolume(frames, 0.0f);
    mFadingOut = true;
}

void MusicController::Update() {
    if (!mFadingOut) return;
    SoundCategory* music = SoundCategory::Find("music");
    if (music && music->GetFadeLength() != 0) return;
    Stop();
    if (music) music->RestoreVolume(0);
    mFadingOut = false;
}
