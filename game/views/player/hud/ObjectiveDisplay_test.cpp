/*
 * Exercises the objective list, the centre message, the subtitle and the world markers of the
 * player's HUD. A test puts content in through static calls, steps time by calling Render with a
 * fixed frame time, and then reads back either the display's own fields or the quads the fixture
 * recorded. All of that state is static and outlives a test, so the fixture loads it in SetUp and
 * undoes it in TearDown. The marker tests build on the same fixture but stop the clock, so that
 * the geometry can be predicted.
 */
#include "game/views/player/hud/ObjectiveDisplay.h"

#include "engine/core/KedoTime.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/IFSPauseStat.h"
#include "game/shell/ShellState.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFText.h"
#include "game/views/FontFile_test.h"
#include "game/views/FontSys.h"
#include "game/views/player/hud/HudFixture_test.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace hudtest;

namespace {

constexpr float kPi = 3.14159265f;
// Passed as the height of the fonts made in SetUp, so the expected positions below follow it if it
// changes.
constexpr float kLine = 12.0f; // the test fonts' line height

class ObjectiveTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Every font the display asks for: "<<NULL>>", the text of any key here, is one line.
        UseFont({"LARGE", "TITLE_B", "DEFAULT"}, fontfile_test::Bytes({{'<', 8, 4, 4},
                                                                       {'>', 8, 4, 4},
                                                                       {'N', 8, 4, 4},
                                                                       {'U', 8, 4, 4},
                                                                       {'L', 8, 4, 4},
                                                                       {'a', 8, 4, 4},
                                                                       {' ', 4}},
                                                                      false, uint8_t(kLine)));
        ObjectiveDisplay::Init();
        ObjectiveDisplay::PreLoad();
        // A quarter of a second is exact in binary, so timers reach their limits on a whole frame
        // without rounding: sixteen steps are exactly 4 s. The alpha steps of 0.5 expected below
        // also rest on this value.
        KedoTime::fStep = 0.25f;
    }
    // Undoes SetUp in reverse, PostRun before Done, and resets the globals that single tests
    // change. They are static, so a value left behind would alter the next test.
    void TearDown() override {
        ObjectiveDisplay::PostRun();
        ObjectiveDisplay::Done();
        ObjectiveDisplay::mSubtitlesEnabled = false;
        gShellSettings.mAttractMode = 0;
        MultiplayerManager::Enable(false);
        KedoTime::fStep = 0.0f;
        HudTest::TearDown();
    }
    static float TextAlpha() { return ObjectiveDisplay::mObjText->GetAlpha(); }
    // Gives the height of an objective's text, or -1 for an id that is not in the list. Expected
    // heights start at 107, so a missing objective fails its comparison instead of matching by
    // chance.
    static float Y(int id) {
        for (auto* o : ObjectiveDisplay::GetObjectives())
            if (o->id == id) return o->text->mY;
        return -1.0f;
    }
};

} // namespace

// Regular and bonus objectives are stacked separately: regular ones start at 107 and bonus ones at
// 313. The bonus objective is added between two regular ones to show that it takes no line from
// them.
TEST_F(ObjectiveTest, RemovingAnObjectiveMovesTheOthersUp) {
    const int a = ObjectiveDisplay::AddObjective("first", false);
    const int b = ObjectiveDisplay::AddObjective("second", false);
    const int bonus = ObjectiveDisplay::AddObjective("extra", true);
    const int c = ObjectiveDisplay::AddObjective("third", false);
    EXPECT_FLOAT_EQ(Y(a), 107.0f);
    EXPECT_FLOAT_EQ(Y(b), 107.0f + kLine);
    EXPECT_FLOAT_EQ(Y(c), 107.0f + 2 * kLine);
    EXPECT_FLOAT_EQ(Y(bonus), 313.0f);
    // An objective puts two children in the pause screen's group, its text and its bullet: four
    // objectives make 8, and 6 remain once one is removed.
    EXPECT_EQ(IFSPauseStat::GetObjectiveGroup()->GetChildren().size(), 8u);

    EXPECT_TRUE(ObjectiveDisplay::RemoveObjective(a));
    EXPECT_FLOAT_EQ(Y(b), 107.0f);
    EXPECT_FLOAT_EQ(Y(c), 107.0f + kLine);
    EXPECT_FLOAT_EQ(Y(bonus), 313.0f);
    // The bullet must move together with its text, always 9 below the text's top.
    for (auto* o : ObjectiveDisplay::GetObjectives()) EXPECT_FLOAT_EQ(o->bullet->mY, o->text->mY + 9.0f);
    EXPECT_EQ(IFSPauseStat::GetObjectiveGroup()->GetChildren().size(), 6u);
    const int d = ObjectiveDisplay::AddObjective("fourth", false);
    // Three regular objectives are in the list again, so the new one takes the third line: 107 + 2
    // * 12 = 131.
    EXPECT_FLOAT_EQ(Y(d), 107.0f + 2 * kLine);

    // Ids that no objective has change nothing.
    for (int id : {a, 0, -1, 12345}) {
        // The id of the removed objective is among those tried. That it still finds nothing after
        // another objective was added shows that ids are not handed out again.
        EXPECT_FALSE(ObjectiveDisplay::RemoveObjective(id)) << id;
        EXPECT_FALSE(ObjectiveDisplay::ObjectiveComplete(id)) << id;
        EXPECT_FALSE(ObjectiveDisplay::ObjectiveFailed(id)) << id;
    }
    EXPECT_EQ(ObjectiveDisplay::GetObjectives().size(), 4u);
}

// The layout neither wraps nor clamps: the fortieth objective lands at 107 + 39 * 12 = 575, beyond
// the screen height of 480.
TEST_F(ObjectiveTest, ObjectivesPastTheScreensBottomArePlacedBelowIt) {
    int last = 0;
    for (int i = 0; i < 40; ++i) last = ObjectiveDisplay::AddObjective("many", false);
    EXPECT_FLOAT_EQ(Y(last), 107.0f + 39 * kLine);
    EXPECT_GT(Y(last), 480.0f);
}

TEST_F(ObjectiveTest, StatesColoursAndBonusBits) {
    const int a = ObjectiveDisplay::AddObjective("a", true);
    const int regular = ObjectiveDisplay::AddObjective("r", false);
    const int b = ObjectiveDisplay::AddObjective("b", true);
    const int done = ObjectiveDisplay::AddObjective("d", false);
    ObjectiveDisplay::AddObjective("c", true);
    EXPECT_TRUE(ObjectiveDisplay::ObjectiveComplete(b));
    EXPECT_TRUE(ObjectiveDisplay::ObjectiveComplete(done));
    // The status has one bit for each bonus objective, in the order they were added and without
    // counting regular ones. Here a, b and c are bits 0, 1 and 2, and with b alone complete the
    // value is 2. Had the regular objective between a and b counted, it would be 4.
    EXPECT_EQ(ObjectiveDisplay::GetBonusObjectivesStatus(), 2);
    ObjectiveDisplay::FailAllRegularObjectives();
    for (auto* o : ObjectiveDisplay::GetObjectives()) {
        SCOPED_TRACE(o->id);
        // Failing all regular objectives passes over the one already completed and leaves the
        // bonus ones alone, so a single objective may be marked as failed.
        EXPECT_EQ(o->failed, o->id == regular);
        const KedoColorValue c = o->text->GetColor();
        const KedoColorValue bullet = o->bullet->GetColor();
        EXPECT_FLOAT_EQ(c.r, bullet.r);
        EXPECT_FLOAT_EQ(c.g, bullet.g);
        // The colours are told apart by one channel each: a failed objective has its green lowered
        // to 0.4, a completed one its red, and an open one keeps full red.
        if (o->id == regular) {
            EXPECT_FLOAT_EQ(c.g, 0.4f);
        }
        if (o->id == b || o->id == done) {
            EXPECT_FLOAT_EQ(c.r, 0.4f);
        }
        if (o->id == a) {
            EXPECT_FLOAT_EQ(c.r, 1.0f);
        }
    }
}

TEST_F(ObjectiveTest, IdsKeepCountingAcrossMissionsAndNamesGrowToThreeDigits) {
    {
        // Starting at 99 makes the second objective the first with a three-digit id, which the
        // names built from the id must hold in full.
        ObjectiveDisplay::ObjectiveText::sNextObjectiveTextId = 99;
        const int first = ObjectiveDisplay::AddObjective("x", false);
        EXPECT_EQ(first, 99);
        // Stands for the change of mission. It empties the list, so the front element below is the
        // new objective, but the id counter must carry on from 99 to 100 instead of restarting.
        ObjectiveDisplay::PostRun();
        ObjectiveDisplay::PreLoad();
        const int next = ObjectiveDisplay::AddObjective("y", false);
        EXPECT_EQ(next, 100);
        const auto* o = ObjectiveDisplay::GetObjectives().front();
        EXPECT_STREQ(o->text->GetName(), "OBJTEXT100");
        EXPECT_STREQ(o->bullet->GetName(), "BULLET100");
        EXPECT_FLOAT_EQ(Y(next), 107.0f); // the layout starts again
    }
}

TEST_F(ObjectiveTest, CentreMessageFadesInHoldsAndFadesOut) {
    // The hook runs once per player view, and the message's timer and fades with it: in a
    // two-player frame a 4 s message starts fading after 2 s.
    struct Case {
        int views;      // render hook calls per frame
        float loopTime; // -1: no loop
        int fadeFrame;  // frames of 0.25 s after which the fade-out starts; 0: none
    } cases[] = {
        {1, -1.0f, 16},
        {2, -1.0f, 8},
        {1, 10.0f, 0},
    };
    // The cases run one after another on the same static text. The renders that close each case
    // bring its alpha to 0, which is where the expected values of the next one start.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.views << " views, loop " << c.loopTime);
        ObjectiveDisplay::DisplayText("message", 4.0f, c.loopTime, false);
        // 24 frames are 6 s, longer than the 4 s message yet shorter than the 10 s loop time, so
        // the looping case must stay at full alpha to the end.
        for (int frame = 1; frame <= 24; ++frame) {
            for (int v = 0; v < c.views; ++v) {
                // Names the view being rendered, as the game does before each hook call. It is
                // global, hence the reset to 0 after the loop.
                gCurrentActiveObject = v;
                ObjectiveDisplay::Render(camera);
            }
            // Everything is counted in calls, not frames. With one view the fade starts after 16
            // calls in frame 16, with two views after the same 16 calls in frame 8.
            const int calls = frame * c.views, fadeCalls = c.fadeFrame * c.views;
            // A call changes alpha by 0.5: call 1 gives 0.5 and call 2 gives 1. Once fading, call
            // 17 gives 0.5 and call 18 gives 0. With two views call 17 falls in the middle of
            // frame 9, so the check after that frame already sees 0.
            float expected = std::min(0.5f * float(calls), 1.0f);
            if (c.fadeFrame && calls > fadeCalls)
                expected = std::max(1.0f - 0.5f * float(calls - fadeCalls), 0.0f);
            ASSERT_FLOAT_EQ(TextAlpha(), expected) << frame;
        }
        gCurrentActiveObject = 0;
        // A looping message stays until it is taken down, then fades on the next update.
        ObjectiveDisplay::RemoveText();
        ObjectiveDisplay::Render(camera);
        ObjectiveDisplay::Render(camera);
        ObjectiveDisplay::Render(camera);
        EXPECT_FLOAT_EQ(TextAlpha(), 0.0f);
    }
}

// Rendering once stops the fade-in halfway, where a backdrop that grows with alpha can be told
// from one of fixed height.
TEST_F(ObjectiveTest, TheBackdropGrowsWithTheMessage) {
    ObjectiveDisplay::DisplayText("message", 4.0f, -1.0f, false);
    ObjectiveDisplay::Render(camera); // alpha 0.5
    const std::vector<RecordedQuad> quads = Drawn();
    ASSERT_FALSE(quads.empty());
    // The first quad recorded is the first one drawn, so the backdrop lies behind the letters.
    const Box backdrop = BoxOf(quads[0]);
    const IFText* text = ObjectiveDisplay::mObjText;
    EXPECT_FLOAT_EQ(backdrop.x, 320.0f - 192.0f);
    EXPECT_FLOAT_EQ(backdrop.w, 384.0f);
    // At alpha 0.5 the backdrop has half the text's height but its full width of 384, from 128 to
    // 512, and it stays centred on the text while it grows.
    EXPECT_FLOAT_EQ(backdrop.h, 0.5f * text->mH);
    EXPECT_FLOAT_EQ(backdrop.y + 0.5f * backdrop.h, text->mY + 0.5f * text->mH);
    EXPECT_EQ(quads[0][0].colour.a, 64);
}

TEST_F(ObjectiveTest, SubtitlesRunTheirTimersWhenOffAndSitAboveTheBottom) {
    // Words of 200 pixels: one to a line of the subtitle's 320 / 1.15 pixels.
    const std::u16string word(25, u'a');
    // Two words and the space between them take 200 + 4 + 200 = 404 pixels, more than the roughly
    // 278 available, so each word must wrap to a line of its own.
    PutText("three", word + u" " + word + u" " + word);
    struct Case {
        const char* key;
        int lines;
    } cases[] = {{"line", 1}, {"three", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The subtitle is placed from the bottom up, so its top depends on the line count. Lines
        // are 12 * 1.15 = 13.8 high: one line starts at 464 - 13.8 = 450.2, three lines at 464 -
        // 41.4 = 422.6.
        ObjectiveDisplay::DisplayText(c.key, 3.0f, -1.0f, true);
        const IFText* sub = ObjectiveDisplay::mSubText;
        ASSERT_EQ(sub->GetLineCount(), c.lines);
        // The last line's bottom 16 pixels above the screen's.
        EXPECT_FLOAT_EQ(sub->mY + float(c.lines) * kLine * 1.15f, 480.0f - 16.0f);
    }
    ObjectiveDisplay::DisplayText("line", 3.0f, -1.0f, true);
    for (int frame = 0; frame < 4; ++frame) ObjectiveDisplay::Render(camera);
    // Four frames of 0.25 s take the timer from 3 to 2 although nothing is shown.
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextTimer, 2.0f);
    EXPECT_TRUE(Drawn().empty()); // subtitles off: nothing drawn
    // Eight more frames make 3 s in all, exactly the subtitle's time. Unlike the centre message,
    // it has no fade-out to wait for.
    for (int frame = 0; frame < 8; ++frame) ObjectiveDisplay::Render(camera);
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubText->GetAlpha(), 0.0f); // gone at once
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mSubTextLoopTime, -1.0f);
}

// Attract mode stops the clocks as well as the drawing. The message and the marker are still
// accepted, but after a render both timers hold the values they were given.
TEST_F(ObjectiveTest, AttractModeRunsNothing) {
    gShellSettings.mAttractMode = 1;
    ObjectiveDisplay::mNewObjectiveSoundTimer = 1.0f;
    ObjectiveDisplay::DisplayText("message", 4.0f, -1.0f, false);
    ObjectiveDisplay::Objectify(KedoVector3{0, 0, 100}, "", 0, true, true, 0, -2);
    ObjectiveDisplay::Render(camera);
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mNewObjectiveSoundTimer, 1.0f);
    EXPECT_FLOAT_EQ(ObjectiveDisplay::mTextTimer, 4.0f);
    EXPECT_TRUE(Drawn().empty());
}

// A bank whose samples count their plays.
class CountingSample : public soundtest::FakeSample {
public:
    using FakeSample::FakeSample;
    // Counts the call in place of playing, whatever the volume or other arguments are.
    void Play2D(Sound*, float, float, float) override { ++plays; }
    // Shared by all samples, so a test can read it without finding the sample the display holds.
    // Each case has to set it back to 0.
    static inline int plays = 0;
};
class CountingEngine : public soundtest::TestEngine {
public:
    // Tries the engine's own lookup first and makes a counting sample when that finds nothing, so
    // a sample the engine cannot supply still yields something whose plays can be counted.
    Sample* CreateSample(const char* name, bool flag) override {
        if (Sample* s = SoundEngine::CreateSample(name, flag)) return s;
        Sample* s = new CountingSample(StripName(name), 1.0f);
        if (CacheSample(s)) s->AddRef();
        return s;
    }
};

TEST_F(ObjectiveTest, NewRegularObjectivesSoundOnceASecondAndBonusOnesNever) {
    auto* engine = new CountingEngine;
    SoundEngine::sInstance = engine;
    SoundBufferManager::Create();
    engine->Finalize();
    // The fixture's PreLoad ran before this engine was installed, so it has to run again for the
    // display to get its sound from here.
    ObjectiveDisplay::PreLoad(); // takes the sound
    ASSERT_NE(ObjectiveDisplay::mNewObjectiveSound, nullptr);
    // 'r' a regular objective, 'b' a bonus one, '.' a frame of 0.25 s.
    struct Case {
        const char* steps;
        int plays;
    } cases[] = {
        {"rr", 1}, {"r..r", 1}, {"r....r", 2}, {"bb", 0}, {"b.r", 1}, {"rb....b", 1},
    };
    // A regular objective plays the sound and silences later ones for 1 s. In "r..r" 0.5 s have
    // passed and the second stays silent, in "r....r" a full second has passed and it plays. Bonus
    // objectives neither play nor start the wait: in "b.r" the regular one is still heard.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // The timer is static, so what the previous case left on it would silence the first
        // objective of this one.
        ObjectiveDisplay::mNewObjectiveSoundTimer = 0.0f;
        CountingSample::plays = 0;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == '.')
                ObjectiveDisplay::Render(camera);
            else
                ObjectiveDisplay::AddObjective("objective", *step == 'b');
        }
        EXPECT_EQ(CountingSample::plays, c.plays);
    }
    // The display must let go of its sound before the engine behind it stops. TearDown calls
    // PostRun once more, so a repeated call has to be harmless.
    ObjectiveDisplay::PostRun();
    soundtest::StopTestEngine();
}

// ---- markers ----------------------------------------------------------------------------------

class MarkerTest : public ObjectiveTest {
protected:
    void SetUp() override {
        ObjectiveTest::SetUp();
        // With no time passing, rendering cannot move the corners or turn the arrow between two
        // checks. Tests that need movement set a step of their own.
        KedoTime::fStep = 0.0f;
        ObjectiveDisplay::mUpdateTime = 0.0f; // the first corner of each pair straight below
        for (float& a : ObjectiveDisplay::arrowAngle) a = 0.0f;
    }
    // Averages the four vertices, which gives the middle of a quad however it is rotated. The
    // tests can therefore check where a picture sits without knowing its angle.
    static KedoVector3 Centre(const RecordedQuad& q) {
        KedoVector3 c(0, 0, 0);
        for (const RecordedVertex& v : q) c = c + KedoVector3(v.x, v.y, 0) * 0.25f;
        return c;
    }
};

// The two radii are the extremes. A marker without size keeps its corners 15 from the centre, and
// a radius of 5000 at a distance of 500, which puts the camera inside the marker, still holds them
// at 80.
TEST_F(MarkerTest, CornersCircleTheMarkerOnAnEllipseOfItsApparentSize) {
    struct Case {
        float radius;
        float ry; // the corners' vertical radius
    } cases[] = {
        {0.0f, 15.0f},
        {5000.0f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        recorder.draws.clear();
        ObjectiveDisplay::Objectify(KedoVector3{0, 0, 500}, "", 0, false, true, c.radius, -2);
        ObjectiveDisplay::Render(camera);
        const std::vector<RecordedQuad> quads = Drawn();
        // A marker on screen is drawn as six quads. One at the screen's edge is a single quad,
        // which is how the tests below tell the two apart.
        ASSERT_EQ(quads.size(), 6u);
        const KedoVector3 first = Centre(quads[0]);
        EXPECT_NEAR(first.x, camera->GetCentreX(), 1e-3f);
        // Screen heights grow downwards, so a corner straight below the centre has the larger y.
        EXPECT_NEAR(first.y, camera->GetCentreY() + c.ry, 1e-3f);
        EXPECT_EQ(quads[0][0].colour.a, 100);
        // A marker made without an object is found again by its position. If it stayed, the next
        // case would draw two markers.
        ObjectiveDisplay::RemoveObjecify(KedoVector3{0, 0, 500});
    }
}

TEST_F(MarkerTest, MinimumDistanceHidesTheMarkerUntilTheCameraIsFarEnough) {
    // The two distances lie either side of the minimum of 1000: at 990 nothing is drawn, at 1020
    // all six quads are.
    for (float z : {990.0f, 1020.0f}) {
        SCOPED_TRACE(z);
        recorder.draws.clear();
        ObjectiveDisplay::Objectify(KedoVector3{0, 0, z}, "", 1000.0f, false, true, 0.0f, -2);
        ObjectiveDisplay::Render(camera);
        const std::vector<RecordedQuad> quads = Drawn();
        EXPECT_EQ(quads.size(), z > 1000.0f ? 6u : 0u);
        if (!quads.empty()) {
            EXPECT_EQ(quads[0][0].colour.a, 100); // whatever the fade
        }
        ObjectiveDisplay::RemoveObjecify(KedoVector3{0, 0, z});
    }
}

TEST_F(MarkerTest, OffScreenMarkersCountForAnEdge) {
    struct Case {
        int viewportLeft;
        KedoVector3 position;
        bool right;
    } cases[] = {
        {0, {5, 0, -50}, true},     // behind: no division by depth, right of the left edge
        {0, {-500, 0, 10}, false},  // far left
        {320, {-30, 0, 10}, false}, // left of a split viewport's left edge, on screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewportLeft << " " << c.position.x);
        camera->SetViewport(c.viewportLeft, 0, 639, 479);
        recorder.draws.clear();
        ObjectiveDisplay::Objectify(c.position, "", 0, false, true, 0.0f, -2);
        ObjectiveDisplay::Render(camera);
        const std::vector<RecordedQuad> quads = Drawn();
        ASSERT_EQ(quads.size(), 1u);
        const float x = Centre(quads[0]).x;
        // The arrow's centre keeps 45 pixels from the edge of the viewport, not of the screen: 594
        // on the right, 45 on the left, and 320 + 45 = 365 on the left of the split view.
        EXPECT_NEAR(x, c.right ? 639.0f - 45.0f : float(c.viewportLeft) + 45.0f, 1e-3f);
        ObjectiveDisplay::RemoveObjecify(c.position);
    }
    camera->SetViewport(0, 0, 639, 479);
}

TEST_F(MarkerTest, WithoutTheirPicturesAndTheArrowMeshMarkersDrawNothingButStayCounted) {
    // Drops the pictures the fixture has already loaded. The second PreLoad then has to look them
    // up without a video device and gets null for each.
    ObjectiveDisplay::PostRun();
    KedoCamera::SetVideo(nullptr); // no surface for any name
    ObjectiveDisplay::PreLoad();
    for (KedoSurface* s : {ObjectiveDisplay::sCorner[0], ObjectiveDisplay::sCorner[1],
                           ObjectiveDisplay::sArrow[0], ObjectiveDisplay::sArrow[1]})
        EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ObjectiveDisplay::mArrowMesh, nullptr);
    // One marker ahead, one behind (an edge arrow), the first with the pointer arrow.
    ObjectiveDisplay::Objectify(KedoVector3{100, 0, 500}, "", 0, true, true, 0, -2);
    ObjectiveDisplay::Objectify(KedoVector3{0, 0, -500}, "", 0, false, true, 0, -2);
    // The fixture's step is 0, with which the arrow could not turn. The first marker also stands
    // off the axis, because straight ahead its angle would be 0 and turning would not show.
    KedoTime::fStep = 0.5f;
    ObjectiveDisplay::Render(camera);
    EXPECT_TRUE(recorder.draws.empty());
    EXPECT_EQ(ObjectiveDisplay::GetMarkers().size(), 2u);
    EXPECT_NE(ObjectiveDisplay::arrowAngle[0], 0.0f); // the arrow still turns, for when it shows
}

// The choice goes by order and by the arrow flag alone. The first marker has no arrow and is
// passed over; the second is nearer than its minimum distance and is not drawn, yet the arrow
// points to it.
TEST_F(MarkerTest, ThePointerArrowFollowsTheFirstMarkerWithAnArrowAndTurnsTheShortWay) {
    ObjectiveDisplay::Objectify(KedoVector3{0, 0, 100}, "", 0, false, true, 0, -2);
    ObjectiveDisplay::Objectify(KedoVector3{100, 0, 0}, "", 5000.0f, true, true, 0, -2); // hidden by distance
    ObjectiveDisplay::Objectify(KedoVector3{-100, 0, 0}, "", 0, true, true, 0, -2);
    KedoTime::fStep = 0.1f;
    ObjectiveDisplay::RenderArrow(camera);
    // In 0.1 s the arrow covers 0.3 of the angle still to go: from 0 towards pi/2 (1.571) that is
    // 0.471.
    EXPECT_NEAR(ObjectiveDisplay::arrowAngle[0], 0.3f * kPi / 2, 1e-5f);
    ObjectiveDisplay::RemoveObjecify(KedoVector3{100, 0, 0});
    ObjectiveDisplay::RenderArrow(camera); // on to the next: towards -pi/2
    // The turn goes on from where the arrow stands: 0.471 + 0.3 * (-1.571 - 0.471) = -0.141.
    EXPECT_NEAR(ObjectiveDisplay::arrowAngle[0], 0.3f * kPi / 2 + 0.3f * (-kPi / 2 - 0.3f * kPi / 2), 1e-5f);
    // Across the seam: from 3.0 towards atan2(-100, -1) near -pi, the short way up.
    ObjectiveDisplay::RemoveObjecify(KedoVector3{-100, 0, 0});
    ObjectiveDisplay::Objectify(KedoVector3{-0.1f, 0, -100}, "", 0, true, true, 0, -2);
    ObjectiveDisplay::arrowAngle[0] = 3.0f;
    ObjectiveDisplay::RenderArrow(camera);
    // The plain difference from 3.0 to about -3.141 is -6.14, which would turn the arrow down
    // through 0. Taken round the circle it is only +0.14, so the angle has to rise.
    EXPECT_GT(ObjectiveDisplay::arrowAngle[0], 3.0f);
    // The render colour is static and shared with whatever is drawn next, so drawing the arrow
    // must leave it opaque.
    EXPECT_FLOAT_EQ(KedoCamera::mRenderColor.a, 1.0f);
}

TEST_F(MarkerTest, AMarkerOnADeadObjectIsDroppedAfterTheRadarSawItOnceMore) {
    GameObject* unit = Team(2, {0, 0, 100});
    ObjectiveDisplay::Objectify(unit, "", 0, true, true, -2);
    int seen = 0;
    // Static because the callback is a lambda without captures, which can write to a static
    // variable but not to a local one.
    static KedoVector3 last;
    ObjectiveDisplay::EnumObjectify([](KedoObject*, const KedoVector3& p, float) { last = p; });
    viewstest::ExpectVector(last, {0, 0, 100});
    unit->Kill();
    ObjectiveDisplay::EnumObjectify([](KedoObject*, const KedoVector3&, float) {});
    EXPECT_EQ(ObjectiveDisplay::GetMarkers().size(), 1u); // still there for the radar
    // Rendering is what drops the marker. Listing the markers, as the radar does, leaves it in
    // place even with its object dead, and removing it afterwards finds nothing.
    ObjectiveDisplay::Render(camera);
    EXPECT_TRUE(ObjectiveDisplay::GetMarkers().empty());
    EXPECT_FALSE(ObjectiveDisplay::RemoveObjecify(unit));
    (void)seen;

    // A marker made on an object already dead reports position and radius 0 until then.
    GameObject* dead = Team(2, {7, 7, 7});
    dead->Kill();
    ObjectiveDisplay::Objectify(dead, "", 0, false, true, -2);
    // The object stood at (7, 7, 7), so zeros show that nothing was read from it once it was dead.
    viewstest::ExpectVector(ObjectiveDisplay::GetMarkers().front()->position, {0, 0, 0});
    EXPECT_FLOAT_EQ(ObjectiveDisplay::GetMarkers().front()->radius, 0.0f);
}

TEST_F(MarkerTest, TeamsHideMarkersFromTheirOwnPlayers) {
    MultiplayerManager::Enable(true);
    MultiplayerManager::players[0].team = 2;
    struct Case {
        int markerTeam;
        bool shown;
    } cases[] = {{2, false}, {1, true}, {0, false}, {-1, false}, {-2, true}};
    // Seen by a player of team 2: a marker of the player's own team is hidden and that of another
    // team shows. Teams 0 and -1 hide it too, while -2 means no team and shows it to everyone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerTeam);
        recorder.draws.clear();
        ObjectiveDisplay::Objectify(KedoVector3{0, 0, 500}, "", 0, false, true, 0, c.markerTeam);
        ObjectiveDisplay::Render(camera);
        EXPECT_EQ(Drawn().size(), c.shown ? 6u : 0u);
        ObjectiveDisplay::RemoveObjecify(KedoVector3{0, 0, 500});
    }
    // A marker made without a team stays visible to all whatever team it is given later.
    ObjectiveDisplay::Objectify(KedoVector3{0, 0, 500}, "", 0, false, true, 0, -2);
    // The marker is looked up by its position, and 1 unit off finds none. True means the marker
    // was found, not that it will now be hidden.
    EXPECT_TRUE(ObjectiveDisplay::SetTeam(KedoVector3{0, 0, 500}, 2));
    EXPECT_FALSE(ObjectiveDisplay::SetTeam(KedoVector3{1, 0, 500}, 2));
    recorder.draws.clear();
    ObjectiveDisplay::Render(camera);
    EXPECT_EQ(Drawn().size(), 6u);
    // TearDown switches multiplayer off but does not touch the player's team, so it is set back
    // here.
    MultiplayerManager::players[0].team = 1;
}

TEST_F(MarkerTest, EnemyObjectsGetRedCornersAndPlayersWithoutAnObjectSeeEverything) {
    GameObject* enemy = Team(2, {0, 0, 100});
    ObjectiveDisplay::Objectify(enemy, "", 0, false, true, 5);
    // No player object for player 0: shown, not an enemy.
    ObjectiveDisplay::Render(camera);
    // The recorded draws are read directly because the picture used matters here, not the
    // geometry.
    ASSERT_EQ(recorder.draws.size(), 6u);
    EXPECT_EQ(recorder.draws[0].surface, ObjectiveDisplay::sCorner[0]);
    GameObject* player = Team(1, {0, 0, 0}, 0);
    gameSimWorld->SetPlayer(player, 0);
    recorder.draws.clear();
    ObjectiveDisplay::Render(camera);
    ASSERT_EQ(recorder.draws.size(), 6u);
    // With a player object on team 1 the same marker, on an object of team 2, switches to the
    // second corner picture.
    EXPECT_EQ(recorder.draws[0].surface, ObjectiveDisplay::sCorner[1]);
    // The world would otherwise go on naming this test's object as player 0.
    gameSimWorld->SetPlayer(nullptr, 0);
}
