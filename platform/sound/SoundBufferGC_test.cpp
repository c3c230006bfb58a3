/*
 * Tests that start real playbacks through a sound's chosen sample and read back what reached the
 * voice: mixer input, pan, surround pan, rate ratio and run state. The fixture starts the engine
 * on a bank with one tone, enables listener 0 at the origin facing +z, and keeps the sounds and
 * controllers it hands out so that teardown can release them. A typical test changes a buffer or
 * its controller, calls Update to turn that state into voice parameters, and then compares. Run
 * lets the playback itself move on.
 */
#include "platform/sound/SoundBufferGC.h"

#include <cmath>

#include "platform/sound/SoundController.h"
#include "platform/sound/SoundGCTestSupport_test.h"

using namespace soundgctest;

namespace {

TEST(SoundBufferGCLevel, VolumeMapsToTenthsOfADecibel) {
    // Volume 0.2 is 3.2 on the table's scale of 16, between entries of about -72.7 and -60.2; a
    // straight line between them gives -70.2, hence -70. Below 1/16 the line runs from -600 to
    // about -120, so 0.03125 lands halfway at -360, where the logarithm itself would give about
    // -150.
    struct Case {
        float v;
        int level;
    } cases[] = {
        {1.0f, 0},    {1.5f, 0},     {0.25f, -60},  {0.2f, -70},     {0.5f, -30},
        {0.0f, -600}, {1e-7f, -600}, {-1.0f, -600}, {0.0625f, -120}, {0.03125f, -360},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundBufferGC::VolumeToLevel(c.v), c.level) << c.v;
    // The table follows 100 log10(i / 16).
    for (int i = 1; i <= 16; ++i)
        EXPECT_NEAR(SoundBufferGC::log_table[i], 100.0f * std::log10(float(i) / 16.0f), 0.01f) << i;
}

class SoundBufferGCTest : public SoundGCTest {
protected:
    void SetUp() override {
        SoundGCTest::SetUp();
        Bank bank;
        bank.Add("tone", Tone(16000)); // half a second at 32 kHz
        // The tone's category is nested, so its factors multiply to 0.25. "near" names no category
        // and still gets the 0.5 of "non-vo"; its range of 20 is what the distance cases are built
        // on.
        ASSERT_TRUE(Start(bank, "category(\"non-vo\", 0.5, \"root\");\n"
                                "category(\"quiet\", 0.5, \"non-vo\");\n"
                                "sound(\"tone\") { file(\"tone\"); category(\"quiet\"); }\n"
                                "sound(\"near\") { file(\"tone\"); range(20); }\n"));
        engine = SoundEngine::sInstance;
        listener = engine->GetListener(0);
        listener->Enable(true);
        listener->SetGeo({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        // Controllers go before the sounds they play, and both before the base class tears down. A
        // test that releases a controller itself must also take it off this list, or it would be
        // released twice.
        for (SoundController* c : controllers) c->Release();
        for (Sound* s : sounds) s->Release();
        SoundGCTest::TearDown();
    }
    // The name must be one from the script, because the result is used without a null check.
    Sound* Get(const char* name) {
        Sound* s = SoundEngine::GetSound(name, false, false);
        sounds.push_back(s);
        s->PlayInit();
        return s;
    }
    // Passing a sound that Get already returned replays it without listing it again, so TearDown
    // still releases it once. The voice reuse tests need this, since they play the same Sound
    // object twice.
    SoundBufferGC* Play2D(const char* name, float volume = 1.0f, Sound* s = nullptr) {
        if (s)
            s->PlayInit();
        else
            s = Get(name);
        SoundController* c = s->GetChosenSample()->Play2DControlled(s, false, volume, 0.0f, 0.0f);
        controllers.push_back(c);
        return static_cast<SoundBufferGC*>(c->GetBuffer());
    }
    SoundController3D* Play3D(const char* name, bool looping = false) {
        Sound* s = Get(name);
        auto* c =
            static_cast<SoundController3D*>(s->GetChosenSample()->Play3DControlled(s, looping, 0.0f, -1.0f));
        controllers.push_back(c);
        return c;
    }
    static SoundBufferGC* Buffer(SoundController* c) { return static_cast<SoundBufferGC*>(c->GetBuffer()); }

    SoundEngine* engine = nullptr;
    Listener* listener = nullptr;
    std::vector<Sound*> sounds;
    std::vector<SoundController*> controllers;
};

TEST_F(SoundBufferGCTest, CategoryProductReachesTheMixerInput) {
    SoundBufferGC* b = Play2D("tone"); // 0.5 x 0.5 = 0.25
    ASSERT_NE(b->GetVoice(), nullptr);
    EXPECT_EQ(host::audio::mix::GetInput(b->GetVoice()), -60);
    EXPECT_EQ(host::audio::GetVoiceState(b->GetVoice()), host::audio::kVoiceRun);
    b->SetVolume(0.8f); // 0.2
    b->Update();
    EXPECT_EQ(host::audio::mix::GetInput(b->GetVoice()), -70);
    // A fade of the category reaches the voice at the next update.
    SoundCategory::Find("quiet")->SetTempVolume(0, 0.0f);
    b->Update();
    EXPECT_EQ(host::audio::mix::GetInput(b->GetVoice()), -600);
}

TEST_F(SoundBufferGCTest, VolumeAboveOneIsFullVolume) {
    EXPECT_FLOAT_EQ(Play2D("near", 1.5f)->GetOwnVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Play2D("near", 0.5f)->GetOwnVolume(), 0.5f);
}

TEST_F(SoundBufferGCTest, DistanceAttenuationFollowsTheRollOffLaw) {
    // Full level holds up to the range of 20, and past it the factor is range / distance: 20 / 60
    // gives 1/3 and 20 / 220 gives 1/11. The listener sits at the origin, so z alone is the
    // distance.
    struct Case {
        float distance;
        float attenuation;
    } cases[] = {{10.0f, 1.0f}, {20.0f, 1.0f}, {60.0f, 1.0f / 3.0f}, {40.0f, 0.5f}, {220.0f, 1.0f / 11.0f}};
    for (const Case& c : cases) {
        SoundController3D* ctl = Play3D("near");
        ctl->SetPosition({0, 0, c.distance});
        Buffer(ctl)->Update();
        EXPECT_FLOAT_EQ(Buffer(ctl)->GetAttenuation(), c.attenuation) << c.distance;
    }
}

TEST_F(SoundBufferGCTest, WithoutPositionSilentWithOverrideCentredAtFullLevel) {
    SoundController3D* ctl = Play3D("near");
    SoundBufferGC* b = Buffer(ctl);
    b->Update();
    EXPECT_EQ(b->GetAttenuation(), 0.0f);
    EXPECT_EQ(host::audio::mix::GetInput(b->GetVoice()), -600);
    // At 500 with a range of 20 the sound would fall to 0.04 and pan to the right; the override
    // has to set both aside.
    ctl->SetPosition({500, 0, 0});
    ctl->Set3DOverride(true);
    b->Update();
    EXPECT_EQ(b->GetAttenuation(), 1.0f);
    EXPECT_EQ(b->GetPan(), 0.0f);
    EXPECT_EQ(host::audio::mix::GetSPan(b->GetVoice()), 64);
    // Full level but for the category's 0.5.
    EXPECT_EQ(host::audio::mix::GetInput(b->GetVoice()), SoundBufferGC::VolumeToLevel(0.5f));
}

TEST_F(SoundBufferGCTest, PanAndFrontBackFollowTheListenersAxes) {
    // Facing +z with +y up, the side axis front x up is (-1, 0, 0) and r = listener - source, so a
    // source at +x pans right; surround pan 127 is the front.
    struct Case {
        // Both pans are int(63.5 x + 63.5) for a direction component x from -1 to 1: 1 gives 127,
        // -1 gives 0, and 0 gives 63 by truncation. The diagonal case has components of 0.7071 and
        // yields 108 on both axes.
        KedoVector3 at;
        int pan, span;
    } cases[] = {
        {{10, 0, 0}, 127, 63},
        {{-10, 0, 0}, 0, 63},
        {{0, 0, 10}, 63, 127},
        {{0, 0, -10}, 63, 0},
        {{10, 0, 10}, int(63.5f * 0.70710678f + 63.5f), int(63.5f + 63.5f * 0.70710678f)},
    };
    for (const Case& c : cases) {
        SoundController3D* ctl = Play3D("near");
        ctl->SetPosition(c.at);
        Buffer(ctl)->Update();
        EXPECT_EQ(host::audio::mix::GetPan(Buffer(ctl)->GetVoice()), c.pan) << c.at.x << "," << c.at.z;
        EXPECT_EQ(host::audio::mix::GetSPan(Buffer(ctl)->GetVoice()), c.span) << c.at.x << "," << c.at.z;
    }
}

TEST_F(SoundBufferGCTest, EachUpdateSetsTheRateOfTheCurrentPitch) {
    SoundBufferGC* b = Play2D("tone");
    // Octaves up or down, the same pitch twice, and back: each update follows the pitch it finds.
    for (float octaves : {0.0f, 1.0f, 1.0f, -1.0f, 0.5f, 0.0f}) {
        // The second 1.0 in a row is where a remembered rate factor can be used again; the -1.0
        // after it checks that a changed pitch replaces that factor.
        b->SetPitch(octaves);
        b->Update();
        const host::audio::Voice* v = b->GetVoice();
        ASSERT_NE(v, nullptr);
        // The ratio is 16.16 fixed point split over two fields: an octave up is hi 2, lo 0, and an
        // octave down is hi 0, lo 32768. The tolerance of 1e-4 covers several steps of 1/65536.
        const double ratio = double(uint32_t(v->src.ratioHi) << 16 | v->src.ratioLo) / 65536.0;
        EXPECT_NEAR(ratio, std::exp2(double(octaves)), 1e-4) << octaves;
    }
}

TEST_F(SoundBufferGCTest, DopplerIsLimitedAndClamped) {
    // The source is at z = 100, so a negative z velocity approaches the listener. At 40 the ratio
    // is 2000 / 1960, about 1.020, which is under the ceiling of about 1.029 and passes unchanged.
    // At 3000 the speed has to be limited first, because 2000 / (2000 - 3000) would be negative.
    struct Case {
        KedoVector3 velocity;
        float ratio;
    } cases[] = {
        {{0, 0, 0}, 1.0f},
        {{0, 0, -3000}, SoundBufferGC::max_pitch_mod}, // approaching fast: 2000 / 1000, clamped
        {{0, 0, 3000}, SoundBufferGC::min_pitch_mod},
        {{0, 0, -40}, 2000.0f / (2000.0f - 40.0f)},
    };
    for (const Case& c : cases) {
        SoundController3D* ctl = Play3D("near");
        ctl->SetPosition({0, 0, 100});
        ctl->SetVelocity(c.velocity);
        Buffer(ctl)->Update();
        EXPECT_FLOAT_EQ(Buffer(ctl)->GetDoppler(), c.ratio) << c.velocity.z;
    }
    EXPECT_FLOAT_EQ(SoundBufferGC::max_pitch_mod, std::pow(2.0f, 1.0f / 24.0f));
}

TEST_F(SoundBufferGCTest, NearestEnabledListenerIsHeard) {
    // Listener 1 is 10 away from the source and listener 0 is 990 away. While listener 1 is
    // disabled the factor is 20 / 990, about 0.02; once it is enabled the source is within range.
    Listener* other = engine->GetListener(1);
    other->SetGeo({0, 0, 1000}, {0, 0, 1}, {0, 1, 0});
    SoundController3D* ctl = Play3D("near");
    ctl->SetPosition({0, 0, 990});
    Buffer(ctl)->Update();
    EXPECT_LT(Buffer(ctl)->GetAttenuation(), 0.1f); // listener 1 is disabled
    other->Enable(true);
    Buffer(ctl)->Update();
    EXPECT_EQ(Buffer(ctl)->GetAttenuation(), 1.0f);
}

TEST_F(SoundBufferGCTest, PlayAtATimeLongPastStopsTheBuffer) {
    SoundBufferGC* b = Play2D("tone");
    Run(30);
    const float now = SoundBufferManager::GetTime();
    // The tone lasts half a second: a start 0.1 s ago leaves 0.4 s to play, while a start 0.6 s
    // ago is already past the end.
    EXPECT_TRUE(b->Play(now - 0.1f));
    EXPECT_FALSE(b->Play(now - 0.6f));
    EXPECT_TRUE(b->IsStopped());
    EXPECT_TRUE(b->Ready());
}

TEST_F(SoundBufferGCTest, LostVoiceEndsPlaying) {
    SoundBufferGC* b = Play2D("tone");
    SoundController* c = controllers.back();
    EXPECT_TRUE(c->IsPlaying());
    // The controller must report the end at once, without an Update in between, although the tone
    // has hardly begun.
    SoundEngineGC::DropVoiceCB(b->GetVoice());
    EXPECT_TRUE(b->IsVoiceLost());
    EXPECT_FALSE(c->IsPlaying());
}

TEST_F(SoundBufferGCTest, OneShotFinishesAndItsVoiceIsReusedBySameSound) {
    SoundBufferGC* b = Play2D("tone");
    SoundVoice* voice = b->GetVoice();
    Run(600);
    EXPECT_EQ(host::audio::GetVoiceState(voice), host::audio::kVoiceStop);
    EXPECT_FALSE(controllers.back()->IsPlaying());
    // The finished buffer keeps its voice until another playback of the same Sound object takes it
    // over. b can still be read afterwards because its controller is held in the fixture's list.
    SoundBufferGC* again = Play2D("tone", 1.0f, b->GetSound());
    EXPECT_EQ(again->GetVoice(), voice);
    EXPECT_EQ(b->GetVoice(), nullptr);
    EXPECT_EQ(host::audio::GetVoiceState(voice), host::audio::kVoiceRun);
}

TEST_F(SoundBufferGCTest, PlaybackWithoutControllerRunsToItsEnd) {
    Sound* s = Get("near");
    s->GetChosenSample()->Play2D(s, 1.0f, 0.0f, 0.5f);
    // This way of playing hands back no controller, so the buffer is reached through the manager's
    // active list. Its pan of 0.5 becomes int(95.25) = 95.
    auto* b = static_cast<SoundBufferGC*>(SoundBufferManager::GetActiveHead());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetVoice(), nullptr);
    EXPECT_EQ(host::audio::mix::GetPan(b->GetVoice()), int(63.5f * 0.5f + 63.5f));
    Run(300);
    EXPECT_EQ(host::audio::GetVoiceState(b->GetVoice()), host::audio::kVoiceRun);
    EXPECT_FALSE(b->IsStopped());
    Run(300);
    EXPECT_EQ(host::audio::GetVoiceState(b->GetVoice()), host::audio::kVoiceStop);
}

TEST_F(SoundBufferGCTest, ReusedVoiceStartsWithAFreshChannel) {
    Sound* s = Get("near");
    SoundBufferGC* first = Play2D("near", 1.0f, s);
    first->SetPan(-1.0f);
    SoundVoice* voice = first->GetVoice();
    Run(600);
    SoundBufferGC* second = Play2D("near", 1.0f, s); // pan 0 is not applied by the play operation
    ASSERT_EQ(second->GetVoice(), voice);
    // The value tells three cases apart: 64 is the fresh channel's centre, applying pan 0 would
    // give int(63.5) = 63, and the first buffer's pan of -1 would give 0.
    EXPECT_EQ(host::audio::mix::GetPan(voice), 64);
}

TEST_F(SoundBufferGCTest, ReleasingTheControllerStopsTheSound) {
    SoundBufferGC* b = Play2D("tone");
    SoundVoice* voice = b->GetVoice();
    // The voice is fetched beforehand because the buffer may not outlive its controller.
    controllers.back()->Release();
    controllers.pop_back();
    EXPECT_EQ(host::audio::GetVoiceState(voice), host::audio::kVoiceStop);
}

} // namespace
