// The harness world worldgen writes onto the demo disc, loaded as the game loads it: every object
// where its place form puts it and turned by its yaw, the wave held back, its paths, regions and
// cut-scene's camera path, its all-free AI grid over the whole world grid.
#include "game/app/loop/WorldHarness_test.h"

#include "game/ai/AiMap.h"
#include "game/ai/Region.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SyntheticWorld : public WorldHarness {};

TEST_F(SyntheticWorld, TheHarnessWorldPlacesAndTurnsEveryObject) {
    Load("harness.wld");
    struct Placed {
        const char* label;
        float x, z, yaw;
    };
    const Placed placed[] = {
        {"player", 0.0f, 0.0f, 90.0f},      // at a point
        {"tank1", -10.0f, -100.0f, -45.0f}, // on the lane's fourth point
        {"guard1", 0.0f, 60.0f, 0.0f},      // in the yard's centre
        {"guard2", 4.0f, 60.0f, 180.0f},    // near guard1
        {"tower", 0.0f, 40.0f, 0.0f},       // on the loop's first point
        {"depot", 100.0f, 100.0f, 0.0f},    {"crate", 5.0f, 5.0f, 0.0f},
    };
    for (const Placed& p : placed) {
        GameObject* object = Object(p.label);
        ASSERT_NE(object, nullptr) << p.label;
        const KedoMatrix m = object->GetWorldMatrix();
        EXPECT_NEAR(m.position.x, p.x, 1e-3f) << p.label;
        EXPECT_NEAR(m.position.z, p.z, 1e-3f) << p.label;
        // The front axis turned about the vertical by the yaw.
        const float yaw = std::atan2(m.front.x, m.front.z) * 57.2957795f;
        EXPECT_NEAR(std::remainder(yaw - p.yaw, 360.0f), 0.0f, 0.05f) << p.label << " yaw " << yaw;
    }
    EXPECT_EQ(Object("raid1"), nullptr);
    EXPECT_EQ(Object("raid2"), nullptr);

    PathList& paths = gameSimWorld->GetPathList();
    ASSERT_NE(paths.Find("patrol"), nullptr);
    EXPECT_EQ(paths.Find("patrol")->type, 2);
    EXPECT_EQ(paths.Find("patrol")->GetPointCount(), 4);
    ASSERT_NE(paths.Find("lane"), nullptr);
    EXPECT_EQ(paths.Find("lane")->GetPointCount(), 9);
    ASSERT_NE(paths.Find("intro"), nullptr);

    // The turned box, the sphere, and the region of two shapes, inside and outside each.
    const Region* yard = Region::GetRegion("yard");
    const Region* pond = Region::GetRegion("pond");
    const Region* camp = Region::GetRegion("camp");
    ASSERT_TRUE(yard && pond && camp);
    EXPECT_TRUE(yard->Inside({0.0f, 1.0f, 60.0f}));
    EXPECT_FALSE(yard->Inside({0.0f, 1.0f, 90.0f}));
    EXPECT_TRUE(pond->Inside({70.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(pond->Inside({80.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(camp->Inside({-60.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(camp->Inside({-85.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(camp->Inside({-75.0f, 0.0f, 12.0f}));

    // The whole world grid, every cell free.
    EXPECT_EQ(AiMap::sCellCount, 1024 * 1024);
    EXPECT_FALSE(AiMap::IsCellBlocked(0, 0, 4));
    EXPECT_FALSE(AiMap::IsCellBlocked(400, -400, 4));
}

} // namespace
