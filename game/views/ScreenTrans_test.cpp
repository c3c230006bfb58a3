/*
 * Drives the screen transition by hand and checks its static state after each step. Time moves
 * only through Update, while the delay after a load is counted down by Render, so a test either
 * draws the frames it needs or zeroes the delay itself. The fixture starts each of its tests
 * covered and leaves the mode clear, because the state outlives the test. The ring window is
 * checked on plain numbers, without the fixture.
 */
#include "game/views/ScreenTrans.h"

#include "game/views/ViewsFixture_test.h"

#include <gtest/gtest.h>

using namespace viewstest;

namespace {

class ScreenTransTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ScreenTrans::Init(); // as at a mission load: covered, no delay
    }
    void TearDown() override {
        ScreenTrans::Done();
        ScreenTrans::mMode = ScreenTrans::kClear;
        ViewsTest::TearDown();
    }
};

} // namespace

TEST_F(ScreenTransTest, OutWithoutTimeCoversAtOnce) {
    ScreenTrans::mMode = ScreenTrans::kClear;
    // A value in mid-run, so that the check below can tell an untouched timer from one restarted
    // at 1 or run down to 0.
    ScreenTrans::mTimer = 0.2f;
    ScreenTrans::TransOut(TRANS_RING, 0.0f);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered);
    EXPECT_FLOAT_EQ(ScreenTrans::mTimer, 0.2f); // type and timer unchanged
    EXPECT_TRUE(ScreenTrans::IsReady());
    EXPECT_FALSE(ScreenTrans::IsIn());
}

TEST_F(ScreenTransTest, InAfterALoadWaitsThreeRendersThenUncovers) {
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered);
    ScreenTrans::TransIn(TRANS_RANDOM, 0.8f);
    EXPECT_TRUE(ScreenTrans::IsIn());
    EXPECT_FALSE(ScreenTrans::IsReady());
    // While the delay lasts, Update leaves the timer at 1 however much time it is given.
    for (int i = 0; i < 3; ++i) {
        ScreenTrans::Update(0.1f);
        EXPECT_FLOAT_EQ(ScreenTrans::mTimer, 1.0f) << i;
        ScreenTrans::Render(camera); // drawn fully covered: the type is still unchosen
        EXPECT_EQ(ScreenTrans::mType, TRANS_RANDOM) << i;
    }
    EXPECT_EQ(ScreenTrans::mTransDelay, 0);
    ScreenTrans::Update(0.1f);
    // One step of 0.1 s out of 0.8 s takes off 0.125.
    EXPECT_NEAR(ScreenTrans::mTimer, 0.875f, 1e-6f);
    ScreenTrans::Render(camera); // below 0.98: a wipe of one of the four kinds is chosen
    EXPECT_GE(ScreenTrans::mType, TRANS_FADE);
    EXPECT_LE(ScreenTrans::mType, TRANS_CLOSING);
    // Seven more steps of 0.125 use up the remaining 0.875.
    for (int i = 0; i < 7; ++i) ScreenTrans::Update(0.1f);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kClear);
    EXPECT_TRUE(ScreenTrans::IsReady());
}

TEST_F(ScreenTransTest, InstantAndNegativeTimesEndAtTheFirstStep) {
    for (float time : {0.0f, -2.0f}) {
        ScreenTrans::mTransDelay = 0;
        ScreenTrans::TransIn(TRANS_FADE, time);
        // Nothing is drawn here to count a delay down, so it is zeroed by hand; otherwise Update
        // would hold the timer.
        ScreenTrans::mTransDelay = 0;
        ScreenTrans::Update(0.0f); // no step: nothing moves
        EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kIn) << time;
        ScreenTrans::Update(0.01f);
        EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kClear) << time;

        ScreenTrans::TransOut(TRANS_FADE, time);
        EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered) << time;
    }
}

TEST_F(ScreenTransTest, OutCoversOverItsTime) {
    ScreenTrans::TransOut(TRANS_SIDEWAYS, 0.5f);
    ScreenTrans::mTransDelay = 0;
    EXPECT_FALSE(ScreenTrans::IsReady());
    ScreenTrans::Update(0.25f);
    EXPECT_NEAR(ScreenTrans::mTimer, 0.5f, 1e-6f);
    ScreenTrans::Update(0.25f);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kCovered);
}

TEST(ScreenTransRing, SourceWindowAtHalfCoverage) {
    float src[4];
    ScreenTrans::RingSource(0.5f, 640.0f, 480.0f, 256.0f, src);
    // The side s is 1000 and sa about 1333.33, which gives a window starting near (-570.67, -404)
    // and measuring about 1397.33 by 1064.
    const float s = 1000.0f, sa = s * 640.0f / 480.0f;
    EXPECT_FLOAT_EQ(src[0], 128.0f - 0.5f * sa - 32.0f);
    EXPECT_FLOAT_EQ(src[1], 128.0f - 0.5f * s - 32.0f);
    EXPECT_FLOAT_EQ(src[2], 64.0f + sa);
    EXPECT_FLOAT_EQ(src[3], 1064.0f);
}
