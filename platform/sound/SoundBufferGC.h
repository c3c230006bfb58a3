// The console sound buffer: a sound buffer bound to one mixer voice. Turns the playback's state
// into the voice's parameters once a frame: input level from the product of all volume factors,
// sample-rate ratio from the pitch, and for positioned sounds the distance attenuation, panning
// and Doppler shift relative to the nearest enabled listener. Streamed samples keep their ring
// state here too.
#pragma once

#include <cstdint>

#include "engine/memory/ARAM_Queue.h"
#include "platform/sound/SampleGC.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/StreamBufferManager.h"

class GCFile;

class SoundBufferGC final : public SoundBuffer {
public:
    KEDO_TYPE(SoundBufferGC, SoundBuffer)

    static constexpr float kSpeedOfSound = 2000.0f;
    static const float max_pitch_mod; // 2^(1/24)
    static const float min_pitch_mod;
    static const float log_table[17];

    enum FillState : int32_t { kReading = 0, kReadDone = 1, kTransferring = 2, kIdle = 3, kFinished = 4 };
    enum EndState : int32_t {
        kEndNone = 0,
        kEndFound = 1,
        kLoopJumpBelow = 2,
        kLoopJumpWrap = 3,
        kRunningOut = 4
    };

    SoundBufferGC(Sound* sound, SoundPlayType type);
    ~SoundBufferGC() override;
    const char* GetTypeName() const override { return "SoundBufferGC"; }

    bool CreateHWBuffer() override;
    void ReleaseHWBuffer() override;
    bool TakeOverHWBuffer(SoundBuffer* other) override;
    bool Ready() override;
    void SetPosition(const KedoVector3& v, SoundUpdateType type) override;
    void SetVelocity(const KedoVector3& v, SoundUpdateType type) override;
    void SetupParameters(SoundUpdateType type) override;
    void SetupPosition(const KedoVector3& v) override;
    void SetupVelocity(const KedoVector3& v) override;
    void SetPitch(float p) override;
    void SetPan(float p) override;
    void SetVolume(float v) override;
    bool Play(float t) override;
    void Stop() override;
    bool Update() override;

    void Update3D();
    // The mixer input level in 0.1 dB for a linear volume.
    static int VolumeToLevel(float v);
    // Streaming (external samples).
    bool UpdateStream();
    void SetupStreamedData(int n);
    static void FileCallback1(int bytes, void* buffer);
    static ARAM_QueueCallbackInfo ARAMCallback1(void* buffer);

    SoundVoice* GetVoice() const { return voice; }
    bool IsVoiceLost() const { return voiceLost; }
    void SetVoiceLost() { voiceLost = true; }
    float GetAttenuation() const { return attenuation; }
    float GetDoppler() const { return doppler; }
    int32_t GetFillState() const { return fillState; }
    int32_t GetEndState() const { return endState; }
    bool HasStreamSlot() const { return slot != nullptr; }
    // Disc reads made for this buffer's stream (tests).
    int GetReadCount() const { return readCount; }

protected:
    float GetPlayedFraction() override;

private:
    SampleGC* ChosenSample() const;
    bool IsStreamed() const;
    void GiveBackSlot();
    void CloseStream();
    void StartStream();
    void StartRead(int bytes);
    void SettleRead();
    void SettleTransfer();

    SoundVoice* voice = nullptr;
    StreamBufferManager::Entry* slot = nullptr;
    int32_t ringBlock = 0;
    GCFile* file = nullptr;
    int32_t fillState = kIdle;
    int32_t endState = kEndNone;
    int32_t bytesRead = 0;
    uint32_t endAddress = 0;
    int64_t loopAddress = -1;
    bool firstFill = false;
    uint32_t lastPosition = 0;
    volatile bool transferDone = false;
    volatile bool readDone = false;
    bool voiceLost = false;
    bool stopRequested = false;
    float attenuation = 1.0f;
    float doppler = 1.0f;
    int readCount = 0;
    // The last pitch (in octaves) turned into a rate factor, and the factor: most sounds keep their
    // pitch from one update to the next, and the exponential is the same for the same bits.
    bool pitchFactorKnown = false;
    uint32_t pitchOctaves = 0;
    float pitchFactor = 1.0f;
};
