/*
 * Turns script entries into descriptions and descriptions into playable sounds. A SoundDesc gets
 * its values from ScopeHandler or its setters; a Sound built on it holds a reference to it,
 * fetches the samples by name from the engine and joins a category. Before a playback PlayInit
 * draws the sample, volume and pitch and may start ducking, which PlayTerm ends. ScopeHandler
 * stores the weights as a running sum, which lets a single random number pick the sample.
 */
#include "platform/sound/Sound.h"

#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoRand.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"

KEDO_TYPE_DEFINE(SoundDesc);
KEDO_TYPE_DEFINE(Sample);
KEDO_TYPE_DEFINE(Sound);

const char* const DEFAULT_PARENT = "non-vo";

namespace {

constexpr unsigned int kKeyFile = 0x94247c0e;     // "file"
constexpr unsigned int kKeyVolume = 0x014d23f3;   // "volume"
constexpr unsigned int kKeyPitch = 0xee9a795d;    // "pitch"
constexpr unsigned int kKeyRange = 0xe17d7c71;    // "range"
constexpr unsigned int kKeyMinRange = 0x90272336; // "minrange"
constexpr unsigned int kKeyMaxRange = 0x0fafbdf7; // "maxrange"
constexpr unsigned int kKeyPriority = 0xfff34c6f; // "priority"
constexpr unsigned int kKeyLooping = 0xc55cb4de;  // "looping"
constexpr unsigned int kKeyCategory = 0xf4b13fd3; // "category"

// Null is copied as an empty string. The caller owns the copy and frees it with delete[].
char* CopyString(const char* text) {
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

// ---- SoundDesc --------------------------------------------------------------------------------

SoundDesc::SoundDesc(const char* name) : mCategoryName(DEFAULT_PARENT) {
    SetName(name);
}

SoundDesc::~SoundDesc() {
    FreeSamples();
    // Compared by address: the default is the shared constant, while SetCategoryName puts a heap
    // copy here.
    if (mCategoryName != DEFAULT_PARENT) delete[] mCategoryName;
}

void SoundDesc::FreeSamples() {
    for (int i = 0; i < mSampleCount; ++i) delete[] mSampleNames[i];
    delete[] mSampleNames;
    delete[] mWeights;
    mSampleNames = nullptr;
    mWeights = nullptr;
    mSampleCount = 0;
}

// The weights should already be a running sum ending at 1, such as 0.25 and 1.0 for a one-to-three
// split, because PlayInit takes the first one not below its draw. With n of zero or less the
// description is left without samples.
void SoundDesc::SetSamples(int n, const char* const* names, const float* weights) {
    FreeSamples();
    if (n <= 0) return;
    mSampleNames = new char*[n];
    mWeights = new float[n];
    for (int i = 0; i < n; ++i) {
        mSampleNames[i] = CopyString(names[i]);
        mWeights[i] = weights[i];
    }
    mSampleCount = n;
}

void SoundDesc::SetCategoryName(const char* name) {
    if (mCategoryName != DEFAULT_PARENT) delete[] mCategoryName;
    mCategoryName = CopyString(name);
}

// Weights become shares of the total, added up as they are stored: weights 1 and 3 have a total of
// 4 and are stored as 0.25 and 1.0. The total is needed before the first share can be worked out,
// hence the two passes.
void SoundDesc::ScopeHandler(FScope* scope) {
    // First pass: how many samples, and the sum of their weights.
    int count = 0;
    float total = 0.0f;
    scope->InitIterators();
    while (FScope* f = scope->NextFunction()) {
        if (f->GetNameCRC() != kKeyFile) continue;
        ++count;
        if (f->GetArgumentCount() > 1) {
            f->NextArgString();
            total += f->NextArgFloat();
        } else {
            total += 1.0f;
        }
    }
    FreeSamples();
    if (count > 0) {
        mSampleNames = new char*[count]();
        mWeights = new float[count]();
    }

    // Second pass, in order.
    int next = 0;
    float sum = 0.0f;
    scope->InitIterators();
    while (FScope* f = scope->NextFunction()) {
        switch (f->GetNameCRC()) {
        case kKeyFile: {
            if (next >= count) break;
            const char* name = f->NextArgString();
            float w = f->GetArgumentCount() > 1 ? f->NextArgFloat() : 1.0f;
            // A zero or negative total gives every sample an equal share rather than a division by
            // zero.
            sum += total > 0.0f ? w / total : 1.0f / float(count);
            mSampleNames[next] = CopyString(name);
            mWeights[next] = sum;
            ++next;
            mSampleCount = next;
            break;
        }
        case kKeyVolume:
            volume = f->NextArgFloat();
            volumeSpread = f->GetArgumentCount() > 1 ? f->NextArgFloat() : 0.0f;
            break;
        case kKeyPitch:
            pitch = f->NextArgFloat();
            pitchSpread = f->GetArgumentCount() > 1 ? f->NextArgFloat() : 0.0f;
            break;
        case kKeyRange:
        case kKeyMinRange:
            range = f->NextArgFloat();
            break;
        case kKeyMaxRange:
            rollOff = range / 0.01f;
            break;
        case kKeyPriority:
            priority = f->NextArgFloat();
            break;
        case kKeyLooping:
            flag = f->NextArgInteger() != 0;
            break;
        case kKeyCategory:
            SetCategoryName(f->NextArgString());
            break;
        default:
            break;
        }
    }
    // Rounding can leave the last sum a little below 1, and a draw above it would match no sample.
    if (mSampleCount > 0) mWeights[mSampleCount - 1] = 1.0f;
}

// ---- Sound ------------------------------------------------------------------------------------

Sound::Sound(const SoundDesc* desc, bool flag) : mDesc(desc) {
    // The sound keeps its description alive (a description not kept by the engine's full stack
    // would otherwise go while the sound still reads it).
    const_cast<SoundDesc*>(desc)->AddRef();
    SoundEngine* engine = SoundEngine::sInstance;
    const int n = desc->GetSampleCount();
    if (n > 0) {
        mSamples = new Sample*[n]();
        for (int i = 0; i < n; ++i) {
            Sample* sample = engine ? engine->CreateSample(desc->GetSampleName(i), flag) : nullptr;
            if (!sample) {
                // One missing sample fails the whole sound: the references gathered so far go back
                // and mValid stays false.
                for (int j = 0; j < i; ++j) mSamples[j]->Release();
                delete[] mSamples;
                mSamples = nullptr;
                mSampleCount = 0;
                return;
            }
            mSamples[i] = sample; // CreateSample's reference is the sound's
            mSampleCount = i + 1;
        }
    }
    // Borrowed, not copied. The description frees this array in SetSamples and ScopeHandler, so
    // those calls belong before the first sound is made from it.
    mWeights = desc->GetWeights();
    mNameCRC = desc->GetNameCRC();
    mCategory = SoundCategory::Find(desc->GetCategoryName());
    // A description naming a category the script never defined plays under the root.
    if (!mCategory) mCategory = SoundCategory::sRoot;
    VolumeDampener* dampener = engine ? engine->GetDampener() : nullptr;
    mDuckingSource = dampener && dampener->IsDampeningSource(mCategory);
    mVolume = desc->volume;
    mPitch = desc->pitch;
    if (mCategory) mCategory->AddSound(this);
    mValid = true;
}

Sound::~Sound() {
    for (int i = 0; i < mSampleCount; ++i) mSamples[i]->Release();
    delete[] mSamples;
    const_cast<SoundDesc*>(mDesc)->Release();
}

// With sums of 0.25 and 1.0, a draw of 0.2 picks sample 0 and a draw of 0.6 picks sample 1. If no
// weight reaches the draw, mChosen keeps its previous value.
void Sound::PlayInit() {
    const float r = KedoRandFloat();
    for (int i = 0; i < mSampleCount; ++i) {
        if (mWeights && mWeights[i] >= r) {
            mChosen = i;
            break;
        }
    }
    if (mDesc->volumeSpread > 0.0f) {
        // A normal draw has no bounds, so the volume is held to 0..1. The pitch below is in
        // octaves and is left as drawn.
        float v = KedoRandNormal(mDesc->volume, mDesc->volumeSpread);
        mVolume = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    } else {
        mVolume = mDesc->volume;
    }
    mPitch = mDesc->pitchSpread > 0.0f ? KedoRandNormal(mDesc->pitch, mDesc->pitchSpread) : mDesc->pitch;
    if (mDuckingSource) {
        if (VolumeDampener* d = SoundEngine::sInstance ? SoundEngine::sInstance->GetDampener() : nullptr)
            d->Start();
    }
}

// Counterpart of the Start in PlayInit. SoundBuffer::Stop calls it, and the stopped flag there
// keeps a repeated stop from reaching it.
void Sound::PlayTerm() {
    if (!mDuckingSource) return;
    if (VolumeDampener* d = SoundEngine::sInstance ? SoundEngine::sInstance->GetDampener() : nullptr)
        d->Stop();
}
