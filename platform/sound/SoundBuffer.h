// Sound buffers (one per playback: its own volume, pitch, pan, position, velocity and, while it is
// audible, one hardware voice) and the manager that decides each frame which buffers hold voices,
// by priority, with voice stealing under a hysteresis.
#pragma once

#include <cstdint>

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class Sound;

enum SoundPlayType : int32_t { SOUND_2D = 0, SOUND_3D = 1 };
enum SoundUpdateType : int32_t { SOUND_IMMEDIATE = 0, SOUND_DEFERRED = 1 };

class SoundBuffer : public KedoVisUnknown {
public:
    KEDO_TYPE(SoundBuffer, KedoVisUnknown)

    enum Flags : uint32_t { kPositionGiven = 1, kVelocityGiven = 2, k3DOverride = 4 };

    // References the sound.
    SoundBuffer(Sound* sound, SoundPlayType type);
    ~SoundBuffer() override;
    const char* GetTypeName() const override { return "SoundBuffer"; }

    // The voice operations; the base has none.
    virtual bool CreateHWBuffer() = 0;
    virtual void ReleaseHWBuffer() = 0;
    virtual bool TakeOverHWBuffer(SoundBuffer* other) = 0;
    // Finished: played out (never for a looping buffer) or stopped (or, in the back end, voice lost).
    virtual bool Ready();
    // -1 looping; else 0 at the start, 1 at the end of the chosen sample. A looping buffer is
    // answered here without asking its kind: the manager's walks pass over many every frame.
    float GetCompleteVal() { return looping ? -1.0f : GetPlayedFraction(); }
    // Where the listeners stand, as GetPrio measures a positioned buffer's distance from them:
    // gathered once for a walk over many buffers (the listeners do not move during it). A position
    // that another listener already has is kept once: the nearest distance is the same.
    struct ListenerPositions {
        int count = 0;
        KedoVector3 at[4];
        static ListenerPositions Gather();
    };
    // The rank of the buffer for a voice: kFinishedPrio once it has played out or is out of
    // earshot; a flat sound's falls as it plays, a positioned one's with its distance beyond its
    // range from the nearest listener.
    float GetPrio() { return GetPrio(ListenerPositions::Gather()); }
    float GetPrio(const ListenerPositions& listeners) { return GetPrio(listeners, GetCompleteVal()); }
    // The same for the GetCompleteVal the caller already has.
    float GetPrio(const ListenerPositions& listeners, float complete);
    virtual void SetPosition(const KedoVector3& v, SoundUpdateType type) = 0;
    virtual void SetVelocity(const KedoVector3& v, SoundUpdateType type) = 0;
    virtual void SetupParameters(SoundUpdateType type) = 0;
    virtual void SetupPosition(const KedoVector3& v) { position = v; }
    virtual void SetupVelocity(const KedoVector3& v) { velocity = v; }
    virtual void SetPitch(float p) = 0;
    virtual void SetPan(float p) = 0;
    virtual void SetVolume(float v) = 0;
    virtual bool Play(float t);
    virtual void Stop();
    virtual bool Update() { return true; }
    virtual void Set3DOverride(bool enable);

    Sound* GetSound() const { return sound; }
    bool IsLooping() const { return looping; }
    void SetLooping(bool loop) { looping = loop; }
    void SetRange(float r) { range = r; }
    float GetRange() const { return range; }
    float GetStartTime() const { return startTime; }
    bool IsStopped() const { return stopped; }
    uint32_t GetFlags() const { return flags; }
    SoundPlayType GetPlayType() const { return playType; }
    float GetOwnVolume() const { return volume; }
    float GetOwnPitch() const { return pitch; }
    float GetPan() const { return pan; }
    const KedoVector3& GetPosition() const { return position; }
    const KedoVector3& GetVelocity() const { return velocity; }
    SoundBuffer* GetNext() const { return next; }

protected:
    friend class SoundBufferManager;

    // GetCompleteVal of a buffer that does not loop.
    virtual float GetPlayedFraction();

    SoundPlayType playType;
    Sound* sound;
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
    SoundBuffer* next = nullptr;
    SoundBuffer* prev = nullptr;
    bool looping = false;
    float startTime = 0.0f;
    float range = 20.0f;
    bool stopped = false;
    uint32_t flags = 0;
    bool inList = false; // in one of the manager's lists
};

// All-static interface over the one manager.
class SoundBufferManager {
public:
    static SoundBufferManager* mInstance;

    static constexpr float kFinishedPrio = -10000.0f;
    static constexpr int kForcedDeleteRetraces = 120;

    // False when the manager exists.
    static bool Create();
    // Hands a newly started buffer a voice when one can be had at once, else queues it. The
    // manager's list takes one reference of its own.
    static bool SetupBuffer(SoundBuffer* b);
    // Once a frame: expires waiting buffers, gives at most one of them a voice (stealing when the
    // priority difference is large enough), updates the active ones.
    static void Update();
    static int ActiveCount();
    static void Clear();
    // Stops every active buffer and takes its voice; the list drops its reference, so controllers
    // still holding one keep a voiceless, stopped buffer.
    static void ForciblyDeleteAllBuffers();
    static bool Destroy();

    static float GetTime() { return mInstance ? mInstance->time : 0.0f; }
    static SoundBuffer* GetActiveHead() { return mInstance ? mInstance->active : nullptr; }
    static SoundBuffer* GetWaitingHead() { return mInstance ? mInstance->waiting : nullptr; }
    static int CountActive();
    static int CountWaiting();
    // Streamed buffers' reads and transfers in flight.
    static void AddPendingTransfer() {
        if (mInstance) ++mInstance->pendingTransfers;
    }
    static void RemovePendingTransfer() {
        if (mInstance) --mInstance->pendingTransfers;
    }
    static int GetPendingTransfers() { return mInstance ? mInstance->pendingTransfers : 0; }

    // The wait of ForciblyDeleteAllBuffers for one video retrace; replaceable (tests).
    using RetraceWait = void (*)();
    static void SetRetraceWait(RetraceWait wait);

private:
    static void LinkHead(SoundBuffer*& head, SoundBuffer* b);
    static void Unlink(SoundBuffer*& head, SoundBuffer* b);
    static void ReleaseList(SoundBuffer*& head);

    SoundBuffer* active = nullptr;
    SoundBuffer* waiting = nullptr;
    float time = 0.0f;
    int32_t pendingTransfers = 0;
};
