// The sound of one game object, made from a class's sound entry: started, kept playing and moved
// with the object by its physics, stopped when the object is hidden or dies.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class Sound;
class SoundClass;
class SoundController3D;

class SoundObject : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundObject, KedoVisUnknown)

    // Holds one reference on the entry.
    explicit SoundObject(SoundClass* cls);
    ~SoundObject() override;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    using KedoUnknown::CreateClone;
    // The same kind of sound object for another owner, with one reference for the caller.
    virtual SoundObject* CreateClone(KedoObject* owner) = 0;
    virtual void EnsurePlaying() = 0;
    // One simulation step: follows the owner, restarts or ends finished sounds.
    virtual void Update() = 0;
    // Where an object is and how it moves, as its sounds follow it.
    struct Place {
        const KedoObject* of = nullptr;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    };
    static Place PlaceOf(const KedoObject* owner);
    // Update with the owner's place worked out once by a caller that updates several sounds of one
    // object; a sound that follows another object, or none, works out its own.
    virtual void UpdateAt(const Place&) { Update(); }
    virtual void SetPitch(float pitch) = 0;
    virtual void Play(bool looping, float volume) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual void Set3DOverride(bool) {}

    SoundClass* GetClass() const { return mClass; }
    // An entry that names no sound: it never plays and its updates do nothing, so a caller that
    // steps many sounds may pass it by.
    bool NeverPlays() const { return mNeverPlays; }
    void SetNameCRC(unsigned int crc) { mNameCRC = crc; }

    // The owner's sound-range override flag (set by mission scripts on the game object).
    static bool OwnerOverride(const KedoObject* owner);

protected:
    // Starts the entry's sound as a positioned, controlled sound; the class's range and volume
    // overrides apply when asked. Null when nothing could be started.
    SoundController3D* Start(bool looping, bool overrides) const;

    SoundClass* mClass;
    bool mOverride = false;
    bool mNeverPlays = false;
};
