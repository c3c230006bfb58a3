// The handle game code keeps on a sound it started: stop it, ask whether it still plays, change its
// pitch and, for positioned sounds, move it. Releasing the last controller stops the sound.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class SoundBuffer;

class SoundController : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundController, KedoVisUnknown)

    // Keeps one reference on the buffer.
    explicit SoundController(SoundBuffer* buffer);
    ~SoundController() override;
    const char* GetTypeName() const override { return "SoundController"; }

    virtual bool Play(float t);
    virtual void Stop();
    // False once the buffer has finished or lost its voice.
    virtual bool IsPlaying();
    // Pitch offset in octaves, added to the sound's drawn pitch.
    virtual void SetPitch(float pitch);

    SoundBuffer* GetBuffer() const { return mBuffer; }

protected:
    SoundBuffer* mBuffer;
};

class SoundController2D : public SoundController {
public:
    KEDO_TYPE(SoundController2D, SoundController)
    using SoundController::SoundController;
};

class SoundController3D : public SoundController {
public:
    KEDO_TYPE(SoundController3D, SoundController)
    using SoundController::SoundController;

    void SetPosition(const KedoVector3& position);
    void SetVelocity(const KedoVector3& velocity);
    // True plays the buffer as an unpositioned sound.
    void Set3DOverride(bool enable);
};
