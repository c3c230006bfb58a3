#include "game/views/player/cinematic/ViewCinematic.h"

#include <cmath>

#include "engine/core/KedoRand.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/ScreenTrans.h"
#include "game/views/player/ViewForward.h"
#include "game/views/player/cinematic/CinematicFixture_test.h"

#include <gtest/gtest.h>

using namespace cinematictest;

namespace {

class ViewCinematicTest : public CinematicTest {
protected:
    void SetUp() override {
        CinematicTest::SetUp();
        scene->AddCameraShot(0, KedoVector3(30, 5, 0), 0, KedoVector3(30, 0, 50), 5.0f, 1);
        scene->Run(true);
        ViewManager::Process(); // enters the view
    }
    // One frame: the physics clock advanced by `physics` (0 for none), the frame step `frame`.
    void Frame(float physics, float frame = kStep) {
        gCineractiveUpdateTime = physics;
        KedoTime::fStep = frame;
        ViewManager::Process();
    }
};

TEST_F(ViewCinematicTest, SkipIsRefusedForTwoSecondsAfterEachEnter) {
    EXPECT_TRUE(gFixedDtFlag);
    for (int i = 0; i < 119; ++i) Frame(kStep);
    EXPECT_FALSE(ViewCinematic::IsSkippable());
    Frame(kStep);
    Frame(kStep);
    EXPECT_TRUE(ViewCinematic::IsSkippable());
    ViewCinematic::SetInteruptableFlag(false);
    EXPECT_FALSE(ViewCinematic::IsSkippable());
    ViewCinematic::SetInteruptableFlag(true);
    // Paused under the pause screen and back: the count restarts.
    scene->paused = true;
    SimSetCurrentView(VIEW_STATISTICS);
    ViewManager::Register(VIEW_STATISTICS, "STATISTICS", 5, nullptr, nullptr, nullptr, nullptr, nullptr);
    SimSetCurrentView(VIEW_STATISTICS);
    ViewManager::Process();
    EXPECT_EQ(ViewCinematic::GetCinematic(), scene);
    EXPECT_TRUE(gFixedDtFlag);
    scene->paused = false;
    SimClearCurrentView(VIEW_STATISTICS);
    Frame(kStep);
    EXPECT_FALSE(ViewCinematic::IsSkippable());
    EXPECT_TRUE(scene->IsRunning());
}

TEST_F(ViewCinematicTest, SkipEndsAtOnceOnABlackScreen) {
    for (int i = 0; i < 130; ++i) Frame(kStep);
    ASSERT_TRUE(ViewCinematic::IsSkippable());
    ViewCinematic::SetSkipFlag(true);
    ScreenTrans::mMode = ScreenTrans::kClear;
    Frame(kStep);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered);
    EXPECT_FALSE(scene->IsRunning());
    ViewManager::Process(); // leaves the view
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
    EXPECT_EQ(ViewCinematic::GetCinematic(), nullptr);
    EXPECT_FALSE(gFixedDtFlag);
    EXPECT_EQ(scene->GetRefCount(), 1);
}

// The game's forward view under the scene instead of the fixture's empty one. The view codes keep the
// functions a name was first registered with, so it goes in before the fixture registers its own.
class ViewCinematicHandOverTest : public ViewCinematicTest {
protected:
    void SetUp() override {
        ViewForward::Register();
        ViewCinematicTest::SetUp();
    }
};

// The hand-over after a skip: the screen goes black at once, the scene's view leaves, and the forward
// view under it uncovers the screen over 0.8 s, once three frames have been drawn since.
TEST_F(ViewCinematicHandOverTest, AfterASkipTheForwardViewFadesIn) {
    for (int i = 0; i < 130; ++i) Frame(kStep);
    ASSERT_TRUE(ViewCinematic::IsSkippable());
    ViewCinematic::SetSkipFlag(true);
    Frame(kStep);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered);
    ViewManager::Process(); // leaves the scene's view, enters the forward view
    ASSERT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
    EXPECT_EQ(ViewCinematic::GetCinematic(), nullptr);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kIn);
    EXPECT_EQ(ScreenTrans::mTimer, 1.0f);
    EXPECT_EQ(ScreenTrans::mType, TRANS_RANDOM);

    // Frames as the game runs them: the views draw (the wipe counts drawn frames; the one that
    // entered the forward view was the first), then the simulation moves the wipe.
    const auto frame = [] {
        ViewManager::Process();
        ScreenTrans::Update(kStep);
    };
    frame();
    EXPECT_EQ(ScreenTrans::mTimer, 1.0f); // two frames drawn so far
    int steps = 0;
    while (ScreenTrans::mMode == ScreenTrans::kIn && steps < 1000) {
        frame();
        ++steps;
    }
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kClear);
    // 0.8 s is 48 steps; rounding of the coverage may take one more.
    EXPECT_NEAR(float(steps), 0.8f / kStep, 1.0f);
    frame();
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kClear);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
}

TEST_F(ViewCinematicTest, SkipRequestWhileNotInterruptibleIsDropped) {
    ViewCinematic::SetInteruptableFlag(false);
    ViewCinematic::SetSkipFlag(true);
    Frame(kStep);
    EXPECT_FALSE(ViewCinematic::mSkipFlag);
    EXPECT_TRUE(scene->IsRunning());
    ViewCinematic::SetInteruptableFlag(true);
    Frame(kStep);
    EXPECT_TRUE(scene->IsRunning());
}

TEST(ViewCinematicShake, LongerShakesReplaceShorterOnes) {
    struct Case {
        const char* name;
        float duration, fade, strength;
        float time, fadeTime, strengthAfter;
    };
    // A shake with 3 s left (2 s then a fade of 1 s) at strength 2 runs.
    const Case cases[] = {
        {"shorter: ignored", 1, 1, 5, 3, 1, 2},
        {"as long: ignored", 2, 1, 5, 3, 1, 2},
        {"longer: replaces", 5, 1, 5, 6, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCinematic::Init();
        ViewCinematic::Shake(2, 1, 2);
        ViewCinematic::Shake(c.duration, c.fade, c.strength);
        EXPECT_FLOAT_EQ(ViewCinematic::mShakeTime, c.time);
        EXPECT_FLOAT_EQ(ViewCinematic::mShakeFadeTime, c.fadeTime);
        EXPECT_FLOAT_EQ(ViewCinematic::mShakeStrength, c.strengthAfter);
    }
    ViewCinematic::Init();
}

TEST_F(ViewCinematicTest, FadedShakeFallsLinearlyToNothing) {
    ViewCinematic::Shake(2.0f, 0.0f, 10.0f);
    ViewCinematic::FadeoutShake(0.5f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeTime, 0.5f);
    // Frames without a physics step: the camera stands still but for the shake, whose amplitude is
    // what is left of the fade.
    float last = 1e9f;
    for (int i = 0; i < 5; ++i) {
        camera->SetPosition(KedoVector3(0, 5, 0));
        camera->SetRotation(KedoQuaternion());
        const unsigned int seed = 1234u + unsigned(i);
        KedoSeed(seed);
        Frame(0.0f, 0.1f);
        const float left = ViewCinematic::mShakeTime;
        EXPECT_NEAR(left, 0.5f - 0.1f * float(i + 1), 1e-5f);
        // The largest angle the draws allowed: 0.1 x strength x the fade factor.
        const KedoQuaternion q = camera->GetRotation();
        const float turned = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) * 2.0f;
        const float amplitude = left > 0.0f ? 0.1f * 10.0f * left / 0.5f : 0.0f;
        EXPECT_LE(turned, amplitude * 1.8f + 1e-4f) << i;
        EXPECT_LE(amplitude, last);
        last = amplitude;
    }
    EXPECT_NEAR(ViewCinematic::mShakeTime, 0.0f, 1e-6f);
    Frame(0.0f, 0.1f);
    EXPECT_LE(ViewCinematic::mShakeTime, 0.0f);
}

TEST_F(ViewCinematicTest, FrameWithoutPhysicsStepMovesNothing) {
    Frame(kStep);
    const float elapsed = scene->GetElapsed();
    const KedoVector3 at = camera->GetPosition();
    Frame(0.0f);
    EXPECT_FLOAT_EQ(scene->GetElapsed(), elapsed);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, at.x);
    EXPECT_FLOAT_EQ(camera->GetPosition().z, at.z);
    Frame(kStep);
    EXPECT_GT(scene->GetElapsed(), elapsed);
}

TEST(ViewCinematicBars, EachBarIsAnEighthOfTheViewport) {
    struct Case {
        int top, bottom;
        int topBarBottom, bottomBarTop;
    };
    const Case cases[] = {
        {0, 447, 56, 391},
        {0, 7, 1, 6},
        {100, 339, 130, 309},
        {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        int a = 0, b = 0;
        ViewCinematic::BarRows(c.top, c.bottom, a, b);
        EXPECT_EQ(a, c.topBarBottom) << c.top << ".." << c.bottom;
        EXPECT_EQ(b, c.bottomBarTop) << c.top << ".." << c.bottom;
    }
}

} // namespace
