/*
 * Drives CrossHairManager by hand: a test places units, sets the controller's target or interest,
 * calls Update with a chosen time step, then reads the resulting entries or renders and inspects
 * the recorded quads. The player stands at the origin on team 1 and looks along +z with a range of
 * 100, so a unit's distance from the origin decides whether it is in range. An Update of zero
 * seconds adds entries without ageing them, which exposes their starting values. Manager, match
 * state and shell settings are global, so the fixture resets them after each test.
 */
#include "game/views/player/hud/CrossHairManager.h"

#include "game/ai/AiData.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/shell/ShellState.h"
#include "game/views/player/hud/HudFixture_test.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hudtest;
using viewstest::ExpectVector;

namespace {

// A quarter second is exact in binary, and two such steps make up the 0.5 s in which a box settles
// or fades.
constexpr float kTickDt = 0.25f;

class CrossHairTest : public HudTest {
protected:
    // The base fixture comes first because it installs the video device, without which Create
    // would leave the manager with no textures to draw.
    void SetUp() override {
        HudTest::SetUp();
        CrossHairManager::Create();
        hairs = CrossHairManager::Instance(0);
        player = Team(1, {0, 0, 0}, 0);
        control = Control(player);
        hairs->SetAim(KedoMatrix(), 100.0f); // looking along +z from the origin
        ViewManager::SetActiveObject(player, 0);
    }
    void TearDown() override {
        CrossHairManager::Destroy();
        MultiplayerManager::Enable(false);
        MultiplayerManager::playerCount = 1;
        // One test switches player 0's cross-hairs off, and the shell settings outlive the test.
        for (auto& player : gShellSettings.players) player.crossHair = 1;
        HudTest::TearDown();
    }
    CrossHairManager* hairs = nullptr;
    GameObject* player = nullptr;
    AimController* control = nullptr;
};

} // namespace

TEST_F(CrossHairTest, AnEnemyInRangeIsBoxedLargeAndFaintThenSettlesAndFadesOutAfterLeaving) {
    struct Case {
        bool target;
        // A box starts 2.5 above its settled scale and at half its settled alpha: 0.5 + 2.5 = 3.0
        // and 0.15 for an ordinary enemy, 1.0 + 2.5 = 3.5 and 0.5 for the target.
        float addedScale, addedAlpha, settledScale, settledAlpha;
    } cases[] = {
        {false, 3.0f, 0.5f * 0.3f, 0.5f, 0.3f},
        {true, 3.5f, 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target ? "target" : "other");
        GameObject* enemy = Team(2, {0, 0, 50});
        control->target = c.target ? enemy : nullptr;
        // The zero step adds the entry but leaves its animation at the start.
        hairs->Update(player, 0.0f);
        ASSERT_EQ(hairs->crossHairs.size(), 1u);
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].scale, c.addedScale);
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].alpha, c.addedAlpha);
        EXPECT_EQ(hairs->crossHairs[0].isTarget, c.target);
        hairs->Update(player, kTickDt);
        hairs->Update(player, kTickDt);
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].scale, c.settledScale);
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].alpha, c.settledAlpha);
        // Out of range: the box fades out over 0.5 s and goes at the next step.
        enemy->SetPosition({0, 0, 500});
        hairs->Update(player, kTickDt);
        // One step is half of the fade, so alpha is half the settled value: 0.5 for the target,
        // 0.15 for the other.
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].alpha, 0.5f * (c.target ? 1.0f : 0.3f));
        hairs->Update(player, kTickDt);
        // An entry that has reached alpha 0 is still in the list; it takes one more Update to
        // erase it.
        ASSERT_EQ(hairs->crossHairs.size(), 1u);
        EXPECT_FLOAT_EQ(hairs->crossHairs[0].alpha, 0.0f);
        hairs->Update(player, kTickDt);
        EXPECT_TRUE(hairs->crossHairs.empty());
        manager->Remove(enemy);
    }
}

// The units left out have different grounds for it: the player's own team, the no-box flag, an
// exploded status, and a distance of 150 against the range of 100. The others are about 40 away,
// well within range.
TEST_F(CrossHairTest, WhoIsTracked) {
    GameObject* enemy = Team(2, {0, 0, 40});
    GameObject* other = Team(2, {10, 0, 40});
    GameObject* friendly = Team(1, {-10, 0, 40});
    GameObject* boxless = Team(2, {0, 10, 40});
    boxless->SetObjectFlags(OBJECT_FLAG_NOTARGETBOX);
    GameObject* wreck = Team(2, {0, -10, 40});
    Status(wreck, 0, 10)->exploded = true;
    GameObject* far = Team(2, {0, 0, 150});
    (void)friendly, (void)far;

    hairs->Update(player, 0.0f);
    std::vector<const KedoObject*> got;
    // Owners are collected and searched for, so the test does not depend on the order of the
    // entries.
    for (const CrossHair& c : hairs->crossHairs) got.push_back(c.owner);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_NE(std::find(got.begin(), got.end(), enemy), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), other), got.end());

    // Without a reticule only the target keeps a box, even one that asks for none.
    player->SetObjectFlags(OBJECT_FLAG_NORETICLE);
    control->target = boxless;
    // The step is zero, yet the two earlier boxes are gone: losing the reticule removes them
    // without the fade that leaving the range gives.
    hairs->Update(player, 0.0f);
    ASSERT_EQ(hairs->crossHairs.size(), 1u);
    EXPECT_EQ(hairs->crossHairs[0].owner, boxless);
    EXPECT_FALSE(hairs->showReticle);

    // Leaving the player views drops every entry at once.
    ViewManager::ClearCurrentView(VIEW_FORWARD);
    ViewManager::SetCurrentView(VIEW_FREE);
    hairs->Update(player, 0.0f);
    EXPECT_TRUE(hairs->crossHairs.empty());
    // The fixture's TearDown clears only VIEW_FORWARD, so the view set here has to be cleared
    // here.
    ViewManager::ClearCurrentView(VIEW_FREE);
}

// An enemy with target points is boxed once for each point within range, not at its centre: a unit
// whose two points lie close together shows two overlapping boxes. Only the targeted point's box is
// bold; its sibling's is faint.
TEST_F(CrossHairTest, AnEnemyWithTargetPointsIsBoxedAtEachPointInRange) {
    GameObject* enemy = Team(2, {0, 0, 50});
    auto* ai = new (true) Rv_AiData(enemy);
    enemy->AttachUserData(ai);
    // The enemy's attachment now keeps the data alive; the calls on ai further down rely on that.
    ai->Release();
    KedoObject* points[3] = {};
    // Offsets from the enemy, which stands at z = 50: the points end up at z = 51, 49 and 110, and
    // only the last exceeds the range of 100.
    const KedoVector3 at[3] = {{0, 0, 1}, {0, 1, -1}, {0, 0, 60}}; // the last lies beyond the range
    for (int i = 0; i < 3; ++i) {
        points[i] = new (true) KedoObject;
        points[i]->SetPosition(at[i]);
        points[i]->Attach(enemy);
        points[i]->Release();
        ASSERT_TRUE(ai->AddTargetPoint(points[i]));
    }
    control->target = points[0];
    hairs->Update(player, 0.0f);
    ASSERT_EQ(hairs->crossHairs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CrossHair& c = hairs->crossHairs[size_t(i)];
        EXPECT_EQ(c.owner, enemy);
        EXPECT_EQ(c.part, points[i]);
        // The entry follows the point's own world position, while its owner is still the enemy as
        // a whole.
        ExpectVector(c.position, points[i]->GetCollisionWorldPosition());
        EXPECT_EQ(c.isTarget, i == 0);
        EXPECT_FLOAT_EQ(c.alpha, i == 0 ? 0.5f : 0.5f * 0.3f);
    }
    // The target points are attached to this enemy, so it leaves the world only after the last
    // check that reads them.
    manager->Remove(enemy);
}

// The glide lasts 0.5 s. Halfway between the rest point at 300 and the enemy at 40 the position is
// 0.5 * 300 + 0.5 * 40 = 170, and alpha is halfway between 0.3 and 1.0, which is 0.65. The second
// quarter second finishes the glide on the enemy.
TEST_F(CrossHairTest, ReticuleGlidesToTheInterestAndRestsAheadWithout) {
    hairs->Update(player, 0.5f); // no interest: glide done at once, 300 ahead of the aim
    ExpectVector(hairs->reticle.position, {0, 0, 300});
    EXPECT_FLOAT_EQ(hairs->reticle.scale, 32.0f);
    EXPECT_NEAR(hairs->reticle.alpha, 0.3f, 1e-6f);
    GameObject* enemy = Team(2, {0, 0, 40});
    control->interest = enemy;
    hairs->Update(player, 0.25f); // halfway: w = 0.5
    ExpectVector(hairs->reticle.position, {0, 0, 170});
    EXPECT_FLOAT_EQ(hairs->reticle.scale, 64.0f);
    EXPECT_NEAR(hairs->reticle.alpha, 0.65f, 1e-6f);
    hairs->Update(player, 0.25f);
    ExpectVector(hairs->reticle.position, {0, 0, 40});
}

TEST_F(CrossHairTest, ProjectionAndTheScreenEdges) {
    float sx, sy;
    CrossHairManager::Project(camera, {0, 0, 50}, sx, sy);
    EXPECT_NEAR(sx, camera->GetCentreX(), 1e-3f);
    EXPECT_NEAR(sy, camera->GetCentreY(), 1e-3f);
    // Behind the camera: no division by depth, so a point to the right stays to the right.
    CrossHairManager::Project(camera, {2, 0, -5}, sx, sy);
    EXPECT_NEAR(sx, camera->GetCentreX() + camera->GetHalfWidth() * camera->GetScaleX() * 2.0f, 1e-3f);

    // Enemies in range but off screen give edge arrows and no box; their appearing waits.
    Team(2, {90, 0, 10});
    Team(2, {-90, 0, 10});
    hairs->Update(player, 0.0f);
    hairs->Update(player, 0.25f);
    ASSERT_EQ(hairs->crossHairs.size(), 2u);
    hairs->Render(camera);
    // The timer reads the full 0.5 after Render in spite of the 0.25 s step before it, so the
    // appearing animation is not used up while the unit is off screen.
    for (const CrossHair& c : hairs->crossHairs) EXPECT_FLOAT_EQ(c.timer, 0.5f);
    const std::vector<RecordedQuad> quads = Drawn();
    // Two arrows (64 x 64 here) centred 32 inside each edge; then the reticule's two halves.
    ASSERT_GE(quads.size(), 2u);
    float xs[2];
    for (int i = 0; i < 2; ++i) {
        float mid = 0;
        // The mean of the four corners is the centre of the quad however the arrow is turned.
        for (const RecordedVertex& v : quads[size_t(i)]) mid += v.x / 4;
        xs[i] = mid;
    }
    // The left edge's arrow is expected first although the unit on the right was added first, so
    // this check depends on the drawing order.
    EXPECT_NEAR(xs[0], 32.0f, 1e-3f);
    EXPECT_NEAR(xs[1], float(camera->GetPane().right) - 32.0f, 1e-3f);
}

TEST_F(CrossHairTest, MultiplayerHalvesTheBoxesAndAcceptsOnlyPlayersZeroToThree) {
    MultiplayerManager::Enable(true);
    MultiplayerManager::playerCount = 2;
    GameObject* enemy = Team(2, {0, 0, 50});
    hairs->Update(player, 0.0f); // scale 3.0: corner 32 x min(1.5, 1) = 32, offset 32 x 1.5 = 48
    // With the reticule off, the four quads counted below are just the corners of the one box.
    hairs->showReticle = false;
    hairs->Render(camera);
    std::vector<RecordedQuad> quads = Drawn();
    ASSERT_EQ(quads.size(), 4u);
    float sx, sy;
    CrossHairManager::Project(camera, enemy->GetCollisionWorldPosition(), sx, sy);
    const Box first = BoxOf(quads[0]);
    EXPECT_NEAR(first.w, 32.0f, 1e-3f);
    // Half of the 32 wide corner is added to its left edge to get its centre, which lies 48 left
    // of the projected point.
    EXPECT_NEAR(first.x + 16.0f, sx - 48.0f, 1e-3f);

    // A player's own switch turns its cross-hairs off in a match; index 4 is no player.
    recorder.draws.clear();
    gShellSettings.players[0].crossHair = 0;
    CrossHairManager::RenderCallback(camera);
    EXPECT_TRUE(Drawn().empty());
    gCurrentActiveObject = 4;
    CrossHairManager::RenderCallback(camera);
    EXPECT_TRUE(Drawn().empty());
    player->SetPlayerIndex(4);
    const size_t before = hairs->crossHairs.size();
    enemy->SetPosition({0, 0, 500});
    hairs->Update(player, 1.0f); // ignored: nothing ages
    EXPECT_EQ(hairs->crossHairs.size(), before);
    player->SetPlayerIndex(0);
}

// The expected colours fit a channel running from 20 to 250. At hull 75 red has risen by 2 * (1 -
// 0.75) = 0.5 of the 230 between them, 20 + 115 = 135, with green still full; at hull 25 green has
// fallen to the same 135 with red full.
TEST_F(CrossHairTest, HealthBarColourRunsFromGreenThroughYellowToRed) {
    struct Case {
        float hull;
        KedoColor fill;
    } cases[] = {
        {75, {135, 250, 20, 255}},
        {25, {250, 135, 20, 255}},
        {100, {20, 250, 20, 255}},
    };
    GameObject* enemy = Team(2, {0, 0, 50});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hull);
        Status(enemy, c.hull, 100);
        recorder.draws.clear();
        CrossHairManager::DrawHealthBar(enemy, 100, 200, 1.0f);
        const std::vector<RecordedQuad> quads = Drawn();
        ASSERT_EQ(quads.size(), 2u);
        const Box frame = BoxOf(quads[0]), fill = BoxOf(quads[1]);
        EXPECT_FLOAT_EQ(frame.x, 120.0f);
        // The frame reaches from 29 above the given y of 200 to 29 below it, 171 to 229.
        EXPECT_FLOAT_EQ(frame.y, 171.0f);
        EXPECT_TRUE(quads[1][0].colour == c.fill);
        // At hull 75 the fill is 42.75 high and so starts at y = 186.25; it shrinks from the top.
        EXPECT_NEAR(fill.h, 57.0f * c.hull / 100.0f, 1e-3f);
        EXPECT_NEAR(fill.y + fill.h, 200.0f + 29.0f, 1e-3f); // the fill stands on the frame's foot
    }
    // No hull: no bar.
    Status(enemy, 0, 100);
    recorder.draws.clear();
    CrossHairManager::DrawHealthBar(enemy, 100, 200, 1.0f);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(CrossHairTest, ZoomFrameOnTheFullScreenAndNotForDirectControls) {
    Status(player, 50, 100, 100, 100);
    hairs->zoomed = true;
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        player->SetObjectFlags(direct ? unsigned(OBJECT_FLAG_DIRECTCONTROLS) : 0u);
        hairs->showReticle = false;
        // The frame is drawn even with the cross-hairs inactive, and turning them off keeps their
        // quads out of the indices used below.
        CrossHairManager::SetActive(false);
        recorder.draws.clear();
        CrossHairManager::RenderCallback(camera);
        const std::vector<RecordedQuad> quads = Drawn();
        if (direct) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_GE(quads.size(), 12u);
        // The frame is laid out for 640 by 480 and scaled to a pane of 639 by 479, so a 64 wide
        // piece becomes 63.9 and a 240 high one 239.5.
        const float fx = 639.0f / 640.0f, fy = 479.0f / 480.0f;
        const Box first = BoxOf(quads[0]);
        EXPECT_FLOAT_EQ(first.w, 64 * fx);
        EXPECT_FLOAT_EQ(first.h, 240 * fy);
        const Box right = BoxOf(quads[2]);
        EXPECT_FLOAT_EQ(right.x, 639.0f - 64 * fx);
        // The shield gauge, full, in blue.
        const Box shield = BoxOf(quads[12]);
        EXPECT_FLOAT_EQ(shield.h, 160 * fy);
        EXPECT_TRUE(quads[12][0].colour == (KedoColor{0, 150, 255, 255}));
        // The hull gauge at half: c = 0.5.
        EXPECT_TRUE(quads[13][0].colour == (KedoColor{165, 150, 0, 255}));
    }
    // The switch is static, so it is turned on again for the tests that follow.
    CrossHairManager::SetActive(true);
}

TEST_F(CrossHairTest, MissingTexturesDrawNothingInTheirPlace) {
    // SetUp has already created the manager with textures. It has to be created again without a
    // video device, and the new instance needs its pointer fetched and its aim set anew.
    CrossHairManager::Destroy();
    KedoCamera::SetVideo(nullptr);
    CrossHairManager::Create();
    hairs = CrossHairManager::Instance(0);
    hairs->SetAim(KedoMatrix(), 100.0f);
    GameObject* enemy = Team(2, {0, 0, 50});
    // This unit calls for an edge arrow, so one render covers box, arrow, reticule and zoom frame
    // together.
    Team(2, {90, 0, 10});
    control->target = enemy;
    hairs->Update(player, 1.0f);
    hairs->zoomed = true;
    Status(player, 50, 100, 100, 100);
    CrossHairManager::RenderCallback(camera);
    EXPECT_TRUE(Drawn().empty());
}
