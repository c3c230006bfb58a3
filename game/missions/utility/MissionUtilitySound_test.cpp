// Voice lines, immediate sounds and ambience of mission scripts over a sound engine of fake samples.
#include "game/missions/utility/MissionUtility.h"

#include "engine/core/KedoRand.h"
#include "game/app/SoundList.h"
#include "game/app/SquadCommandSounds.h"
#include "game/missions/MissionWorld_test.h"
#include "game/missions/ScriptFeature.h"
#include "game/objects/model/Physics.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundQueue.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

using namespace missiontest;

namespace {

const char* kScript = R"(
category("non-vo", 1.0, "root");
category("vo", 1.0, "root");
sound("line1") { file("line1"); category("vo"); }
sound("line2") { file("line2"); category("vo"); }
sound("beep") { file("beep"); category("non-vo"); }
sound("demo_l") { file("demo_l"); category("non-vo"); }
sound("demo_r") { file("demo_r"); category("non-vo"); }
sound("sting") { file("sting"); category("non-vo"); }
)";

class ScriptSoundTest : public MissionWorldTest {
protected:
    void PutFiles() override {
        MissionWorldTest::PutFiles();
        Put("script.ssc", kScript);
    }
    void SetUp() override {
        MissionWorldTest::SetUp();
        host::os::SetDeterministic(true);
        soundtest::freeVoices = 16;
        engine = new soundtest::TestEngine;
        engine->samples = {{"line1", 1.0f},  {"line2", 2.0f},  {"beep", 0.5f},
                           {"demo_l", 5.0f}, {"demo_r", 5.0f}, {"sting", 0.2f}};
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
        ObjectiveDisplay::ClearSubtitles();
        ObjectiveDisplay::mTextTimer = 0.0f;
        ScriptFeature::PreLoadScript(); // the queues and the squad order sounds, as after a load
        speaker = Unit("tank");
    }
    void TearDown() override {
        ScriptFeature::PostRunScript();
        gameVisWorld->GetSoundList()->RemoveAll();
        SoundEngine::Destroy();
        SoundBufferManager::Destroy();
        SoundCategory::Destroy();
        MissionWorldTest::TearDown();
    }
    // Advances the clock by ms and runs one sound-engine update (which updates the queues).
    void Step(int ms) {
        host::os::AdvanceTime(host::os::MillisecondsToTicks(ms));
        engine->Update();
    }
    // The integer messages on channel 10 of the speaker's input port, in order.
    std::vector<MessagePort::Value> Animations() {
        std::vector<MessagePort::Value> out;
        MessagePort& port = Object(speaker)->GetPhysics()->GetInputPort();
        unsigned int channel = 0;
        MessagePort::Value value = 0;
        while (port.Pop(channel, value)) {
            if (channel == 10) out.push_back(value);
        }
        return out;
    }
    soundtest::TestEngine* engine = nullptr;
    int speaker = 0;
};

TEST_F(ScriptSoundTest, LinesOfOneTurnPlayOneAfterTheOther) {
    const int first = MissionUtility::QueueSound("line1", 1.0f, 0.0f, 0.0f, "first_text", speaker, "talk");
    const int second = MissionUtility::QueueSound("line2", 1.0f, 0.0f, 0.0f, "second_text", 0, nullptr);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(MissionUtility::IsQueuedSoundPlaying(first));
    EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(second));
    // The first line's subtitle, for the line's 1 s.
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextDisplayTime, 1.0f);
    EXPECT_EQ(Animations(), std::vector<MessagePort::Value>{CalcLowerCRC("talk", 0)});
    EXPECT_FALSE(SquadCommandSounds::Get()->IsEnabled());
    for (int ms = 0; ms < 1100 && MissionUtility::IsQueuedSoundPlaying(first); ms += 50) {
        EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(second));
        Step(50);
    }
    Step(50);
    EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(first)); // finished, still answerable
    EXPECT_TRUE(MissionUtility::IsQueuedSoundPlaying(second));
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextDisplayTime, 2.0f); // the second line's
    EXPECT_EQ(Animations(), std::vector<MessagePort::Value>{0u}); // the speaker stopped talking
    // Unknown ids read as not playing; a missing sound queues nothing.
    for (int id : {0, -1, 1, 2, 1 << 30, second + 1}) EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(id));
    EXPECT_EQ(MissionUtility::QueueSound("nosuchsound", 1.0f, 0.0f, 0.0f, nullptr, 0, nullptr), 0);
}

// Scripts wait for a line with IsQueuedSoundPlaying and for a sound with IsSoundPlaying; a line's
// id must never answer for a sound started beside it.
TEST_F(ScriptSoundTest, LineIdsAndSoundIdsAnswerOnlyForTheirOwn) {
    struct Start {
        const char* name;
        bool queued;   // a voice line, else a sound started at once
        float seconds; // a started sound's length
    };
    const Start starts[] = {{"beep", false, 0.5f},   {"line1", true, 0.0f},  {"line2", true, 0.0f},
                            {"demo_l", false, 5.0f}, {"sting", false, 0.2f}, {"line1", true, 0.0f},
                            {"line2", false, 2.0f}};
    std::vector<int> lines;
    std::vector<std::pair<int, float>> sounds;
    for (const Start& s : starts) {
        const int id = s.queued ? MissionUtility::QueueSound(s.name, 1.0f, 0.0f, 0.0f, "", 0, "")
                                : MissionUtility::StartSound(s.name, false, 1.0f, 0.0f, 0.0f, "", 0, "");
        ASSERT_NE(id, 0) << s.name;
        if (s.queued)
            lines.push_back(id);
        else
            sounds.emplace_back(id, s.seconds);
    }
    // The lines play one after the other (1 s, 2 s, 1 s). Each is checked away from its edges, where
    // an update's length decides.
    const float lineEnds[] = {1.0f, 3.0f, 4.0f};
    const auto during = [](float t, float from, float to) { return t > from + 0.1f && t < to - 0.1f; };
    const auto outside = [](float t, float from, float to) { return t < from - 0.1f || t > to + 0.1f; };
    for (int ms = 0; ms < 5500; ms += 50) {
        SCOPED_TRACE(ms);
        const float t = float(ms) / 1000.0f;
        for (auto [id, seconds] : sounds) {
            const bool playing = MissionUtility::IsSoundPlaying(id);
            if (during(t, -1.0f, seconds)) {
                EXPECT_TRUE(playing) << "sound " << id;
            } else if (outside(t, -1.0f, seconds)) {
                EXPECT_FALSE(playing) << "sound " << id;
            }
            EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(id)) << "sound " << id;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(MissionUtility::IsSoundPlaying(lines[i])) << "line " << i;
            const float from = i == 0 ? 0.0f : lineEnds[i - 1];
            const bool playing = MissionUtility::IsQueuedSoundPlaying(lines[i]);
            if (during(t, from, lineEnds[i])) {
                EXPECT_TRUE(playing) << "line " << i;
            } else if (outside(t, from, lineEnds[i])) {
                EXPECT_FALSE(playing) << "line " << i;
            }
        }
        Step(50);
    }
}

TEST_F(ScriptSoundTest, FlushingALineStopsTheSpeakerAndFreesTheSquadSounds) {
    const int line = MissionUtility::QueueSound("line2", 1.0f, 0.0f, 0.0f, "text", speaker, "talk");
    MissionUtility::QueueSound("line1", 1.0f, 0.0f, 0.0f, nullptr, 0, nullptr);
    Animations();
    ASSERT_FALSE(SquadCommandSounds::Get()->IsEnabled());
    MissionUtility::FlushSoundQueue();
    EXPECT_FALSE(MissionUtility::IsQueuedSoundPlaying(line));
    EXPECT_EQ(Animations(), std::vector<MessagePort::Value>{0u});
    EXPECT_TRUE(SquadCommandSounds::Get()->IsEnabled());
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mTextTimer, -1.0f); // the text was taken down
}

TEST_F(ScriptSoundTest, AmbienceWithTwoStreamsAndNoStinger) {
    MissionUtility::StartAmbiences("demo", "", 5.0f, 10.0f);
    ASSERT_NE(ScriptFeature::mAmbientStreams[0], nullptr);
    ASSERT_NE(ScriptFeature::mAmbientStreams[1], nullptr);
    EXPECT_TRUE(ScriptFeature::mAmbientControllers[0]->IsPlaying());
    EXPECT_EQ(ScriptFeature::mAmbientQueue->GetHead(), nullptr);
    MissionUtility::StopAmbiences();
    EXPECT_EQ(ScriptFeature::mAmbientStreams[0], nullptr);
    EXPECT_EQ(ScriptFeature::mAmbientStreams[1], nullptr);
}

TEST_F(ScriptSoundTest, StingersRecurAfterWaitsBetweenTheBounds) {
    MissionUtility::StartAmbiences("nosuchbed", "sting", 5.0f, 10.0f);
    EXPECT_EQ(ScriptFeature::mAmbientStreams[0], nullptr);
    // The queue holds the first wait and, behind it, the stinger item, which every wait queues again.
    const SoundQueue::Base* wait = ScriptFeature::mAmbientQueue->GetHead();
    ASSERT_NE(wait, nullptr);
    const SoundQueue::Base* stinger = wait->next;
    ASSERT_NE(stinger, nullptr);
    // Count the queue updates from a stinger's end to the next stinger's start.
    std::vector<int> gaps;
    int gap = 0;
    bool first = true;
    for (int update = 0; update < 5000 && gaps.size() < 6; ++update) {
        Step(16);
        if (ScriptFeature::mAmbientQueue->GetHead() != stinger) {
            ++gap;
        } else if (gap > 0) {
            if (!first) gaps.push_back(gap); // the first wait began before any update
            first = false;
            gap = 0;
        }
    }
    ASSERT_GE(gaps.size(), 3u);
    for (int gap : gaps) {
        EXPECT_GE(gap, 150);
        EXPECT_LE(gap, 299);
    }
}

TEST_F(ScriptSoundTest, PositionedAndImmediateSounds) {
    Paths(PathFileWriter(6, 1).Path("spot", 1).Point(4, 5, 6));
    const int past = MissionUtility::StartSoundAtPathPoint("beep", "spot", 3, false, 0.0f);
    const int at = MissionUtility::StartSoundAtPathPoint("beep", "spot", 0, false, 0.0f);
    const int object = MissionUtility::StartSoundAtObject("beep", 99999, true, 0.0f);
    // The fake samples play nothing positioned; such a call gives no id.
    for (int id : {past, at, object}) EXPECT_EQ(id, 0);

    const int flat = MissionUtility::StartSound("beep", false, 1.0f, 0.0f, 0.0f, "not_a_voice", speaker, "");
    ASSERT_NE(flat, 0);
    EXPECT_TRUE(MissionUtility::IsSoundPlaying(flat));
    EXPECT_EQ(ObjectiveDisplay::mSubTextDisplayTime, 0.0f); // no subtitle for a sound that is no voice
    EXPECT_TRUE(Animations().empty());                      // no animation name: the speaker is left alone
    EXPECT_TRUE(MissionUtility::StopSound(flat));
    EXPECT_FALSE(MissionUtility::StopSound(flat + 100));
    EXPECT_FALSE(MissionUtility::IsSoundPlaying(flat + 100));
    // A voice sound shows its text for the sample's length; without a text it shows nothing.
    MissionUtility::StartSound("line2", false, 1.0f, 0.0f, 0.0f, "voice_text", speaker, "nod");
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextDisplayTime, 2.0f);
    EXPECT_EQ(Animations(), std::vector<MessagePort::Value>{CalcLowerCRC("nod", 0)});
    MissionUtility::StartSound("line1", false, 1.0f, 0.0f, 0.0f, nullptr, 0, nullptr);
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextDisplayTime, 2.0f); // not the 1 s line's
    MissionUtility::OverrideSoundRange(speaker, true);
    EXPECT_NE(Object(speaker)->GetObjectFlags() & OBJECT_FLAG_SOUND_OVERRIDE, 0u);
}

} // namespace
