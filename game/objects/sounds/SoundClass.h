// One sound key of a class file (the base sound, a take-off sound, ...): the sound, its range and
// volume overrides and the object classes at whose template objects a positioned sound plays.
// Instance makes the sound object of one game object from it.
//
// The line of a key reads: "sound" [value ["class" ["class" ["class" ["class"]]]]]. The value and
// each class name have fields of their own; the point count is the number of values after the
// sound name, the value included, and the point names are the class names read.
#pragma once

#include "engine/core/KedoUnknown.h"

class GameObjectClass;
class KedoFile;
class KedoObject;
class Sound;
class SoundObject;

class SoundClass : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundClass, KedoVisUnknown)

    static constexpr int kMaxPoints = 4;
    static constexpr int kSoundNameSize = 128;
    static constexpr int kPointNameSize = 64;

    // Starts from the parent entry (its sound and points; the overrides start at -1), then reads
    // the key and its "RangeOverride" and "VolumeOverride" companions in "[Physics]".
    SoundClass(const char* name, SoundClass* parent, const char* key, const KedoFile& file);
    ~SoundClass() override;
    SoundClass(const SoundClass&) = delete;
    SoundClass& operator=(const SoundClass&) = delete;

    // A new sound object for one owner, with one reference for the caller: empty without a sound,
    // positioned with points, else one that follows the owner.
    SoundObject* Instance(const GameObjectClass& cls, KedoObject* owner);

    Sound* GetSound() const { return mSound; }
    float GetRangeOverride() const { return mRangeOverride; }
    float GetVolumeOverride() const { return mVolumeOverride; }
    float GetValue() const { return mValue; }
    int GetPointCount() const { return mPointCount; }
    int GetPointNameCount() const { return mPointNameCount; }
    unsigned int GetPointName(int i) const { return mPointNames[i]; }

private:
    Sound* mSound = nullptr; // one reference
    float mRangeOverride = -1.0f;
    float mVolumeOverride = -1.0f;
    int mPointCount = 0;
    float mValue = 0.0f; // the number after the sound name; nothing reads it
    int mPointNameCount = 0;
    unsigned int mPointNames[kMaxPoints] = {};
};
