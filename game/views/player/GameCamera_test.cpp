#include "game/views/GameCamera.h"

#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/ShellState.h"
#include "game/views/GameCameraArea.h"
#include "game/views/player/GameCameraFollow.h"
#include "game/views/player/ViewsFixture_test.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewstest;

namespace {

constexpr float kTick = 1.0f / 60.0f;

// A record that follows (its unit gave camera settings) and does not snap.
GameCamera Following() {
    GameCamera c;
    c.hasClassCamera = true;
    c.snap = false;
    return c;
}

class GameCameraTest : public ViewsTest {};

} // namespace

TEST(GameCameraAngles, CropOnceByAFullTurn) {
    struct Case {
        float in;
        bool diff;
        float out;
    } cases[] = {
        {7.0f, false, 0.7168f},          {13.0f, false, 6.7168f},
        {-0.5f, false, 5.7832f},         {0.0f, false, 0.0f},
        {-4.0f, true, 2.2832f},          {4.0f, true, -2.2832f},
        {3.1415927f, true, -3.1415927f}, {-3.1415927f, true, -3.1415927f},
    };
    for (const Case& c : cases) {
        float a = c.in;
        c.diff ? CropAngleDiff(a) : CropAngle(a);
        EXPECT_NEAR(a, c.out, 1e-4f) << c.in << (c.diff ? " diff" : "");
    }
}

TEST(GameCameraInstance, OnlyPlayersZeroToThree) {
    for (int p = 0; p < 4; ++p) {
        ASSERT_NE(GameCamera::Instance(p), nullptr);
        EXPECT_EQ(GameCamera::Instance(p)->id, p);
    }
    EXPECT_EQ(GameCamera::Instance(-1), nullptr);
    EXPECT_EQ(GameCamera::Instance(4), nullptr);
}

TEST(GameCameraFollowStep, TakesTheShorterArcThroughAFullTurn) {
    GameCamera c = Following();
    c.yaw = 6.2f;
    c.yawTarget = 0.1f;
    c.pitch = c.pitchTarget = 0.5f;
    for (int i = 0; i < 240; ++i) {
        c.Update(kTick);
        // Never on the far side of the circle: only above 6.2 or below 0.1 (up through 2π).
        EXPECT_TRUE(c.yaw >= 6.19f || c.yaw <= 0.1001f) << i << " " << c.yaw;
    }
    EXPECT_NEAR(c.yaw, 0.1f, 2e-3f);
}

TEST(GameCameraFollowStep, NothingMovesWithoutClassSettings) {
    GameCamera c;
    c.snap = false;
    c.targetPosition = KedoVector3(5, 5, 5);
    c.yawTarget = 1.0f;
    c.Update(kTick);
    ExpectVector(c.position, {0, 0, 0});
    EXPECT_EQ(c.yaw, 0.0f);
    EXPECT_FALSE(c.snap);
}

TEST(GameCameraAreas, WeightFadesOverTheOuterFifth) {
    GameCameraArea area;
    area.position = KedoVector3(100, 50, 100);
    area.radius = 10.0f;
    struct Case {
        float dx;
        float weight;
    } cases[] = {{0.0f, 1.0f}, {8.0f, 1.0f}, {9.0f, 0.25f}, {9.5f, 0.0625f}, {10.0f, 0.0f}, {12.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(area.Weight(KedoVector3(100 + c.dx, -400, 100)), c.weight, 1e-5f) << c.dx;
    area.radius = 0.0f;
    EXPECT_EQ(area.Weight(area.position), 0.0f);
}

TEST(GameCameraAreas, ACameraPointJumpsAndTheOthersBlend) {
    GameCamera c = Following();
    c.yaw = c.yawTarget = 0.5f;
    c.pitch = c.pitchTarget = 0.3f;
    c.range = c.rangeTarget = 10.0f;
    c.targetPosition = KedoVector3(0, 0, 0);

    GameCameraArea point;
    point.kind = GameCameraArea::kCameraPoint;
    point.radius = 50.0f;
    point.cameraPosition = KedoVector3(0, 3, -4); // 5 m behind and above, looking along +z and down
    c.areas = {point};
    c.ApplyAreas(c.targetPosition);
    EXPECT_NEAR(c.yaw, 0.0f, 1e-5f);
    EXPECT_NEAR(c.yawTarget, 0.0f, 1e-5f);
    EXPECT_NEAR(c.pitch, std::atan2(3.0f, 4.0f), 1e-5f);
    EXPECT_NEAR(c.range, 5.0f, 1e-5f);
    EXPECT_NEAR(c.rangeTarget, 5.0f, 1e-5f);

    // A fixed-pitch area at weight 0.25 moves a quarter of the way; its "yaw" key is its pitch.
    GameCameraArea fixed;
    fixed.kind = GameCameraArea::kFixedPitch;
    fixed.radius = 10.0f;
    fixed.position = KedoVector3(9, 0, 0);
    fixed.pitch = 1.3f;
    fixed.distance = 30.0f;
    c.pitchTarget = 0.3f;
    c.rangeTarget = 10.0f;
    c.areas = {fixed};
    c.ApplyAreas(c.targetPosition);
    EXPECT_NEAR(c.pitchTarget, 0.55f, 1e-5f);
    EXPECT_NEAR(c.rangeTarget, 15.0f, 1e-5f);

    // A look-at area turns the yaw toward its point.
    GameCameraArea look;
    look.kind = GameCameraArea::kLookAt;
    look.radius = 10.0f;
    look.targetPosition = KedoVector3(-10, 0, 0);
    look.distance = 20.0f;
    c.yawTarget = 0.0f;
    c.areas = {look};
    c.ApplyAreas(c.targetPosition);
    EXPECT_NEAR(c.yawTarget, 3.0f * 3.1415927f / 2.0f, 1e-4f);
    EXPECT_NEAR(c.rangeTarget, 20.0f, 1e-4f);
}

TEST_F(GameCameraTest, ShakeHoldsFadesAndRumbles) {
    Unit({0, 0, 0});
    gameSimWorld->SetPlayer(objects[0], 0);
    GameCamera& c = *GameCamera::Instance(0);
    c.hasClassCamera = true;
    Input::ClearForce();
    c.ApplyShake(1.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(c.shakeTime, 1.5f);
    EXPECT_FLOAT_EQ(c.shakeFade, 0.5f);
    EXPECT_EQ(Input::GetForceCount(0), 1);
    // A shorter shake does not cut the running one.
    c.ApplyShake(0.5f, 0.5f, 0.3f);
    EXPECT_FLOAT_EQ(c.shakeTime, 1.5f);
    EXPECT_FLOAT_EQ(c.shakeStrength, 2.0f);
    EXPECT_EQ(Input::GetForceCount(0), 2);

    // The pad rumbles min(strength, 1) x the whole shake: still after 1.4 s, not after 1.5 s.
    Input::UpdateForce(1.45f);
    EXPECT_GE(Input::GetForceCount(0), 1);
    Input::UpdateForce(0.1f);
    EXPECT_EQ(Input::GetForceCount(0), 0);

    // Each drawn frame shortens it by the frame step; while it lasts the camera is turned by up to
    // 0.2 rad, and once over it sits exactly where the record puts it.
    KedoTime::fStep = 0.25f;
    c.range = 10.0f;
    for (int frame = 1; frame <= 6; ++frame) {
        c.SetupCamera(camera);
        EXPECT_NEAR(c.shakeTime, 1.5f - 0.25f * frame, 1e-5f) << frame;
        const KedoVector3 f(c.matrix.front.x, c.matrix.front.y, c.matrix.front.z);
        const KedoVector3 still(0.0f, -std::sin(0.5f), std::cos(0.5f)); // pitch 0.5, yaw 0
        const float turned = std::acos(std::clamp(DotProduct(f, still), -1.0f, 1.0f));
        if (frame < 6)
            EXPECT_LT(turned, 0.35f) << frame;
        else
            EXPECT_NEAR(turned, 0.0f, 1e-3f);
    }
    Input::ClearForce();
    gameSimWorld->SetPlayer(nullptr, 0);
}

// A single player plays on the pad the shell settings assign, each player of a match on its own:
// the camera rumbles that pad and turns with that pad's look stick.
TEST_F(GameCameraTest, RumbleAndLookStickAreThoseOfThePlayersPad) {
    GameObject* unit = Unit({0, 0, 0});
    gameSimWorld->SetPlayer(unit, 0);
    struct Case {
        bool match;
        int shellPad;
        int pad;
    } cases[] = {{false, 2, 2}, {false, 0, 0}, {true, 3, 0}};
    for (const Case& k : cases) {
        MultiplayerManager::Enable(k.match);
        gShellSettings.mMainPad = int8_t(k.shellPad);
        GameCamera& c = *GameCamera::Instance(0);
        c.hasClassCamera = true;
        c.shakeTime = 0.0f;
        Input::ClearForce();
        c.ApplyShake(1.0f, 0.0f, 1.0f);
        for (int pad = 0; pad < Input::kPadCount; ++pad)
            EXPECT_EQ(Input::GetForceCount(pad), pad == k.pad ? 1 : 0) << "pad " << pad << ", case " << k.pad;

        std::memset(controls, 0, sizeof controls);
        controls[k.pad].look = 1.0f;
        c.SetupCameraData(unit);
        c.lookYaw = 0.0f;
        GameCameraFollow::Update(c, unit, kTick);
        EXPECT_NEAR(c.lookYaw, 1.5707964f * 5.0f * kTick, 1e-5f) << "case " << k.pad;
    }
    MultiplayerManager::Enable(false);
    gShellSettings.mMainPad = 0;
    Input::ClearForce();
}

TEST_F(GameCameraTest, SetupCameraDataTakesTheClassSettings) {
    GameObject* unit = Unit({0, 0, 0});
    unit->SetObjectFlags(OBJECT_FLAG_DIRECTCONTROLS);
    craft.info.distance = 25.0f;
    GameCamera& c = *GameCamera::Instance(1);
    c.snap = false;
    c.SetupCameraData(unit);
    EXPECT_TRUE(c.hasClassCamera);
    EXPECT_TRUE(c.directControls);
    EXPECT_FLOAT_EQ(c.distance, 25.0f);
    EXPECT_TRUE(c.snap);
    c.SetupCameraData(nullptr);
    EXPECT_FALSE(c.hasClassCamera);
    EXPECT_FLOAT_EQ(c.distance, 10.0f);
    EXPECT_TRUE(c.directControls); // kept without a unit
}

TEST_F(GameCameraTest, AWallCropsTheRangeAtOnceAndItGrowsBackSlowly) {
    GameObject* unit = Unit({0, 0, 0});
    GameCamera& c = *GameCamera::Instance(0);
    c.SetupCameraData(unit);
    GameCameraFollow::Update(c, unit, kTick); // snap: the camera now trails 10 m behind (-z)
    EXPECT_NEAR(c.range, 10.0f, 1e-3f);
    // A wall whose face is 3 m behind the aim point: the rays back along the view stop at it.
    GameObject* wall = Add("wall", {0, 2, -8.0f}, {0, 0, 0}, {PhysicsManager::kShapeMesh, 5.0f, 5.0f, 8.0f});
    GameCameraFollow::Update(c, unit, kTick);
    EXPECT_LT(c.rangeTarget, 4.0f);
    EXPECT_GT(c.rangeTarget, 2.0f);
    EXPECT_FLOAT_EQ(c.range, c.rangeTarget);
    // Gone again: the range grows back by min(6 dt, 1) of the remaining difference each tick.
    manager->Remove(wall);
    const float before = c.range;
    GameCameraFollow::Update(c, unit, kTick);
    EXPECT_NEAR(c.range, before + (10.0f - before) * 0.1f, 1e-3f);

    // A wall half a metre behind the aim point crops to the least range, 1.3.
    Add("close", {0, 2, -5.6f}, {0, 0, 0}, {PhysicsManager::kShapeMesh, 5.0f, 5.0f, 8.0f});
    GameCameraFollow::Update(c, unit, kTick);
    EXPECT_FLOAT_EQ(c.rangeTarget, 1.3f);
    EXPECT_FLOAT_EQ(c.range, 1.3f);
}

TEST_F(GameCameraTest, DirectControlsKeepTheYawWhileSlow) {
    GameObject* unit = Unit({0, 0, 0});
    unit->SetObjectFlags(OBJECT_FLAG_DIRECTCONTROLS);
    GameCamera& c = *GameCamera::Instance(0);
    c.SetupCameraData(unit);
    GameCameraFollow::Update(c, unit, kTick); // snap: yaw 0 behind the unit
    EXPECT_NEAR(c.yaw, 0.0f, 1e-5f);
    // The unit turns a quarter while standing: the camera keeps its yaw.
    unit->SetRotation(KedoQuaternion(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)));
    for (int i = 0; i < 30; ++i) GameCameraFollow::Update(c, unit, kTick);
    EXPECT_NEAR(c.yaw, 0.0f, 1e-4f);
    // Moving faster than 5 m/s it swings round behind.
    BodyOf(unit)->SetVelocity(KedoVector3(6, 0, 0));
    for (int i = 0; i < 600; ++i) GameCameraFollow::Update(c, unit, kTick);
    EXPECT_NEAR(c.yaw, 1.5707964f, 1e-2f);
}

namespace {

class CameraFileTest : public AppTest {
protected:
    void TearDown() override {
        GameCamera::Instance(0)->areas.clear();
        GameCamera::SetLinks(GameCamera::Links{});
        AppTest::TearDown();
    }
};

const char* MissionFile() {
    return "worlds\\areas.wld";
}

} // namespace

TEST_F(CameraFileTest, MissionsReadTheirAreasAndSkipUnknownScopesAndKeys) {
    Put("areas.cam",
        "lookAt_bbcbbcbbcccbbbbbcbbbbcbbccccccbcbbbbbbbb() { position(1, 2, 3); radius(40);\n"
        "  targetposition(4, 5, 6); distance(18); height(5); cameraposition(9, 9, 9); }\n"
        "somethingElse() { radius(99); }\n"
        "fixedPitch_bcbccbbccbbbccbcbbcbbccccbbcbbcbbbbbbbbb() { radius(10); yaw(0.6); spin(2); }\n"
        "cameraPoint_bbbbccbccbccbbccbbbccbccbccbbbccbbbbbbbb() { cameraposition(7, 8, 9); }\n");
    StartWorlds();
    GameCamera::Links links;
    links.missionFile = MissionFile;
    GameCamera::SetLinks(links);
    GameCamera::Init();
    const std::vector<GameCameraArea>& areas = GameCamera::Instance(0)->areas;
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].kind, GameCameraArea::kLookAt);
    ExpectVector(areas[0].position, {1, 2, 3});
    ExpectVector(areas[0].targetPosition, {4, 5, 6});
    ExpectVector(areas[0].cameraPosition, {0, 0, 0}); // not a key of this kind
    EXPECT_FLOAT_EQ(areas[0].radius, 40.0f);
    EXPECT_FLOAT_EQ(areas[0].distance, 18.0f);
    EXPECT_FLOAT_EQ(areas[0].height, 5.0f);
    EXPECT_EQ(areas[1].kind, GameCameraArea::kFixedPitch);
    EXPECT_FLOAT_EQ(areas[1].pitch, 0.6f);
    EXPECT_FLOAT_EQ(areas[1].distance, 0.0f); // omitted
    EXPECT_EQ(areas[2].kind, GameCameraArea::kCameraPoint);
    ExpectVector(areas[2].cameraPosition, {7, 8, 9});
    EXPECT_NE(VarSys::FindVarItem("camera.yawtension"), nullptr);
    // The next mission starts without them; a missing file gives none.
    GameCamera::Destroy();
    EXPECT_TRUE(GameCamera::Instance(0)->areas.empty());
    EXPECT_EQ(VarSys::FindVarItem("camera.yawtension"), nullptr);
    EXPECT_FALSE(GameCamera::ReadAreas("missing.cam"));
    EXPECT_TRUE(GameCamera::Instance(0)->areas.empty());
}
