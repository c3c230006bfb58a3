/*
 * Holds one reference per filled slot and one to the controller of the reply started last. Create
 * must run before Get yields an instance, and Destroy gives those references back through the
 * destructor. Play goes from slot to sound, chosen sample and controller, and Enable gates it.
 */
#include "game/app/SquadCommandSounds.h"

#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

SquadCommandSounds* SquadCommandSounds::sInstance = nullptr;

void SquadCommandSounds::Create() {
    if (!sInstance) sInstance = new SquadCommandSounds;
}

void SquadCommandSounds::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

SquadCommandSounds::~SquadCommandSounds() {
    ReleasePlaying();
    for (Sound*& sound : mSounds) {
        if (sound) sound->Release();
        sound = nullptr;
    }
}

void SquadCommandSounds::Set(int slot, Sound* sound) {
    if (slot < 0 || slot >= kSlots) return;
    // Referenced before the old sound is released, so setting the same sound again cannot destroy
    // it in between.
    if (sound) sound->AddRef();
    if (mSounds[slot]) mSounds[slot]->Release();
    mSounds[slot] = sound;
}

void SquadCommandSounds::ReleasePlaying() {
    if (mPlaying) mPlaying->Release();
    mPlaying = nullptr;
}

void SquadCommandSounds::Enable(bool on) {
    mEnabled = on;
    if (!on) ReleasePlaying();
}

void SquadCommandSounds::Play(int slot) {
    Sound* sound = mEnabled ? GetSound(slot) : nullptr;
    // Returns before ReleasePlaying, so a call for an empty slot keeps the earlier reply's
    // controller.
    if (!sound) return;
    ReleasePlaying();
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample())
        mPlaying = sample->Play2DControlled(sound, false, sound->GetVolume(), 0.0f, 0.0f);
}
