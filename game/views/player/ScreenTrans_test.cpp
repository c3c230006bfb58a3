#include "game/views/ScreenTrans.h"

#include "game/views/player/ViewsFixture_test.h"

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
    for (int i = 0; i < 3; ++i) {
        ScreenTrans::Update(0.1f);
        EXPECT_FLOAT_EQ(ScreenTrans::mTimer, 1.0f) << i;
        ScreenTrans::Render(camera); // drawn fully covered: the type is still unchosen
        EXPECT_EQ(ScreenTrans::mType, TRANS_RANDOM) << i;
    }
    EXPECT_EQ(ScreenTrans::mTransDelay, 0);
    ScreenTrans::Update(0.1f);
    EXPECT_NEAR(ScreenTrans::mTimer, 0.875f, 1e-6f);
    ScreenTrans::Render(camera); // below 0.98: a wipe of one of the four kinds is chosen
    EXPECT_GE(ScreenTrans::mType, TRANS_FADE);
    EXPECT_LE(ScreenTrans::mType, TRANS_CLOSING);
    for (int i = 0; i < 7; ++i) ScreenTrans::Update(0.1f);
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kClear);
    EXPECT_TRUE(ScreenTrans::IsReady());
}

TEST_F(ScreenTransTest, InstantAndNegativeTimesEndAtTheFirstStep) {
    for (float time : {0.0f, -2.0f}) {
        ScreenTrans::mTransDelay = 0;
        ScreenTrans::TransIn(TRANS_FADE, time);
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

// The ring's source window: s = 4000 x coverage squared texels high and s x w / h wide, plus a
// 64-texel margin, centred on the texture's centre. Values worked out by hand for a 640 x 480 view
// and a 256-texel ring texture.
TEST(ScreenTransRing, SourceWindowAtHalfCoverage) {
    struct Case {
        float coverage;
        float left, top, width, height;
    };
    const Case cases[] = {
        {0.0f, 96.0f, 96.0f, 64.0f, 64.0f},                   // uncovered: the 64-texel centre
        {0.5f, -570.666667f, -404.0f, 1397.333333f, 1064.0f}, // s = 1000, sa = 1333.3
        {1.0f, -2570.666667f, -1904.0f, 5397.333333f, 4064.0f},
    };
    for (const Case& c : cases) {
        float src[4];
        ScreenTrans::RingSource(c.coverage, 640.0f, 480.0f, 256.0f, src);
        EXPECT_NEAR(src[0], c.left, 1e-3f) << c.coverage;
        EXPECT_NEAR(src[1], c.top, 1e-3f) << c.coverage;
        EXPECT_NEAR(src[2], c.width, 1e-3f) << c.coverage;
        EXPECT_NEAR(src[3], c.height, 1e-3f) << c.coverage;
    }
}
