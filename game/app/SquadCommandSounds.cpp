#include "game/app/SquadCommandSounds.h"

#include "platform/sound/Sound.h"

SquadCommandSounds* SquadCommandSounds::sInstance = nullptr;

void SquadCommandSounds::Create() {
    if (!sInstance) sInstance = new SquadCommandSounds;
}

void SquadCommandSounds::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

SquadCommandSounds::~SquadCommandSounds() {
    for (Sound*& sound : mSounds) {
        if (sound) sound->Release();
        sound = nullptr;
    }
}

void SquadCommandSounds::Set(int slot, Sound* sound) {
    if (slot < 0 || slot >= kSlots) return;
    if (sound) sound->AddRef();
    if (mSounds[slot]) mSounds[slot]->Release();
    mSounds[slot] = sound;
}
