// Sound descriptions (one "sound" entry of the sound script), the playable sounds made from them,
// and the base of the back end's samples.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class FScope;
class Sound;
class SoundCategory;
class SoundController;

// Default category of a description; never freed.
extern const char* const DEFAULT_PARENT;

class SoundDesc : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundDesc, KedoVisUnknown)

    explicit SoundDesc(const char* name);
    ~SoundDesc() override;
    const char* GetTypeName() const override { return "SoundDesc"; }

    // Reads a "sound" body: samples with cumulative weights, volume, pitch, range, priority...
    void ScopeHandler(FScope* scope);
    // Copies n names and n weights as given (weights are not made cumulative).
    void SetSamples(int n, const char* const* names, const float* weights);
    void SetCategoryName(const char* name);

    const char* GetCategoryName() const { return mCategoryName; }
    int GetSampleCount() const { return mSampleCount; }
    const char* GetSampleName(int i) const { return mSampleNames[i]; }
    const float* GetWeights() const { return mWeights; }

    float volume = 1.0f;
    float volumeSpread = 0.0f;
    float pitch = 0.0f; // octaves
    float pitchSpread = 0.0f;
    float range = 40.0f;
    float rollOff = 1.0f;
    float priority = 1.0f;
    bool flag = false;

private:
    void FreeSamples();

    const char* mCategoryName;
    int mSampleCount = 0;
    char** mSampleNames = nullptr;
    float* mWeights = nullptr;
};

// The base of the back end's samples, named by the sample name. The play operations make one
// playback; the base makes none.
class Sample : public KedoVisUnknown {
public:
    KEDO_TYPE(Sample, KedoVisUnknown)

    using KedoVisUnknown::KedoVisUnknown;
    const char* GetTypeName() const override { return "Sample"; }

    // Playbacks per second of play time (1 / length in seconds); 0 for a sample of no length.
    virtual float GetRate() const { return 0.0f; }
    virtual void Play2D(Sound*, float /*volume*/, float /*pitch*/, float /*pan*/) {}
    // A new controller (one reference for the caller), or null.
    virtual SoundController* Play2DControlled(Sound*, bool /*looping*/, float /*volume*/, float /*pitch*/,
                                              float /*pan*/) {
        return nullptr;
    }
    virtual void Play3D(Sound*, const KedoVector3& /*position*/, float /*range*/, float /*volume*/) {}
    virtual SoundController* Play3DControlled(Sound*, bool /*looping*/, float /*range*/, float /*volume*/) {
        return nullptr;
    }
};

class Sound : public KedoVisUnknown {
public:
    KEDO_TYPE(Sound, KedoVisUnknown)

    // Obtains every sample of the description from the engine; valid only when all were found.
    // A valid sound also references itself into its category's list.
    Sound(const SoundDesc* desc, bool flag);
    ~Sound() override;
    const char* GetTypeName() const override { return "Sound"; }

    // Draws the sample, volume and pitch of the next playback; starts ducking for a source sound.
    void PlayInit();
    // Ends ducking for a source sound (a buffer's first stop).
    void PlayTerm();

    bool IsValid() const { return mValid; }
    SoundCategory* GetCategory() const { return mCategory; }
    int GetSampleCount() const { return mSampleCount; }
    int GetChosenIndex() const { return mChosen; }
    Sample* GetSample(int i) const { return mSamples[i]; }
    // The sample PlayInit chose; null when the sound has none.
    Sample* GetChosenSample() const { return mSampleCount > 0 ? mSamples[mChosen] : nullptr; }
    const SoundDesc* GetDesc() const { return mDesc; }
    float GetVolume() const { return mVolume; }
    float GetPitch() const { return mPitch; }
    bool IsDuckingSource() const { return mDuckingSource; }

private:
    bool mValid = false;
    SoundCategory* mCategory = nullptr;
    int mSampleCount = 0;
    int mChosen = 0;
    Sample** mSamples = nullptr;
    const float* mWeights = nullptr;
    const SoundDesc* mDesc;
    float mVolume = 1.0f;
    float mPitch = 0.0f;
    bool mDuckingSource = false;
};
