// The whip antenna: its springs against the unit's acceleration, and the streak it draws.
#include "game/environment/Antenna.h"

#include "engine/core/KedoStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

class AntennaTest : public ::testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        antenna = new (false) Antenna(0, 2.0f, nullptr);
        antenna->SetStiffness(60.0f);
    }
    void TearDown() override { antenna->Release(); }
    void Run(float seconds, const KedoVector3& acceleration, const KedoMatrix& frame = KedoMatrix()) {
        for (int i = 0; i < int(seconds * 60.0f); ++i) antenna->Update(1.0f / 60.0f, acceleration, frame);
    }
    Antenna* antenna = nullptr;
};

// A frame facing +x: its right axis is -z.
KedoMatrix FacingX() {
    return KedoMatrix(KedoVector4(0, 0, -1, 0), KedoVector4(0, 1, 0, 0), KedoVector4(1, 0, 0, 0),
                      KedoVector4(0, 0, 0, 1));
}

} // namespace

TEST_F(AntennaTest, StiffnessIsDrawnBetweenFiftyAndSeventy) {
    for (int i = 0; i < 20; ++i) {
        Antenna* a = new (false) Antenna(0, 1.0f, nullptr);
        EXPECT_GE(a->GetStiffness(), 50.0f);
        EXPECT_LT(a->GetStiffness(), 70.0f);
        a->Release();
    }
}

TEST_F(AntennaTest, AccelerationTiltsTheWhipAgainstIt) {
    struct Case {
        const char* what;
        KedoVector3 acceleration;
        KedoMatrix frame;
        int signA, signB;
    } cases[] = {{"forward", {0, 0, 5}, KedoMatrix(), -1, 0},
                 {"braking", {0, 0, -5}, KedoMatrix(), 1, 0},
                 {"to the right", {5, 0, 0}, KedoMatrix(), 0, 1},
                 {"forward, facing +x", {5, 0, 0}, FacingX(), -1, 0},
                 {"to the right, facing +x", {0, 0, -5}, FacingX(), 0, 1},
                 {"upward", {0, 5, 0}, KedoMatrix(), 0, 0}};
    auto sign = [](float v) { return std::fabs(v) < 1e-6f ? 0 : (v > 0 ? 1 : -1); };
    for (const Case& c : cases) {
        antenna->SetTilt(0, 0);
        Antenna fresh(0, 2.0f, nullptr);
        fresh.SetStiffness(60.0f);
        for (int i = 0; i < 120; ++i) fresh.Update(1.0f / 60.0f, c.acceleration, c.frame);
        EXPECT_EQ(sign(fresh.GetTiltA()), c.signA) << c.what;
        EXPECT_EQ(sign(fresh.GetTiltB()), c.signB) << c.what;
        // Held steadily, it comes to rest at 0.1 x the push over the stiffness.
        EXPECT_NEAR(std::fabs(fresh.GetTiltA()) + std::fabs(fresh.GetTiltB()),
                    (c.signA || c.signB) ? 0.1f * 5.0f / 60.0f : 0.0f, 1e-3f)
            << c.what;
    }
}

TEST_F(AntennaTest, ADeflectedWhipSwingsBackThroughZeroAndSettles) {
    antenna->SetTilt(0.5f, -0.3f);
    bool crossedA = false, crossedB = false;
    for (int i = 0; i < 120; ++i) {
        antenna->Update(1.0f / 60.0f, KedoVector3(0, 0, 0), KedoMatrix());
        crossedA |= antenna->GetTiltA() < 0.0f;
        crossedB |= antenna->GetTiltB() > 0.0f;
    }
    EXPECT_TRUE(crossedA);
    EXPECT_TRUE(crossedB);
    Run(8.0f, KedoVector3(0, 0, 0)); // constant velocity: no acceleration
    EXPECT_NEAR(antenna->GetTiltA(), 0.0f, 1e-4f);
    EXPECT_NEAR(antenna->GetTiltB(), 0.0f, 1e-4f);
}

TEST(AntennaStreakTest, EighteenPointsTaperingToThirtyPercent) {
    KedoVector3 points[Antenna::kPoints];
    float widths[Antenna::kPoints];
    KedoMatrix base;
    base.position = KedoVector4(1, 2, 3, 1);
    Antenna::StreakPoints(base, 0.0f, 0.0f, 1.8f, points, widths);
    ASSERT_EQ(Antenna::kPoints, 18);
    // The whip is cut into 18 divisions of 0.1 m, of which the 17 segments drawn take 1.7 m.
    for (int i = 0; i < 18; ++i) {
        EXPECT_NEAR(points[i].x, 1.0f, 1e-5f) << i; // straight up from the base
        EXPECT_NEAR(points[i].y, 2.0f + 0.1f * float(i), 1e-5f) << i;
        EXPECT_NEAR(widths[i], 0.03f * (1.0f - 0.7f * float(i) / 17.0f), 1e-7f) << i;
    }
    EXPECT_NEAR(widths[17], 0.009f, 1e-7f);
    // Bent: each segment turns by 2a / 18 more than the one before, so the last leans by
    // 17 x 2a / 18 (about 1.9 a) and the drawn length stays 17/18 of the whip.
    for (const auto& [a, b] : {std::pair{0.3f, 0.0f}, std::pair{0.0f, -0.3f}}) {
        SCOPED_TRACE(a);
        Antenna::StreakPoints(base, a, b, 1.8f, points, widths);
        float length = 0.0f;
        for (int i = 1; i < 18; ++i) {
            const KedoVector3 d = points[i] - points[i - 1];
            length += std::sqrt(DotProduct(d, d));
        }
        EXPECT_NEAR(length, 1.7f, 1e-3f); // 1.8 if the 17 segments took the whole whip
        const KedoVector3 tip = points[17] - points[16];
        const float lean = std::atan2(std::sqrt(tip.x * tip.x + tip.z * tip.z), tip.y);
        EXPECT_NEAR(lean, 17.0f * 2.0f * 0.3f / 18.0f, 0.01f); // 0.6 with 17 divisions
    }
}
