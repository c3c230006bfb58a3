/*
 * Checks how the engine loads a bank, finds samples, accounts for voices and switches playback
 * modes. Tests with a well-formed bank use Start; those that need a missing, cut or odd file place
 * each one with Put and then call Mount2. Load errors are reported on stderr, so it is captured
 * around the call and searched for the expected words. Run lets audio time pass, which is what
 * frees the voices on the release list.
 */
#include "platform/sound/SoundEngineGC.h"

#include "engine/memory/ARAM_Allocater.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundGCTestSupport_test.h"
#include "platform/sound/StreamBufferManager.h"

using namespace soundgctest;

namespace {

class SoundEngineGCTest : public SoundGCTest {};

// The first attempt stops at the table. The second gets past it and stops at the data, so each
// report must name a different file.
TEST_F(SoundEngineGCTest, CreationFailsWithoutTheBankFiles) {
    Put("script.ssc", "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Mount2());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sound.spt"), std::string::npos);
    EXPECT_EQ(SoundEngine::sInstance, nullptr);
    // With a table but no data.
    Put("data/sounds/sound.spt", Bank().Table());
    // The failed first attempt leaves the disc mounted, so it is unmounted before the next try.
    host::dvd::Unmount();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Mount2());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sound.spd"), std::string::npos);
}

TEST_F(SoundEngineGCTest, BankOf1000BytesTakes1024BytesOfAudioRam) {
    Bank bank;
    bank.Add("boom", Tone(500));
    // 500 samples of two bytes each; the next multiple of 32 above 1000 is 1024.
    ASSERT_EQ(bank.data.size(), 1000u);
    ASSERT_TRUE(Start(bank));
    EXPECT_TRUE(SoundEngine::sInstance->IsReady());
    // The stream rings come right after the bank.
    EXPECT_EQ(StreamBufferManager::sInstance->GetEntry(0)->aramAddress,
              SoundEngineGC::GetBankAddress() + 1024);
    EXPECT_EQ(ARAM_Queue::mProtectAddress, SoundEngineGC::GetBankAddress());
    // Protection covers the rounded size, not just the 1000 bytes of data.
    EXPECT_EQ(ARAM_Queue::mProtectSize, 1024u);
    // The data reached audio RAM big-endian, unchanged.
    const uint8_t* aram = host::audio::ar::Bytes(SoundEngineGC::GetBankAddress(), 1000);
    ASSERT_NE(aram, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(aram), 1000), bank.Data());
    EXPECT_FALSE(SoundEngineGC::Create()); // one engine only
}

TEST_F(SoundEngineGCTest, NameTableIgnoresCaseAndNeverWritesPastTheTable) {
    Bank bank;
    bank.Add("Boom", Tone(100));
    bank.Add("hiss", Tone(100));
    Put("data/sounds/sound.spt", bank.Table());
    Put("data/sounds/sound.spd", bank.Data());
    // The table has two entries, so there are two name slots. "wild" has index 7 and is refused
    // without using a slot, which leaves room for "hiss". "extra" has a valid index but finds both
    // slots taken. "other" is not an SFX scope and is skipped.
    Put("data/sounds/sound.inc",
        "SFX(\"BOOM\", 0);\nSFX(\"wild\", 7);\nSFX(\"hiss\", 1);\nSFX(\"extra\", 0);\n"
        "other(1);\n");
    Put("script.ssc", "category(\"non-vo\", 1.0, \"root\");\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Mount2());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside the sound table"), std::string::npos);
    EXPECT_NE(err.find("\"extra\" left out"), std::string::npos);
    EXPECT_EQ(SoundEngineGC::FindInternal("boom"), 0);
    EXPECT_EQ(SoundEngineGC::FindInternal("HISS"), 1);
    EXPECT_EQ(SoundEngineGC::FindInternal("wild"), -1);
    // The folder and extension are stripped and case is ignored, so this finds the entry listed as
    // "BOOM".
    Sound* s = SoundEngine::GetSound("sfx/boom.wav", false, false);
    ASSERT_NE(s, nullptr);
    // The type shows that the sample came from the bank and not from a disc file.
    EXPECT_TRUE(s->GetSample(0)->IsTypeID(SampleGCInternal::rtti));
    s->Release();
}

TEST_F(SoundEngineGCTest, TruncatedTableKeepsTheEntriesItHolds) {
    Bank bank;
    bank.Add("a", Tone(100));
    bank.Add("b", Tone(100));
    std::string table = bank.Table(5); // claims five
    // Cutting ten bytes leaves the second entry incomplete, so only the first counts, whatever
    // number the header claims.
    Put("data/sounds/sound.spt", table.substr(0, table.size() - 10));
    Put("data/sounds/sound.spd", bank.Data());
    Put("data/sounds/sound.inc", bank.Names());
    Put("script.ssc", "category(\"non-vo\", 1.0, \"root\");\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Mount2());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SoundEngineGC::GetTableCount(), 1);
    Sound* a = SoundEngine::GetSound("a", false, false);
    ASSERT_NE(a, nullptr);
    a->Release();
    // "b" is named but its entry is gone, and there is no file of that name either.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SoundEngine::GetSound("b", false, false), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST_F(SoundEngineGCTest, DataFileShorterThanItsTableIsReported) {
    Bank bank;
    bank.Add("a", Tone(100)); // bytes 0..199
    bank.Add("b", Tone(100)); // bytes 224..423
    bank.Add("c", Tone(100)); // bytes 448..647
    struct Case {
        std::size_t bytes;
        const char* says; // empty: nothing
    };
    // The last entry ends at byte 648, so 648 bytes give no report and 647 are one too few. With
    // 300 bytes "a" still fits in its 200, but "b" needs 424 and "c" 648, so two are counted and
    // entry 1 is named first.
    const Case cases[] = {
        {648, ""},
        {647, "sound.spd\" holds 647 bytes, but 1 entries reach past it (the first, entry 2, to byte 648)"},
        {300, "sound.spd\" holds 300 bytes, but 2 entries reach past it (the first, entry 1, to byte 424)"},
    };
    for (const Case& c : cases) {
        // Only one engine can exist at a time, so the fixture is torn down and set up by hand to
        // give each case a fresh one.
        SoundGCTest::TearDown();
        SoundGCTest::SetUp();
        Put("data/sounds/sound.spt", bank.Table());
        Put("data/sounds/sound.spd", bank.Data().substr(0, c.bytes));
        Put("data/sounds/sound.inc", bank.Names());
        Put("script.ssc", "category(\"non-vo\", 1.0, \"root\");\n");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Mount2()) << c.bytes; // the bank still loads, as it always has
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.says)
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("reach past"), std::string::npos) << err;
    }
}

TEST_F(SoundEngineGCTest, EntriesWithoutLengthOrWithAbsurdRatesAreRefused) {
    Bank bank;
    bank.Add("fine", Tone(100), 48000);
    // The bank still starts with this entry in it; the rate is refused only when a sound is asked
    // for.
    bank.Add("fast", Tone(100), 1073763843u);
    bank.Add("still", Tone(1), 32000); // end equals start: no length
    ASSERT_TRUE(Start(bank));
    Sound* fine = SoundEngine::GetSound("fine", false, false);
    ASSERT_NE(fine, nullptr);
    fine->Release();
    testing::internal::CaptureStderr();
    // Both names are in the name table, so the null comes from the entries themselves.
    EXPECT_EQ(SoundEngine::GetSound("fast", false, false), nullptr);
    EXPECT_EQ(SoundEngine::GetSound("still", false, false), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unplayable rate (1073763843 Hz)"),
              std::string::npos);
}

TEST_F(SoundEngineGCTest, ExternalSamplesComeFromFilesWithData) {
    Bank bank;
    bank.Add("boom", Tone(100));
    // 44 bytes is the length of a plain WAV header, so this file has no room for sample data.
    Put("music/only_header.wav", std::string(44, 'h'));
    Put("music/voice.wav", WavFile(Tone(22050)));
    ASSERT_TRUE(Start(bank));
    EXPECT_EQ(SoundEngine::GetSound("music/missing.wav", false, false), nullptr);
    EXPECT_EQ(SoundEngine::GetSound("music/only_header.wav", false, false), nullptr);
    Sound* s = SoundEngine::GetSound("music/voice.wav", false, false);
    ASSERT_NE(s, nullptr);
    auto* sample = static_cast<SampleGC*>(s->GetSample(0));
    EXPECT_TRUE(sample->IsTypeID(SampleGCExternal::rtti));
    EXPECT_TRUE(sample->streamed);
    // 22050 samples of two bytes make 44100 bytes, and the length of 1.0 below is one second at
    // 22050 samples a second.
    EXPECT_EQ(sample->dataLength, 44100u);
    EXPECT_FLOAT_EQ(sample->length, 1.0f);
    s->Release();
}

TEST_F(SoundEngineGCTest, VoiceBudgetIsFreedOnlyAtTheNextAudioFrame) {
    Bank bank;
    bank.Add("boom", Tone(100));
    ASSERT_TRUE(Start(bank));
    std::vector<SoundVoice*> held;
    while (SoundVoice* v = SoundEngineGC::GetFreeVoice()) held.push_back(v);
    // The loop ends when the budget of 45 is used up.
    EXPECT_EQ(held.size(), 45u);
    SoundEngineGC::ReleaseVoice(held.back(), false);
    held.pop_back();
    // The released voice is only queued, so the budget is still zero until audio frames have run.
    EXPECT_EQ(SoundEngineGC::GetFreeVoice(), nullptr);
    EXPECT_EQ(SoundEngineGC::GetReleaseCount(), 1);
    Run(5);
    EXPECT_EQ(SoundEngineGC::GetReleaseCount(), 0);
    SoundVoice* again = SoundEngineGC::GetFreeVoice();
    EXPECT_NE(again, nullptr);
    // Put back with the others, so all 45 are released below and the budget must return to its
    // full value.
    held.push_back(again);
    for (SoundVoice* v : held) SoundEngineGC::ReleaseVoice(v, false);
    Run(5);
    EXPECT_EQ(SoundEngineGC::sNumAvailableVoices, 45);
}

TEST_F(SoundEngineGCTest, MemoryImageHooksPauseTheAudioFrameWork) {
    Bank bank;
    bank.Add("boom", Tone(100));
    ASSERT_TRUE(Start(bank));
    testing::internal::CaptureStderr();
    SoundEngineGC::PrepLoad();
    // No buffer is active, so the wait ends in its first round and no streak builds up.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("maxStreak 0"), std::string::npos);
    // Without the audio-frame callback, released voices wait.
    SoundVoice* v = SoundEngineGC::GetFreeVoice();
    ASSERT_NE(v, nullptr);
    SoundEngineGC::ReleaseVoice(v, false);
    // Four times the run that frees a voice elsewhere in these tests, so a voice still queued
    // shows that the callback is off.
    Run(20);
    EXPECT_EQ(SoundEngineGC::GetReleaseCount(), 1);
    // Registering the callback again is enough: the voice queued in the meantime is freed without
    // another release.
    SoundEngineGC::PostLoad();
    Run(5);
    EXPECT_EQ(SoundEngineGC::GetReleaseCount(), 0);
    EXPECT_EQ(SoundEngineGC::sNumAvailableVoices, 45);
}

TEST_F(SoundEngineGCTest, PlaybackModesSwitchTheMixer) {
    Bank bank;
    bank.Add("boom", Tone(100));
    ASSERT_TRUE(Start(bank));
    // The expected library values are written as plain numbers. Mono and stereo share the first
    // one and differ only in the second.
    struct Case {
        SoundEngine::PlaybackMode mode;
        uint32_t ax, mix;
    } cases[] = {{SoundEngine::kMono, 0, 0},
                 {SoundEngine::kStereo, 0, 1},
                 {SoundEngine::kSurround, 1, 2},
                 {SoundEngine::kDPL2, 2, 3}};
    for (const Case& c : cases) {
        SoundEngine::sInstance->SetMode(c.mode);
        EXPECT_EQ(SoundEngine::sInstance->GetMode(), c.mode);
        EXPECT_EQ(host::audio::GetMode(), c.ax);
        EXPECT_EQ(host::audio::mix::GetSoundMode(), c.mix);
    }
}

TEST_F(SoundEngineGCTest, MissingDuckingCategoryAndUnknownScriptKeysDoNotStopPlayback) {
    Bank bank;
    bank.Add("boom", Tone(3200));
    // No category "gone" is defined, so the sound must fall back to the root category. "mystery"
    // and "odd" are keys the reader does not know, one at top level and one inside a sound.
    ASSERT_TRUE(
        Start(bank, "mystery(1);\nsound(\"boom\") { file(\"boom\"); category(\"gone\"); odd(2); }\n"));
    Sound* s = SoundEngine::GetSound("boom", false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetCategory(), SoundCategory::sRoot);
    s->PlayInit();
    // Loading alone would not prove the point, so the sound is actually started and its controller
    // asked whether it plays.
    SoundController* c = s->GetChosenSample()->Play2DControlled(s, false, 1.0f, 0.0f, 0.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsPlaying());
    c->Release();
    s->Release();
}

} // namespace
