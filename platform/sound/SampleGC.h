// The console samples: internal ones play from the sample bank in audio RAM, external ones are
// streamed from their own files on disc. Their play operations make the sound buffers and
// controllers of one playback.
#pragma once

#include <cstdint>

#include "platform/sound/Sound.h"

namespace host::audio {
struct Voice;
}
using SoundVoice = host::audio::Voice;

class ARAM_Allocater;

class SampleGC : public Sample {
public:
    KEDO_TYPE(SampleGC, Sample)

    // The audio-RAM allocator shared by banks, streams, paging and movies (the memory library
    // holds it, so that the texture pager below the sound system reaches the same one).
    static ARAM_Allocater*& sAllocator;

    using Sample::Sample;
    const char* GetTypeName() const override { return "SampleGC"; }
    float GetRate() const override { return rate; }

    void Play2D(Sound* sound, float volume, float pitch, float pan) override;
    SoundController* Play2DControlled(Sound* sound, bool looping, float volume, float pitch,
                                      float pan) override;
    void Play3D(Sound* sound, const KedoVector3& position, float range, float volume) override;
    SoundController* Play3DControlled(Sound* sound, bool looping, float range, float volume) override;
    // A voice set up for this sample's kind, or null when none is free.
    virtual SoundVoice* CreateVoice(unsigned long& info) = 0;
    // Points the voice at the sample's data (address: the stream ring for streamed samples).
    virtual void SetupVoice(bool looping, SoundVoice* voice, float t, unsigned long address) = 0;
    virtual bool Init(bool flag) = 0;

    float length = 0.0f; // seconds
    float rate = 0.0f;   // 1 / length
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 16;
    uint32_t dataOffset = 0;
    bool streamed = false;
    uint32_t dataLength = 0;
};

class SampleGCInternal : public SampleGC {
public:
    KEDO_TYPE(SampleGCInternal, SampleGC)

    // Entries recorded faster than this are refused as damaged.
    static constexpr uint32_t kMaxSampleRate = 192000;

    // Null when the sound-table entry is missing.
    static SampleGCInternal* Create(const char* name, int index);
    const char* GetTypeName() const override { return "SampleGCInternal"; }

    SoundVoice* CreateVoice(unsigned long& info) override;
    void SetupVoice(bool looping, SoundVoice* voice, float t, unsigned long address) override;
    bool Init(bool flag) override;

    int32_t tableIndex = -1;

private:
    SampleGCInternal(const char* name, int index) : SampleGC(name), tableIndex(index) {}
};

class SampleGCExternal : public SampleGC {
public:
    KEDO_TYPE(SampleGCExternal, SampleGC)

    static constexpr uint32_t kHeaderBytes = 44;
    static constexpr uint32_t kSampleRate = 22050;

    // Null when the file is missing or holds no data after its header.
    static SampleGCExternal* Create(const char* name, bool flag);
    const char* GetTypeName() const override { return "SampleGCExternal"; }

    SoundVoice* CreateVoice(unsigned long& info) override;
    void SetupVoice(bool looping, SoundVoice* voice, float t, unsigned long address) override;
    bool Init(bool flag) override;

    // The file name (the sample's name as requested).
    const char* GetFileName() const { return mFileName; }
    ~SampleGCExternal() override;

private:
    SampleGCExternal(const char* name);
    char* mFileName;
};
