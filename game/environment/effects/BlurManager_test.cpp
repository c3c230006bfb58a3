// The timed screen blur: which requests win, how its opacity fades and that it runs in real time.
#include "game/environment/effects/BlurManager.h"

#include <gtest/gtest.h>

namespace {

class BlurManagerTest : public ::testing::Test {
protected:
    void SetUp() override { BlurManager::Initialize(); }
    void TearDown() override {
        BlurManager::sTimeScale = nullptr;
        BlurManager::Initialize();
    }
    // Steps of a 30th of a second over `seconds`.
    static void Run(float seconds) {
        for (int i = 0; i < int(seconds * 30.0f + 0.5f); ++i) BlurManager::UpdateTimedBlur(1.0f / 30.0f);
    }
};

} // namespace

TEST_F(BlurManagerTest, AShorterRequestDoesNotCutALongerBlur) {
    BlurManager::TimedBlur(1.0f, 2.0f, 0.8f, 0); // an explosion
    Run(0.5f);
    BlurManager::TimedBlur(0.5f, 0.25f, 0.5f, 0); // a boost: 0.5 s is less than the 2.5 s left
    EXPECT_NEAR(BlurManager::m_blurTime, 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(BlurManager::m_blend, 0.8f);
    BlurManager::TimedBlur(3.0f, 0.25f, 0.5f, 0); // longer: replaces it
    EXPECT_FLOAT_EQ(BlurManager::m_blurTime, 3.25f);
    EXPECT_FLOAT_EQ(BlurManager::m_blend, 0.5f);
}

TEST_F(BlurManagerTest, TheOverlayFadesOverTheLastSeconds) {
    BlurManager::TimedBlur(1.0f, 2.0f, 0.8f, 0);
    struct Step {
        float after; // seconds since the start
        int alpha;   // 255 x opacity, truncated
    } steps[] = {{0.0f, 204}, {0.9f, 204}, {1.5f, 153}, {2.0f, 102}, {2.5f, 51}, {3.1f, 0}};
    float elapsed = 0.0f;
    for (const Step& s : steps) {
        Run(s.after - elapsed);
        elapsed = s.after;
        EXPECT_NEAR(255.0f * BlurManager::Opacity(), float(s.alpha), 1.5f) << s.after;
    }
    EXPECT_EQ(BlurManager::m_state, 0);
}

TEST_F(BlurManagerTest, SlowMotionDoesNotStretchTheBlur) {
    struct Case {
        float scale;
        float gameStep; // the turn's step in game seconds
    } cases[] = {{1.0f, 1.0f / 30.0f}, {0.5f, 0.5f / 30.0f}, {0.25f, 0.25f / 30.0f}};
    for (const Case& c : cases) {
        static float scale;
        scale = c.scale;
        BlurManager::sTimeScale = [] { return scale; };
        BlurManager::Initialize();
        BlurManager::TimedBlur(1.0f, 0.0f, 0.8f, 0);
        int turns = 0;
        while (BlurManager::m_state != 0 && turns < 1000) {
            BlurManager::UpdateTimedBlur(c.gameStep);
            ++turns;
        }
        EXPECT_NEAR(turns, 30, 1) << c.scale; // about 30 turns of a 30th of a real second
    }
}

TEST_F(BlurManagerTest, NothingRunsAfterMissionStart) {
    BlurManager::TimedBlur(1.0f, 2.0f, 0.8f, 0);
    BlurManager::Initialize();
    EXPECT_EQ(BlurManager::Opacity(), 0.0f);
    EXPECT_TRUE(BlurManager::m_enable);
}
