// The console sound engine: brings up the audio libraries and the audio-RAM allocator, loads the
// sample bank into audio RAM, reads the name table of the bank, owns the pool of voices and the
// list of voices waiting to be freed at the next audio frame, and creates the samples.
#pragma once

#include <cstdint>

#include "engine/memory/ARAM_Queue.h"
#include "host/audio/SP.h"
#include "platform/sound/SampleGC.h"
#include "platform/sound/SoundEngine.h"

class SoundEngineGC : public SoundEngine {
public:
    static constexpr int kVoiceBudget = 45;
    static constexpr int kReleaseEntries = 64;
    static constexpr uint32_t kNone = 0x7fffffff;
    static constexpr const char* kTableFile = "data/sounds/sound.spt";
    static constexpr const char* kDataFile = "data/sounds/sound.spd";
    static constexpr const char* kNameFile = "data/sounds/sound.inc";

    struct NameEntry {
        char* name = nullptr;
        int32_t index = 0;
    };

    static int32_t sNumAvailableVoices;

    // From start-up: false when an engine exists or creation fails (missing or bad bank files,
    // no audio RAM for the bank).
    static bool Create();
    // Stops everything at once (reset): music, disc stream, mixer.
    static void DestroyFast();

    void Finalize() override;
    void Update() override;
    Sample* CreateSample(const char* name, bool flag) override;
    void SetMode(PlaybackMode mode) override;
    ~SoundEngineGC() override;

    // A voice from the engine's budget, or null.
    static SoundVoice* GetFreeVoice();
    static void DropVoiceCB(void* voice);
    static void ReleaseVoice(SoundVoice* voice, bool lost);
    static void CallbackAudioFrame();

    // Hooks around the fast loader's memory images.
    static void PrepLoad();
    static void PreDump();
    static void PostLoad();
    static void PostDump();
    static void PrepDump() {}

    // The name table: index into the sound table of the first entry named like the stem (ignoring
    // case), or -1.
    static int FindInternal(const char* stem);
    static int GetTableCount();
    // Sound-table entry `index`, relocated to the bank; false when the table does not hold a
    // playable one.
    static bool GetTableEntry(int index, host::audio::sp::SoundEntry& entry);
    static uint32_t GetBankAddress();
    // Voices on the release list (tests).
    static int GetReleaseCount();

private:
    SoundEngineGC() = default;
    bool Load();
    static void InternalSoundCallback(class FScope* scope);
    static ARAM_QueueCallbackInfo DMACallback(void* engine);
    static void WaitForDrain();

    uint32_t mBankAddress = 0;
    volatile bool mTransferBusy = false;
};
