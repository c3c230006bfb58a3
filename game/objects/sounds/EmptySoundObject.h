// The sound object of an entry that names no sound: every operation does nothing, so callers
// never test for a missing sound.
#pragma once

#include "game/objects/sounds/SoundObject.h"

class EmptySoundObject : public SoundObject {
public:
    KEDO_TYPE(EmptySoundObject, SoundObject)

    explicit EmptySoundObject(SoundClass* cls) : SoundObject(cls) { mNeverPlays = true; }

    using SoundObject::CreateClone;
    SoundObject* CreateClone(KedoObject*) override { return new EmptySoundObject(mClass); }
    void EnsurePlaying() override {}
    void Update() override {}
    void SetPitch(float) override {}
    void Play(bool, float) override {}
    void Stop() override {}
    bool IsPlaying() override { return false; }
};
