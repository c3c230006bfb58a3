// The heat haze: the bump map's scroll and the curtain's geometry.
#include "game/environment/effects/HeatHazeManager.h"

#include "engine/core/KedoMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(HeatHazeManagerTest, TheBumpMapOffsetWrapsAfterTenSeconds) {
    HeatHazeManager::Initialize();
    // 300 steps of 1/30 at 0.1 a second add up to one full turn of the offset.
    for (int i = 0; i < 300; ++i) HeatHazeManager::Update(1.0f / 30.0f);
    const float* t = HeatHazeManager::GetTexcoord();
    EXPECT_NEAR(std::fmod(t[0] + 1.0f, 1.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(t[1] - t[0], 0.5f, 1e-5f);
    EXPECT_NEAR(t[2] - t[0], 1.0f, 1e-5f);
    HeatHazeManager::Update(2.5f); // a quarter of the map further on
    // The offset is about -0.25 here; adding 1 brings it to 0.75.
    EXPECT_NEAR(std::fmod(HeatHazeManager::GetTexcoord()[0] + 1.0f, 1.0f), 0.75f, 1e-3f);
}

TEST(HeatHazeManagerTest, TheCurtainSpansTheViewAtItsDistance) {
    // Sets the distance to 600 and the scroll back to 0; the state is static, so another test may
    // have moved it.
    HeatHazeManager::Initialize();
    KedoMatrix eye; // looking along +z from (10, 50, 20)
    eye.position = KedoVector4(10.0f, 50.0f, 20.0f, 1.0f);
    HeatHazeManager::Vertex v[HeatHazeManager::kVertices];
    unsigned short idx[HeatHazeManager::kIndices];
    HeatHazeManager::BuildCurtain(eye, 300.0f, v, idx);
    ASSERT_EQ(HeatHazeManager::kVertices, 18);
    ASSERT_EQ(HeatHazeManager::kIndices, 60);
    const unsigned char alphas[3] = {0, 90, 0};
    // The eye height of 50 plus the row heights -120, -10 and 100.
    const float heights[3] = {-70.0f, 40.0f, 150.0f};
    for (int k = 0; k < 6; ++k) {
        for (int row = 0; row < 3; ++row) {
            const HeatHazeManager::Vertex& p = v[3 * k + row];
            // Six columns over a width of 600 stand 120 apart, from x = -290 to 310.
            EXPECT_FLOAT_EQ(p.position.x, 10.0f - 300.0f + 120.0f * float(k)) << k;
            EXPECT_FLOAT_EQ(p.position.z, 620.0f) << k;
            EXPECT_FLOAT_EQ(p.position.y, heights[row]) << row;
            EXPECT_EQ(p.alpha, alphas[row]) << row;
            EXPECT_FLOAT_EQ(p.u, 0.8f * float(k));
            EXPECT_FLOAT_EQ(p.v, 4.0f * (0.5f * float(row)));
        }
    }
    const unsigned short first[12] = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[i], first[i]) << i;
    // The last gap starts at vertex 12, and 12 + 5 is the final vertex.
    EXPECT_EQ(idx[59], 17);
    for (unsigned short i : idx) EXPECT_LT(i, 18);
}
