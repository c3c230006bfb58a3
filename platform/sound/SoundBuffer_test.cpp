/*
 * Tests how the buffer manager shares a limited number of voices among playbacks. Fake buffers
 * draw on the freeVoices counter, so a test decides how many can sound at once; a buffer given to
 * the manager then stands in the active list with a voice or in the waiting list without one. The
 * tests move the clock, run an update and check lists, voices and priorities. Waiting buffers get
 * voices that come free, take them from active ones that rank clearly lower, or expire when their
 * time is up.
 */
#include "platform/sound/SoundBuffer.h"

#include <vector>

#include "platform/sound/SoundTestSupport_test.h"

using namespace soundtest;

namespace {

// The four priority sounds play the same 100-second file, so only the priority sets them apart.
// "short" lasts half a second, so moving the clock by 600 ms is enough to finish it.
const char* kScript = "category(\"non-vo\", 1.0, \"root\");\n"
                      "sound(\"p05\") { file(\"long\"); priority(0.5); }\n"
                      "sound(\"p09\") { file(\"long\"); priority(0.9); }\n"
                      "sound(\"p10\") { file(\"long\"); priority(1.0); }\n"
                      "sound(\"p13\") { file(\"long\"); priority(1.3); }\n"
                      "sound(\"short\") { file(\"short\"); }\n";

class SoundBufferTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start(kScript, {{"long", 100.0f}, {"short", 0.5f}});
    }
    void TearDown() override {
        for (Sound* s : sounds) s->Release();
        SoundTest::TearDown();
    }
    Sound* Get(const char* name) {
        Sound* s = SoundEngine::GetSound(name, false, false);
        sounds.push_back(s);
        s->PlayInit();
        return s;
    }
    // A started unpositioned buffer handed to the manager; the manager's list holds it.
    FakeBuffer* Start2D(const char* name, bool looping = false) {
        // Release gives up the creator's reference, after which the returned pointer is only
        // borrowed: once the manager drops the buffer it may be gone. A test that reads a buffer
        // after it expires must take a reference of its own first.
        FakeBuffer* b = new FakeBuffer(Get(name), SOUND_2D);
        b->SetLooping(looping);
        SoundBufferManager::SetupBuffer(b);
        b->Play(0.0f);
        b->Release();
        return b;
    }
    FakeBuffer* Start3D(const char* name, const KedoVector3& at, float range) {
        FakeBuffer* b = new FakeBuffer(Get(name), SOUND_3D);
        // Range and position go in before SetupBuffer, so that the manager does not meet a
        // positioned buffer whose distance is still unset.
        b->SetRange(range);
        b->SetupPosition(at);
        SoundBufferManager::SetupBuffer(b);
        b->Play(0.0f);
        b->Release();
        return b;
    }
    // Only addresses are compared and b is not dereferenced, so the question may be asked about a
    // buffer the manager has already dropped.
    static bool Active(SoundBuffer* b) {
        for (SoundBuffer* x = SoundBufferManager::GetActiveHead(); x; x = x->GetNext())
            if (x == b) return true;
        return false;
    }
    static bool Waiting(SoundBuffer* b) {
        for (SoundBuffer* x = SoundBufferManager::GetWaitingHead(); x; x = x->GetNext())
            if (x == b) return true;
        return false;
    }

    std::vector<Sound*> sounds;
};

TEST_F(SoundBufferTest, PriorityOfUnpositionedAndPositionedBuffers) {
    freeVoices = 8;
    FakeBuffer* flat = Start2D("p10");
    EXPECT_FLOAT_EQ(flat->GetPrio(), 1.0f);
    FakeBuffer* inside = Start3D("p10", {0, 0, 10}, 20.0f);
    // Inside its range a positioned buffer gets -0.2 rather than zero, which still ranks it below
    // an unpositioned buffer of positive priority.
    EXPECT_FLOAT_EQ(inside->GetPrio(), -0.2f);
    FakeBuffer* far = Start3D("p09", {0, 0, 120}, 20.0f);
    EXPECT_FLOAT_EQ(far->GetPrio(), -100.0f * 0.9f);
    // 471 is 451 beyond the range, and at that distance the buffer ranks like one that has
    // finished.
    FakeBuffer* unheard = Start3D("p10", {0, 0, 471}, 20.0f);
    EXPECT_EQ(unheard->GetPrio(), SoundBufferManager::kFinishedPrio);
    // Half-way through a 100-second sample: c² = 0.25.
    host::os::AdvanceTime(host::os::MillisecondsToTicks(50000));
    engine->Update();
    // Age has to lower the rank on both sides of zero: 1.0 x (1 - 0.25) = 0.75 for the flat
    // buffer, but -0.2 x (1 + 0.25) = -0.25 for the positioned one. Multiplying a negative rank by
    // 0.75 would raise it instead.
    EXPECT_NEAR(flat->GetPrio(), 0.75f, 1e-4f);
    EXPECT_NEAR(inside->GetPrio(), -0.25f, 1e-4f);
}

// A positioned buffer ranks by its distance from the nearest listener, enabled or not; listeners
// that share a position are measured once, which changes no rank.
TEST_F(SoundBufferTest, PriorityIsMeasuredFromTheNearestListener) {
    struct Case {
        KedoVector3 listeners[4];
        KedoVector3 buffer;
        int positions; // distinct listener positions
        float prio;    // -(distance - range), at most -0.2, for range 20 and priority 1
    };
    const KedoVector3 o(0, 0, 0);
    // In the third case the nearest listener is at 170, 30 from the buffer, which gives -(30 - 20)
    // = -10. In the fourth it is at 100, only 10 away, and -(10 - 20) would be positive, so the
    // cap of -0.2 applies.
    const Case cases[] = {
        {{o, o, o, o}, {0, 0, 120}, 1, -100.0f},
        {{{0, 0, 100}, o, o, o}, {0, 0, 150}, 2, -30.0f},
        // The nearest comes after a repeated position.
        {{{0, 0, 100}, {0, 0, 100}, {0, 0, 170}, o}, {0, 0, 200}, 3, -10.0f},
        {{{0, 0, 100}, {0, 0, 100}, {0, 0, 170}, o}, {0, 0, 110}, 3, -0.2f},
        // Minus and plus zero are different bits but the same distance.
        {{{-0.0f, 0, 0}, o, o, o}, {0, 0, 60}, 2, -40.0f},
    };
    freeVoices = 8;
    for (const Case& c : cases) {
        // All four listeners are set in each pass, because positions left from the case before
        // would still count.
        for (int i = 0; i < 4; ++i) engine->GetListener(i)->SetGeo(c.listeners[i], {0, 0, 1}, {0, 1, 0});
        FakeBuffer* b = Start3D("p10", c.buffer, 20.0f);
        // One gathering can serve many buffers, so both forms of GetPrio must give the same rank.
        const SoundBuffer::ListenerPositions gathered = SoundBuffer::ListenerPositions::Gather();
        EXPECT_EQ(gathered.count, c.positions) << c.buffer.z;
        EXPECT_FLOAT_EQ(b->GetPrio(gathered), c.prio) << c.buffer.z;
        EXPECT_FLOAT_EQ(b->GetPrio(), c.prio) << c.buffer.z;
        b->Stop();
    }
}

TEST_F(SoundBufferTest, FarPositionedBufferNeverGetsAVoiceAndExpires) {
    freeVoices = 0;
    FakeBuffer* b = Start3D("short", {0, 0, 520}, 20.0f);
    // The extra reference keeps the buffer readable after it expires; the final count of 1 is this
    // reference, which shows that the manager let go of its own.
    b->AddRef();
    EXPECT_TRUE(Waiting(b));
    // A voice is free from here on, but at 500 beyond its range the buffer must be passed over and
    // wait until its half second is up.
    freeVoices = 1;
    Step(100);
    EXPECT_FALSE(b->hasVoice);
    EXPECT_TRUE(Waiting(b));
    Step(600);
    EXPECT_FALSE(Waiting(b));
    EXPECT_EQ(b->GetRefCount(), 1);
    b->Release();
}

TEST_F(SoundBufferTest, BestWaitingBufferGetsTheFreeVoiceEarliestOnTies) {
    freeVoices = 0;
    FakeBuffer* a = Start2D("p05");
    FakeBuffer* b = Start2D("p09");
    FakeBuffer* c = Start2D("p09");
    freeVoices = 1;
    Step();
    // The waiting list runs newest first: c was queued last, so it stands first.
    EXPECT_TRUE(c->hasVoice);
    EXPECT_FALSE(b->hasVoice);
    EXPECT_FALSE(a->hasVoice);
    // The voice provided before went to c, so the next one has to be supplied by hand.
    freeVoices = 1;
    Step();
    EXPECT_TRUE(b->hasVoice);
    EXPECT_FALSE(a->hasVoice);
}

TEST_F(SoundBufferTest, StealingFollowsTheHysteresis) {
    // Equal priority must not steal, or two playbacks of the same rank could keep taking the voice
    // from each other; 1.3 against 1.0 is enough of a lead.
    struct Case {
        const char* waiting;
        bool steals;
    } cases[] = {{"p10", false}, {"p13", true}};
    for (const Case& c : cases) {
        // Each case starts from empty lists, so that buffers of the pass before do not compete
        // with the new ones.
        SoundBufferManager::Clear();
        freeVoices = 2;
        FakeBuffer* x = Start2D("p10");
        FakeBuffer* y = Start2D("p10");
        ASSERT_TRUE(x->hasVoice && y->hasVoice);
        FakeBuffer* w = Start2D(c.waiting);
        EXPECT_TRUE(Waiting(w));
        Step();
        EXPECT_EQ(w->hasVoice, c.steals) << c.waiting;
        EXPECT_EQ(Active(w), c.steals) << c.waiting;
        if (c.steals) {
            // The earlier of two equal victims (the list head: y) goes to the waiting list.
            EXPECT_TRUE(Waiting(y));
            EXPECT_FALSE(y->hasVoice);
            EXPECT_TRUE(x->hasVoice);
            EXPECT_EQ(w->plays, 2); // restarted at its own start time
        }
    }
}

TEST_F(SoundBufferTest, PositionedWaitingBufferStealsOnlyFromMuchFartherOnes) {
    // The active buffer ranks at -40, -41 and -45 in turn. The waiting one at -36 is better than
    // each of these, yet only -45 lies below the threshold of 1.2 x -36 = -43.2 and loses its
    // voice.
    struct Case {
        float activeDistance;
        bool steals;
    } cases[] = {{40.0f + 20.0f, false}, {41.0f + 20.0f, false}, {45.0f + 20.0f, true}};
    for (const Case& c : cases) {
        SoundBufferManager::Clear();
        freeVoices = 1;
        FakeBuffer* a = Start3D("p10", {0, 0, c.activeDistance}, 20.0f);
        ASSERT_TRUE(a->hasVoice);
        // Waiting at 36 beyond range: P = -36, threshold -43.2.
        FakeBuffer* w = Start3D("p10", {0, 0, 56.0f}, 20.0f);
        Step();
        EXPECT_EQ(w->hasVoice, c.steals) << c.activeDistance;
    }
}

TEST_F(SoundBufferTest, FinishedBufferOfTheSameSoundHandsOverItsVoice) {
    freeVoices = 1;
    FakeBuffer* first = Start2D("short");
    first->AddRef();
    ASSERT_TRUE(first->hasVoice);
    host::os::AdvanceTime(host::os::MillisecondsToTicks(600));
    SoundBufferManager::Update();
    // Built by hand rather than with Start2D, so that the voice is seen to move in SetupBuffer
    // itself, before any Play, and between buffers of the very same Sound object. The test keeps
    // this reference and releases it at the end.
    FakeBuffer* second = new FakeBuffer(first->GetSound(), SOUND_2D);
    SoundBufferManager::SetupBuffer(second);
    EXPECT_TRUE(second->hasVoice);
    EXPECT_FALSE(first->hasVoice);
    EXPECT_TRUE(Active(second));
    EXPECT_EQ(first->GetRefCount(), 1); // the manager let go of it
    first->Release();
    second->Release();
}

TEST_F(SoundBufferTest, FinishedBufferOfAnotherSoundGivesUpItsVoice) {
    freeVoices = 1;
    FakeBuffer* first = Start2D("short");
    host::os::AdvanceTime(host::os::MillisecondsToTicks(600));
    SoundBufferManager::Update();
    // No update runs between starting this buffer and the checks: starting a different sound is
    // enough to get the voice and take the finished buffer off the active list.
    FakeBuffer* other = Start2D("p10");
    EXPECT_TRUE(other->hasVoice);
    EXPECT_FALSE(Active(first));
}

TEST_F(SoundBufferTest, LoopingBufferNeverFinishesNorExpires) {
    freeVoices = 0;
    FakeBuffer* loop = Start2D("short", true);
    // A loop reports -1 instead of a completed part, so time does not age it: after a wait far
    // longer than the sample its priority is still the full 1.0.
    EXPECT_EQ(loop->GetCompleteVal(), -1.0f);
    EXPECT_FALSE(loop->Ready());
    Step(10000);
    EXPECT_TRUE(Waiting(loop));
    EXPECT_FLOAT_EQ(loop->GetPrio(), 1.0f);
    freeVoices = 1;
    Step();
    EXPECT_TRUE(loop->hasVoice);
}

// A stopped buffer has finished, so its controller no longer plays: a loop as much as a sound that
// had far to go.
TEST_F(SoundBufferTest, StoppedBufferHasFinishedLoopingOrNot) {
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "100 s, once");
        FakeBuffer* buffer = Start2D("long", looping);
        SoundController* controller = new SoundController2D(buffer);
        Step();
        EXPECT_FALSE(buffer->Ready());
        EXPECT_TRUE(controller->IsPlaying());
        controller->Stop();
        EXPECT_TRUE(buffer->Ready());
        EXPECT_FALSE(controller->IsPlaying());
        controller->Release();
    }
}

TEST_F(SoundBufferTest, ActiveCountCountsUnfinishedAndWaiting) {
    freeVoices = 1;
    Start2D("short");
    Start2D("p10");
    // The count covers both lists: the short sound has the only voice and the other one waits for
    // it.
    EXPECT_EQ(SoundBufferManager::ActiveCount(), 2);
    // The waiting buffer takes the finished one's voice; the finished one expires a frame later.
    host::os::AdvanceTime(host::os::MillisecondsToTicks(600));
    SoundBufferManager::Update();
    SoundBufferManager::Update();
    EXPECT_EQ(SoundBufferManager::ActiveCount(), 1);
    EXPECT_EQ(SoundBufferManager::CountWaiting(), 0);
}

// The retrace callback is a plain function without arguments, so its count lives outside the
// fixture and each test that uses it sets it to 0 first.
int retraces = 0;
void CountRetrace() {
    ++retraces;
}

TEST_F(SoundBufferTest, ForcedDeletionWaitsAtMost120RetracesAndLeavesControllersSafe) {
    freeVoices = 2;
    FakeBuffer* held = Start2D("p10");
    SoundController* controller = new SoundController2D(held);
    // This second active buffer has no controller; it and the held one account for the two voices
    // counted at the end.
    Start2D("p10");
    freeVoices = 0;
    FakeBuffer* waiting = Start2D("p10");
    SoundBufferManager::AddPendingTransfer(); // never completes
    SoundBufferManager::SetRetraceWait(CountRetrace);
    retraces = 0;
    testing::internal::CaptureStderr();
    SoundBufferManager::ForciblyDeleteAllBuffers();
    const std::string err = testing::internal::GetCapturedStderr();
    SoundBufferManager::SetRetraceWait(nullptr);
    // The pending count belongs to the manager, not to this test; left raised, it would make a
    // later forced deletion wait out its full limit.
    SoundBufferManager::RemovePendingTransfer();
    EXPECT_EQ(retraces, 120);
    EXPECT_NE(err.find("ForciblyDeleteAllBuffers() FAILED!!!!! continuing..."), std::string::npos);
    EXPECT_EQ(SoundBufferManager::GetActiveHead(), nullptr);
    EXPECT_TRUE(Waiting(waiting));
    // Both active buffers gave their voices back and the waiting one received neither, because the
    // deletion empties the active list only.
    EXPECT_EQ(freeVoices, 2);
    // The controller's buffer lives on, stopped and voiceless.
    EXPECT_EQ(controller->GetBuffer(), held);
    EXPECT_TRUE(held->IsStopped());
    EXPECT_FALSE(held->hasVoice);
    // A controller can outlive the deletion, so its calls have to work on a buffer that has no
    // voice.
    controller->Stop();
    controller->SetPitch(1.0f);
    controller->Release();
}

TEST_F(SoundBufferTest, ForcedDeletionReturnsAtOnceWithoutPendingTransfers) {
    SoundBufferManager::SetRetraceWait(CountRetrace);
    retraces = 0;
    Start2D("p10");
    // With no transfer pending there is nothing to wait for, so the callback must not run even
    // once.
    SoundBufferManager::ForciblyDeleteAllBuffers();
    SoundBufferManager::SetRetraceWait(nullptr);
    EXPECT_EQ(retraces, 0);
    EXPECT_EQ(SoundBufferManager::CountActive(), 0);
}

} // namespace
