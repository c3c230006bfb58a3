// A sound that follows its owner: started looping by EnsurePlaying, moved with the owner every
// update, restarted when a looping playback ends or the owner's override flag changes.
#pragma once

#include "game/objects/sounds/SoundObject.h"

class RegularSoundObject : public SoundObject {
public:
    KEDO_TYPE(RegularSoundObject, SoundObject)

    // The override state is taken from the owner's flag.
    RegularSoundObject(SoundClass* cls, KedoObject* owner);
    ~RegularSoundObject() override;

    void Kill() override;
    using SoundObject::CreateClone;
    SoundObject* CreateClone(KedoObject* owner) override;
    void EnsurePlaying() override;
    void Update() override;
    void UpdateAt(const Place& place) override;
    void SetPitch(float pitch) override;
    // Starts the sound with the looping flag; the float is not used.
    void Play(bool looping, float) override;
    void Stop() override;
    bool IsPlaying() override;
    void Set3DOverride(bool on) override;

    SoundController3D* GetController() const { return mController; }

private:
    // Releases the controller (which stops its sound).
    void DropController();
    // Starts the sound with the current override state and the 3D override.
    void Restart(bool looping);
    // The step of Update, following the owner to the given place when it is the owner's.
    void Step(const Place* place);
    void Follow(const Place* place = nullptr);

    bool mLooping = false;
    KedoObject* mOwner; // not counted: the owner's physics holds this object
    SoundController3D* mController = nullptr;
    bool m3DOverride = false;
};
