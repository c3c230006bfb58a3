// The sound-category tree under "root": the volume that reaches a voice is the sound's own volume
// times the volumes of its category and of all the category's ancestors. Temporary volumes (pause,
// ducking, muting, music fades) fade in and out over a number of engine updates.
#pragma once

#include <vector>

#include "engine/core/KedoUnknown.h"

class MusicController;
class Sound;

class SoundCategory : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundCategory, KedoVisUnknown)

    static SoundCategory* sRoot;

    // A null parent means the root; the parent holds one reference on the new category.
    SoundCategory(const char* name, float volume, SoundCategory* parent);
    ~SoundCategory() override;
    const char* GetTypeName() const override { return "SoundCategory"; }

    // The normal volume (options screens): deferred while a temporary volume is in force.
    virtual void SetActualVolume(float v);
    // The current own volume only.
    virtual void SetVolume(float v) { mVolume = v; }

    // Makes the root "root" at volume 1.0 (once); Destroy releases it.
    static void Create();
    static void Destroy();
    // FindChild from the root; null without one.
    static SoundCategory* Find(const char* name);

    // This category, then its subtree depth first; null when none matches.
    SoundCategory* FindChild(const char* name);
    // This category, then each ancestor; null when none matches.
    SoundCategory* FindParent(const char* name);

    void SetTempVolume(int frames, float v);
    void RestoreVolume(int frames);
    // The fades of this category, then of each child (pre-order).
    void UpdateCategory();
    void UpdateFade();
    void TermFade();
    // Releases every sound of the subtree (children first).
    void ReleaseCategorySounds();
    // Appends a sound with one reference of the list's own.
    void AddSound(Sound* sound);

    float GetVolume() const { return mVolume; }
    // Own volume times the own volumes of all ancestors.
    float GetEffectiveVolume() const;
    float GetSavedVolume() const { return mSavedVolume; }
    float GetTarget() const { return mTarget; }
    int GetFadeLength() const { return mFadeLength; }
    bool HasTempVolume() const { return mSavedVolume != -1.0f; }
    SoundCategory* GetParent() const { return mParent; }
    int GetChildCount() const { return int(mChildren.size()); }
    int GetSoundCount() const { return int(mSounds.size()); }

protected:
    void StartFade(int frames, float v);

private:
    SoundCategory* mParent;
    std::vector<SoundCategory*> mChildren;
    std::vector<Sound*> mSounds;
    float mVolume = 1.0f;
    float mSavedVolume = -1.0f;
    float mMidpoint;
    float mTarget;
    float mVelocity = 0.0f;
    int mFadeStep = 0;
    int mFadeLength = 0;
    float mStiffness = 0.0f;
};

// The "music" category: its volume drives the music player's volume.
class SoundCategoryMusic : public SoundCategory {
public:
    KEDO_TYPE(SoundCategoryMusic, SoundCategory)

    SoundCategoryMusic(const char* name, float volume, SoundCategory* parent, MusicController* music);
    const char* GetTypeName() const override { return "SoundCategoryMusic"; }
    void SetVolume(float v) override;

private:
    MusicController* mMusic;
};
