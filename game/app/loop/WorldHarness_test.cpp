// Whole worlds of the demo disc run headless through the harness: what they build, how their
// objects move and end, and that a run repeats.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "game/ai/AiMap.h"
#include "game/ai/Region.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"
#include "game/views/GameCamera.h"
#include "game/views/player/PlayerViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class WorldRun : public WorldHarness {};

// The segments, and of them those with a material, that an object's model tree would draw.
void CountDrawable(const KedoObject& object, int& segments, int& withMaterial) {
    if (const KedoGeometry* geometry = object.GetGeometry())
        if (const KedoSegmentList* list = geometry->GetSegments())
            for (auto* n = list->GetFirst(); n; n = n->GetNext()) {
                ++segments;
                if (n->GetValue()->GetMaterial()) ++withMaterial;
            }
    for (const KedoObject* child = object.GetChild(); child; child = child->GetSibling())
        CountDrawable(*child, segments, withMaterial);
}

} // namespace

TEST_F(WorldRun, LoadingTheDemoWorldBuildsItsPropsAtTurnZero) {
    traceObjectsEvery = 30;
    Load("demo.wld");
    Run(30);
    const std::string lines = Lines();
    EXPECT_NE(lines.find("event 0 build 100 crate_small team 0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("event 0 build 104 buggy_wreck team 1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("objects 30 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("  102 buggy_idle team 1 player -1 pos 0.00 0.00 16.00"), std::string::npos)
        << lines;
}

TEST_F(WorldRun, TheDemoWorldBringsItsAiGridPathsAndRegions) {
    Load("demo.wld");
    // The grid's shape comes from the valley on the world grid: 120 x 120 cells of 8 m.
    EXPECT_EQ(AiMap::sTerMinX, -60);
    EXPECT_EQ(AiMap::sCellCount, 120 * 120);
    EXPECT_FALSE(AiMap::IsCellBlocked(0, 2, 4)); // the valley floor
    PathList& paths = gameSimWorld->GetPathList();
    EXPECT_EQ(paths.GetCount(), 7);
    ASSERT_NE(paths.Find("patrol_loop"), nullptr);
    EXPECT_EQ(paths.Find("patrol_loop")->type, 2);
    EXPECT_EQ(paths.Find("track_run")->GetPointCount(), 2);
    ASSERT_NE(Region::GetRegion("pickup"), nullptr);
    const Region* dropoff = Region::GetRegion("dropoff");
    ASSERT_NE(dropoff, nullptr);
    EXPECT_TRUE(dropoff->Inside({12.0f, 0.0f, 105.0f})); // in the chained sphere
    EXPECT_EQ(Region::Count(), 4);
}

TEST_F(WorldRun, APlayerDrivingIntoTheNoGoSquareBouncesBack) {
    traceObjectsEvery = 1;
    Load("demo.wld");
    GameObject* buggy = Object("buggy1");
    ASSERT_NE(buggy, nullptr);
    // Driven by the first player from 8 m short of the square (x from 68 m) straight at it.
    buggy->SetPlayerIndex(0);
    buggy->SetPosition({60.0f, 0.0f, 96.0f});
    ASSERT_TRUE(Drive("buggy1", {10.0f, 0.0f, 0.0f}));
    Run(120);
    bool reversed = false;
    float furthest = 0.0f;
    for (const Traced& t : ObjectLines(Lines())) {
        if (t.seq != 102 || t.turn < 2) continue;
        furthest = std::max(furthest, t.position.x);
        reversed = reversed || t.velocity.x < 0.0f;
    }
    EXPECT_LT(furthest, 68.0f);
    EXPECT_GT(furthest, 66.0f);
    EXPECT_TRUE(reversed);
}

TEST_F(WorldRun, TheDebrisWorldBuildsItsRowOfChunks) {
    Load("debris.wld");
    const std::string lines = Lines();
    for (unsigned seq = 200; seq < 205; ++seq)
        EXPECT_NE(lines.find("event 0 build " + std::to_string(seq) + " debris_chunk team 0\n"),
                  std::string::npos)
            << lines;
    EXPECT_FALSE(Drive("nosuchobject", {1.0f, 0.0f, 0.0f}));
}

TEST_F(WorldRun, ChunksFallAndAreRemovedThreeSecondsLater) {
    traceObjectsEvery = 60;
    Load("debris.wld");
    // Sent sideways at 6 m/s: after 60 turns of 1/60 s it is 6 m along, as its trace line shows.
    ASSERT_TRUE(Drive("chunk3", {6.0f, 0.0f, 0.0f}, {0.0f, 50.0f, 0.0f}));
    Run(200);
    const std::string lines = Lines();
    bool seen = false;
    for (const Traced& t : ObjectLines(lines)) {
        if (t.turn != 60 || t.seq != 202) continue;
        seen = true;
        EXPECT_NEAR(t.position.x, 6.0f, 0.15f);
        EXPECT_LT(t.position.y, 10.0f - 4.0f); // a second of falling takes it about 4.9 m down
    }
    EXPECT_TRUE(seen) << lines;
    for (unsigned seq = 200; seq < 205; ++seq) {
        // Killed in the 180th step of 1/60 s (the 181st when the sum of steps rounds short), reaped
        // in the same turn; the clock may hold one step back.
        const int turn = EventTurn(lines, "remove " + std::to_string(seq));
        EXPECT_GE(turn, 180) << seq << "\n" << lines;
        EXPECT_LE(turn, 182) << seq;
    }
    EXPECT_EQ(Object("chunk1"), nullptr);
}

TEST_F(WorldRun, TwoBodiesDrivenAtEachOtherMeetAndLoseClosingSpeed) {
    traceObjectsEvery = 1;
    Load("collide.wld");
    // Two crates of radius 1, 20 m apart, closing at 10 m/s.
    ASSERT_TRUE(Drive("left", {5.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(Drive("right", {-5.0f, 0.0f, 0.0f}));
    Run(130);
    const std::string lines = Lines();
    const std::vector<Traced> traced = ObjectLines(lines);
    bool met = false;
    // Each trace lists the left crate (300) and then the right one (301).
    for (size_t i = 0; i + 1 < traced.size() && !met; i += 2) {
        const Traced& left = traced[i];
        const Traced& right = traced[i + 1];
        ASSERT_EQ(left.seq, 300u);
        ASSERT_EQ(right.seq, 301u);
        // Loading ran one turn before the crates were driven; look for the first driven velocity
        // that changed.
        if (left.velocity.x == 5.0f || left.velocity.x == 0.0f) continue;
        met = true;
        // Put apart at the sum of the radii plus 0.02.
        EXPECT_NEAR(right.position.x - left.position.x, 2.02f, 0.011f) << left.turn;
        // Equal masses: j = -0.7 x (closing speed) / (2 / m), so every contact leaves 0.3 of the
        // closing speed, shared equally: 1.5 m/s each after the first, 0.45 after a second within
        // the same turn.
        EXPECT_EQ(right.velocity.x, -left.velocity.x) << left.turn;
        EXPECT_TRUE(std::fabs(left.velocity.x - 1.5f) < 0.006f || std::fabs(left.velocity.x - 0.45f) < 0.006f)
            << left.velocity.x;
        // They meet after about (20 - 2.02) / 10 s.
        EXPECT_NEAR(int(left.turn), 108, 2);
    }
    EXPECT_TRUE(met) << lines;
}

// The units of the world are loaded through the game's mesh context, so their models carry segments
// with materials that the video device can draw; the player's game camera hangs behind and above
// the player's craft, close enough to have it in the picture.
TEST_F(WorldRun, TheDemoUnitsHaveDrawableModelsAndTheCameraFollowsThePlayersCraft) {
    // The game camera's tick comes with the player views; the pads stay released.
    PlayerViews::Install(PlayerViews::Inputs{});
    Load("demo.wld");
    Run(120);
    for (const char* name : {"enemy1", "buggy1", "crate1"}) {
        SCOPED_TRACE(name);
        const GameObject* unit = Object(name);
        ASSERT_NE(unit, nullptr);
        int segments = 0, withMaterial = 0;
        CountDrawable(*unit, segments, withMaterial);
        EXPECT_GT(segments, 0);
        EXPECT_EQ(withMaterial, segments);
    }
    GameObject* craft = gameSimWorld->GetPlayer(0);
    ASSERT_NE(craft, nullptr);
    int segments = 0, withMaterial = 0;
    CountDrawable(*craft, segments, withMaterial);
    EXPECT_GT(segments, 0);

    // At rest the camera looks along the craft from its class's distance behind the aim point.
    const GameCamera& camera = *GameCamera::Instance(0);
    ASSERT_TRUE(camera.hasClassCamera);
    const KedoVector3 eye =
        camera.position - KedoVector3(std::sin(camera.yaw) * std::cos(camera.pitch), -std::sin(camera.pitch),
                                      std::cos(camera.yaw) * std::cos(camera.pitch)) *
                              camera.range;
    const KedoVector3 toCraft = craft->GetWorldPosition() - eye;
    const KedoMatrix m = craft->GetWorldMatrix();
    const KedoVector3 front(m.front.x, m.front.y, m.front.z);
    EXPECT_GT(DotProduct(toCraft, front), 0.0f);   // the craft is ahead of the camera
    EXPECT_GT(eye.y, craft->GetWorldPosition().y); // and below it
    EXPECT_LT(std::sqrt(DotProduct(toCraft, toCraft)), camera.distance + 5.0f);
}
