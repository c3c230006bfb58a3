// The portable core of the sound system: one engine per program, owning the sound descriptions read
// from "script.ssc", the caches of ready-made sounds and of samples, the four 3D listeners, the
// ducking record, the music controller and the sound queues. The console back end derives from it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/KedoVector.h"
#include "platform/sound/Sound.h" // the description stack needs SoundDesc complete

class FScope;
class MusicController;
class Sample;
class Sound;
class SoundCategory;
class SoundDesc;
class SoundQueue;

// Fixed-capacity stack of referenced objects: pushing onto a full stack does nothing (the caller
// keeps its reference), lookups search from the newest entry down, clearing releases each entry.
template <class T>
class SEStack {
public:
    explicit SEStack(int capacity) : mItems(new T*[capacity]), mCapacity(capacity) {}
    SEStack(const SEStack&) = delete;
    SEStack& operator=(const SEStack&) = delete;
    ~SEStack() { delete[] mItems; }

    // False (nothing stored) when full.
    bool Push(T* item) {
        if (mCount >= mCapacity) return false;
        mItems[mCount++] = item;
        return true;
    }
    // The newest entry whose name CRC is crc, or null.
    T* FindCRC(unsigned int crc) const {
        for (int i = mCount - 1; i >= 0; --i)
            if (mItems[i]->GetNameCRC() == crc) return mItems[i];
        return nullptr;
    }
    // Pops and releases every entry, newest first.
    void Clear() {
        while (mCount > 0) mItems[--mCount]->Release();
    }
    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    bool IsFull() const { return mCount >= mCapacity; }
    T* operator[](int i) const { return mItems[i]; }

private:
    T** mItems;
    int mCount = 0;
    int mCapacity;
};

// One of the four 3D listeners, one per player. Disabled at creation; positioned at the origin
// looking along +z with +y up until the game sets it. Plain accessors: every positioned sound
// reads each listener every frame.
class Listener {
public:
    Listener() = default;
    void SetGeo(const KedoVector3& position, const KedoVector3& front, const KedoVector3& up);
    void SetVelocity(const KedoVector3& velocity) { mVelocity = velocity; }
    void SetDopplerFactor(float factor) { mDopplerFactor = factor; }
    void SetRollOffFactor(float factor) { mRollOffFactor = factor; }
    const KedoVector3& GetPos() const { return mPosition; }
    const KedoVector3& GetFront() const { return mFront; }
    const KedoVector3& GetUp() const { return mUp; }
    const KedoVector3& GetVel() const { return mVelocity; }
    float GetDopplerFactor() const { return mDopplerFactor; }
    float GetRollOffFactor() const { return mRollOffFactor; }
    void Enable(bool enable) { mEnabled = enable; }
    bool Enabled() const { return mEnabled; }

private:
    bool mEnabled = false;
    KedoVector3 mPosition{0.0f, 0.0f, 0.0f};
    KedoVector3 mFront{0.0f, 0.0f, 1.0f};
    KedoVector3 mUp{0.0f, 1.0f, 0.0f};
    KedoVector3 mVelocity{0.0f, 0.0f, 0.0f};
    float mDopplerFactor = 1.0f;
    float mRollOffFactor = 1.0f;
};

// The ducking record: while a sound of the source category plays, the target category is faded
// down to the ducked volume.
struct VolumeDampener {
    VolumeDampener();
    ~VolumeDampener();
    VolumeDampener(const VolumeDampener&) = delete;
    VolumeDampener& operator=(const VolumeDampener&) = delete;

    // True when c is the source category or lies below it; false while unresolved.
    bool IsDampeningSource(SoundCategory* c) const;
    void Start();
    void Stop();
    void SetSourceName(const char* name);
    void SetTargetName(const char* name);

    char* sourceName;
    SoundCategory* source = nullptr; // one reference once resolved
    char* targetName;
    SoundCategory* target = nullptr; // one reference once resolved
    float duckedVolume = 0.63f;
    int fadeDownFrames = 5;
    int fadeUpFrames = 15;
    float effectiveTargetVolume = 0.0f;
};

class SoundEngine {
public:
    enum PlaybackMode : int32_t { kMono = 0, kStereo = 1, kSurround = 2, kDPL2 = 3 };

    static constexpr int kDescCapacity = 2048;
    static constexpr int kSoundCacheCapacity = 256;
    static constexpr int kSampleCacheCapacity = 256;
    static constexpr int kListeners = 4;
    static constexpr int kStripBytes = 100;

    // Published by the back end once the engine is ready (bank loaded).
    static SoundEngine* sInstance;

    SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Reads "script.ssc" (not required), then resolves the ducking record's categories.
    virtual void Finalize();
    // Once a frame: buffers, category fades, queues, then music.
    virtual void Update();
    // A sample for the name with one reference for the caller, or null. Base: the sample cache only
    // (looked up by the stripped name); the back end makes new samples and caches them while the
    // cache has room, so a sample made when it is full belongs to its caller alone.
    virtual Sample* CreateSample(const char* name, bool flag);
    virtual PlaybackMode GetMode() { return mMode; }
    virtual void SetMode(PlaybackMode mode) { mMode = mode; }
    virtual void Reset() {}
    virtual ~SoundEngine();

    // A referenced sound for the name, or null (see the source for the lookup order).
    static Sound* GetSound(const char* name, bool flag, bool cache);
    // The lookup key of a name: after the last '/', up to the first '.', at most 99 characters, in
    // one static buffer.
    static const char* StripName(const char* name);
    // A new queue owned by the engine, updated once a frame; null without an engine.
    static SoundQueue* CreateQueue();
    // Drops every playing and cached sound, buffer, queue and sample (per mission).
    static void ClearSoundCache();
    // Program shutdown; false when there is no engine.
    static bool Destroy();

    Listener* GetListener(int i) const { return i >= 0 && i < kListeners ? mListeners[i] : nullptr; }
    VolumeDampener* GetDampener() const { return mDampener; }
    MusicController* GetMusicController() const { return mMusic; }
    bool IsReady() const { return mReady; }
    int GetDescCount() const { return mDescs.GetCount(); }
    int GetCachedSoundCount() const { return mSounds.GetCount(); }
    int GetCachedSampleCount() const { return mSamples.GetCount(); }
    int GetQueueCount() const { return int(mQueues.size()); }
    // The newest description named crc, or null.
    SoundDesc* FindDesc(unsigned int crc) const { return mDescs.FindCRC(crc); }
    SoundDesc* GetDescAt(int i) const { return mDescs[i]; }

    // The script reader's handler for one top-level scope.
    static void ScriptCallback(FScope* scope);

protected:
    // Pushes the sample onto the cache, which takes over one reference of the caller's (who adds
    // another for whoever gets the sample); false, with nothing changed, when the cache is full.
    bool CacheSample(Sample* sample) { return mSamples.Push(sample); }
    void SetReady(bool ready) { mReady = ready; }
    void SetListener(int i, Listener* listener) { mListeners[i] = listener; }
    void SetMusicController(MusicController* music) { mMusic = music; }
    // The steps shared by ClearSoundCache and Destroy.
    void ClearCaches();

private:
    static void DampenerCallback(FScope* scope);

    SEStack<SoundDesc> mDescs{kDescCapacity};
    SEStack<Sound> mSounds{kSoundCacheCapacity};
    SEStack<Sample> mSamples{kSampleCacheCapacity};
    Listener* mListeners[kListeners] = {};
    VolumeDampener* mDampener = nullptr;
    bool mReady = false;
    MusicController* mMusic = nullptr;
    std::vector<SoundQueue*> mQueues;
    PlaybackMode mMode = kStereo;
};
