/*
 * Plays wave files from a test disc as streams and checks how each one fills its ring, ends,
 * loops, waits for a pool entry and cleans up. A test puts its files and script in place with
 * StartWith, starts sounds with Play, and then moves simulated time forward with Run, since reads
 * and playback progress only as that time passes. What it checks is the state of the buffer behind
 * the controller: its slot, voice, read count and end state. The fixture keeps the sounds and
 * controllers it made and releases them at the end.
 */
#include "platform/sound/StreamBufferManager.h"

#include <cstring>

#include "platform/sound/SoundController.h"
#include "platform/sound/SoundGCTestSupport_test.h"

using namespace soundgctest;

namespace {

// Samples whose values tell their position in the file.
std::vector<int16_t> Ramp(std::size_t n) {
    // Values run from 1 to 20000 in steps of 7 and are never 0, so silence cannot pass for data:
    // samples 0 and 1 are 1 and 8, and sample 2858 wraps round to 7.
    std::vector<int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = int16_t((i * 7) % 20000 + 1);
    return s;
}

class StreamTest : public SoundGCTest {
protected:
    void StartWith(const std::map<std::string, std::vector<int16_t>>& files, const std::string& script = "") {
        Bank bank;
        bank.Add("boom", Tone(100));
        for (const auto& [name, samples] : files) Put(name, WavFile(samples));
        // A failed ASSERT here leaves only this helper; the calling test still goes on.
        ASSERT_TRUE(Start(bank, "category(\"non-vo\", 1.0, \"root\");\n" + script));
    }
    SoundController* Play(const char* name, bool looping) {
        Sound* s = SoundEngine::GetSound(name, false, false);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        // The lists own one reference to each sound and controller; the pointer returned is
        // borrowed. A test that releases one itself must also clear it from its list, or TearDown
        // releases it twice.
        sounds.push_back(s);
        s->PlayInit();
        SoundController* c = s->GetChosenSample()->Play2DControlled(s, looping, 1.0f, 0.0f, 0.0f);
        controllers.push_back(c);
        return c;
    }
    static SoundBufferGC* Buffer(SoundController* c) { return static_cast<SoundBufferGC*>(c->GetBuffer()); }
    // Runs until the buffer stops (or the limit); returns the milliseconds it took.
    int RunUntilStopped(SoundBufferGC* b, int limitMs) {
        int t = 0;
        // The result is a multiple of 15, so it can lie up to one step past the true end, and a
        // stream that never stops gives a value at or above limitMs.
        while (!b->IsStopped() && t < limitMs) {
            Run(15);
            t += 15;
        }
        return t;
    }
    void TearDown() override {
        for (SoundController* c : controllers) c->Release();
        for (Sound* s : sounds) s->Release();
        controllers.clear();
        sounds.clear();
        SoundGCTest::TearDown();
    }
    std::vector<Sound*> sounds;
    std::vector<SoundController*> controllers;
};

TEST_F(StreamTest, LongStreamPlaysToItsEndWithNoReadAfterTheLastBlock) {
    // Past the first 98,304 bytes 51,696 remain: three blocks of 16,384 and a last one of 2,544,
    // hence five reads. 75,000 samples at 22,050 a second last 3,401 ms.
    const std::vector<int16_t> samples = Ramp(75000); // 150,000 bytes, 3.4 s
    StartWith({{"voice/long.wav", samples}});
    SoundController* c = Play("voice/long.wav", false);
    SoundBufferGC* b = Buffer(c);
    ASSERT_TRUE(b->HasStreamSlot());
    Run(30);
    EXPECT_EQ(host::audio::GetVoiceState(b->GetVoice()), host::audio::kVoiceRun);
    // The first 96 KB reached the ring big-endian.
    const uint32_t ring = StreamBufferManager::sInstance->GetEntry(0)->aramAddress;
    const uint8_t* aram = host::audio::ar::Bytes(ring, 16);
    EXPECT_EQ(int16_t(aram[0] << 8 | aram[1]), samples[0]);
    EXPECT_EQ(int16_t(aram[2] << 8 | aram[3]), samples[1]);

    const int ms = RunUntilStopped(b, 6000);
    EXPECT_TRUE(b->IsStopped());
    EXPECT_GE(ms, 3300);
    EXPECT_LE(ms, 3700);
    // One 96 KB read, three full 16 KB blocks and the short last one.
    EXPECT_EQ(b->GetReadCount(), 5);
    EXPECT_EQ(b->GetFillState(), SoundBufferGC::kFinished);
    // A further second of running would show up any read issued after the end.
    Run(1000);
    EXPECT_EQ(b->GetReadCount(), 5);
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_EQ(SoundBufferManager::GetPendingTransfers(), 0);
}

TEST_F(StreamTest, ShortStreamsPlayFromTheFirstFillAndAtLeast4096Bytes) {
    struct Case {
        std::size_t samples;
        int minMs, maxMs;
    } cases[] = {
        {22050, 950, 1100}, // 44 KB: ends inside the first fill
        {500, 80, 140},     // 1,000 bytes: plays 4,096 bytes (93 ms)
    };
    // Both files are smaller than the 98,304-byte ring, so a single read brings in the whole of
    // each.
    StartWith({{"a.wav", Ramp(22050)}, {"b.wav", Ramp(500)}});
    const char* names[] = {"a.wav", "b.wav"};
    for (int i = 0; i < 2; ++i) {
        SoundBufferGC* b = Buffer(Play(names[i], false));
        const int ms = RunUntilStopped(b, 3000);
        EXPECT_TRUE(b->IsStopped()) << names[i];
        EXPECT_GE(ms, cases[i].minMs) << names[i];
        EXPECT_LE(ms, cases[i].maxMs) << names[i];
        EXPECT_EQ(b->GetReadCount(), 1) << names[i];
    }
}

TEST_F(StreamTest, LoopingStreamWrapsAndKeepsPlaying) {
    // 120,000 bytes end inside a block; 196,608 bytes fill the ring exactly twice, so their end
    // falls on the ring's end.
    for (std::size_t samples : {std::size_t(60000), std::size_t(98304)}) {
        SCOPED_TRACE(samples);
        // SetUp runs once per test, not once per length, so the engine, disc, audio and queue
        // state of the previous round are cleared by hand before StartWith builds them again.
        SoundEngine::Destroy();
        SoundCategory::Destroy();
        host::dvd::Unmount();
        host::audio::ResetForTests();
        ARAM_Queue::mProtectAddress = ARAM_Queue::mProtectSize = 0;
        StartWith({{"loop.wav", Ramp(samples)}});
        SoundController* c = Play("loop.wav", true);
        SoundBufferGC* b = Buffer(c);
        // 60,000 samples give 2,721 ms a pass and 98,304 give 4,458 ms.
        const int passMs = int(samples * 1000 / 22050);
        std::vector<int> states;
        for (int t = 0; t < 3 * passMs + 500; t += 15) {
            Run(15);
            // Only changes are recorded, so neighbouring entries always differ and a jump appears
            // as three entries in a row.
            if (states.empty() || states.back() != b->GetEndState()) states.push_back(b->GetEndState());
        }
        EXPECT_TRUE(c->IsPlaying());
        EXPECT_FALSE(b->IsStopped());
        EXPECT_EQ(host::audio::GetVoiceState(b->GetVoice()), host::audio::kVoiceRun);
        // Each pass finds the end, jumps back, and returns to looping over the whole ring.
        int jumps = 0;
        // Starts at 2 because each step looks back two entries; with fewer than three states
        // nothing is counted.
        for (std::size_t i = 2; i < states.size(); ++i)
            if (states[i - 2] == SoundBufferGC::kEndFound &&
                (states[i - 1] == SoundBufferGC::kLoopJumpBelow ||
                 states[i - 1] == SoundBufferGC::kLoopJumpWrap) &&
                states[i] == SoundBufferGC::kEndNone)
                ++jumps;
        EXPECT_GE(jumps, 2);
        // Three passes read about three files' worth of 16 KB blocks after the first fill.
        EXPECT_GE(b->GetReadCount(), int(3 * samples * 2 / 16384) - 6);
        // Released before the next round destroys the engine, and the lists are emptied so that
        // TearDown finds nothing to release again.
        c->Release();
        controllers.clear();
        for (Sound* s : sounds) s->Release();
        sounds.clear();
    }
}

TEST_F(StreamTest, FifthStreamWaitsForASlot) {
    // Each stream lasts about 4.5 s, so in the 100 ms below none of the first four ends and frees
    // its slot by itself.
    StartWith({{"s.wav", Ramp(100000)}});
    for (int i = 0; i < 5; ++i) Play("s.wav", false);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Buffer(controllers[i])->HasStreamSlot()) << i;
    SoundBufferGC* fifth = Buffer(controllers[4]);
    EXPECT_FALSE(fifth->HasStreamSlot());
    EXPECT_EQ(fifth->GetVoice(), nullptr);
    Run(100);
    EXPECT_EQ(fifth->GetVoice(), nullptr);
    controllers[0]->Stop();
    Run(30);
    EXPECT_TRUE(fifth->HasStreamSlot());
    EXPECT_NE(fifth->GetVoice(), nullptr);
}

TEST_F(StreamTest, DroppingStreamsWithReadsInFlightLeavesNothingBehind) {
    StartWith({{"s.wav", Ramp(100000)}});
    SoundController* c = Play("s.wav", false);
    SoundBufferGC* b = Buffer(c);
    // This extra reference keeps the buffer readable after its controller and the cache have let
    // go; it is the one left in the count at the end.
    b->AddRef();
    EXPECT_EQ(SoundBufferManager::GetPendingTransfers(), 1); // the first read is under way
    controllers.clear();
    c->Release();
    testing::internal::CaptureStderr();
    SoundEngine::ClearSoundCache();
    testing::internal::GetCapturedStderr();
    Run(100);
    // The read's completion settled its reference although the buffer had left the manager.
    EXPECT_EQ(SoundBufferManager::GetPendingTransfers(), 0);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(StreamBufferManager::sInstance->GetEntry(0)->inUse, false);
    b->Release();
}

TEST_F(StreamTest, DiscErrorStopsTheStream) {
    // The file is 200,000 bytes, about twice the ring, so the stream still depends on the disc
    // when the cover opens.
    StartWith({{"s.wav", Ramp(100000)}});
    SoundBufferGC* b = Buffer(Play("s.wav", false));
    Run(100);
    host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
    Run(30);
    host::dvd::InjectDriveState(host::dvd::kStateEnd);
    EXPECT_TRUE(b->IsStopped());
    Run(100);
}

} // namespace
