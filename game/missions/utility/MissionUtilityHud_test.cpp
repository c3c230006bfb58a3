// The script calls of objectives, markers, health bars, the camera and the view.
#include "game/missions/utility/MissionUtility.h"

#include "engine/render/KedoCamera.h"
#include "game/missions/MissionWorld_test.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "game/views/player/hud/HealthBarManager.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <gtest/gtest.h>

using namespace missiontest;

namespace {

// Runs the script calls against a small mission world and checks what reaches the display, bar and
// camera state. Each test starts with the objective display and health bars set up and a path
// "road" of three points, numbered 0 to 2. Much of the checked state is static and would outlive a
// test, so the teardown clears it before the base class takes the world down. Several tests also
// use handle 99999 or unknown names to show that such calls add nothing.
class ScriptHudTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        ObjectiveDisplay::PreLoad();
        HealthBarManager::Initialize();
        Paths(PathFileWriter(6, 1).Path("road", 3).Point(0, 0, 0).Point(50, 0, 0).Point(50, 0, 50));
    }
    void TearDown() override {
        ObjectiveDisplay::PostRun();
        HealthBarManager::Release();
        ViewCinematic::SetCinematic(nullptr);
        // Resets the static shake values too, which clearing the cut scene alone is not relied on
        // to do.
        ViewCinematic::Init();
        MissionWorldTest::TearDown();
    }
};

} // namespace

TEST_F(ScriptHudTest, BonusCompleteAnnouncesOnlyWhenAsked) {
    for (bool announce : {false, true}) {
        SCOPED_TRACE(announce);
        // The display time is static, so it is zeroed on each pass; otherwise the silent case
        // could read a time left over from earlier.
        ObjectiveDisplay::mTextDisplayTime = 0.0f;
        const int id = MissionUtility::AddBonusObjective("bonus");
        MissionUtility::BonusObjectiveComplete(id, announce);
        EXPECT_TRUE(ObjectiveDisplay::GetObjectives().back()->completed);
        EXPECT_FLOAT_EQ(ObjectiveDisplay::mTextDisplayTime, announce ? 6.0f : 0.0f);
        // The script layer passes a loop time of -1 and the display is expected to hold 0 for it.
        // Without an announcement the field still reads -1.
        EXPECT_FLOAT_EQ(ObjectiveDisplay::mTextLoopTime, announce ? 0.0f : -1.0f);
    }
    EXPECT_EQ(ObjectiveDisplay::GetBonusObjectivesStatus(), 3);
}

TEST_F(ScriptHudTest, MarkersOnPathPointsUnitsAndParts) {
    struct Case {
        int n;
        bool placed;
        // Point 5 is past the end of the three-point road and gives no marker. Point -1 is
        // expected to land on the first point, and 2 on the last.
        KedoVector3 at;
    } cases[] = {{5, false, {}}, {-1, true, {0, 0, 0}}, {2, true, {50, 0, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        MissionUtility::Objectify("road", c.n, "label", true, true, 10.0f, 3.0f);
        ASSERT_EQ(ObjectiveDisplay::GetMarkers().size(), c.placed ? 1u : 0u);
        if (!c.placed) continue;
        const ObjectiveDisplay::ObjectiveMarker& m = *ObjectiveDisplay::GetMarkers()[0];
        EXPECT_FLOAT_EQ(m.position.x, c.at.x);
        EXPECT_FLOAT_EQ(m.position.z, c.at.z);
        EXPECT_FLOAT_EQ(m.minDistance, 10.0f);
        EXPECT_FLOAT_EQ(m.radius, 3.0f);
        // The script calls pass -2 as the team, which the display must read as a marker without
        // one.
        EXPECT_FALSE(m.hasTeam);
        MissionUtility::RemoveObjectify("road", c.n);
        EXPECT_TRUE(ObjectiveDisplay::GetMarkers().empty());
    }
    MissionUtility::Objectify("nosuchroad", 0, "label", true, true, 0.0f, 0.0f);
    EXPECT_TRUE(ObjectiveDisplay::GetMarkers().empty());

    const int tank = Unit("tank", {10, 0, 10});
    // The test keeps its own reference to the part until the end, so the pointer stays valid for
    // the comparison below.
    auto* part = new (true) KedoObject("Turret_Left");
    part->Attach(Object(tank));
    // The case differs from the part's real name, to prove that the lookup ignores it.
    MissionUtility::ObjectifyPiece(tank, "turret_LEFT", "label", false, true, 0.0f);
    ASSERT_EQ(ObjectiveDisplay::GetMarkers().size(), 1u);
    EXPECT_EQ(ObjectiveDisplay::GetMarkers()[0]->object, part);
    MissionUtility::ObjectifyPiece(tank, "no_such_part", "label", false, true, 0.0f);
    MissionUtility::Objectify(tank, "label", false, true, 0.0f);
    MissionUtility::Objectify(99999, "label", false, true, 0.0f);
    // Of the last three calls only the one on the unit itself adds a marker, so the count goes
    // from 1 to 2.
    ASSERT_EQ(ObjectiveDisplay::GetMarkers().size(), 2u);
    MissionUtility::RemoveObjectifyPiece(tank, "TURRET_left");
    ASSERT_EQ(ObjectiveDisplay::GetMarkers().size(), 1u);
    // The unit's marker must survive the removal of its part's marker, since each is matched by
    // its own object.
    EXPECT_EQ(ObjectiveDisplay::GetMarkers()[0]->object, Object(tank));
    MissionUtility::RemoveObjectify(tank);
    EXPECT_TRUE(ObjectiveDisplay::GetMarkers().empty());
    part->Release();
}

TEST_F(ScriptHudTest, HealthBarsGoOnAllFourViews) {
    const int tank = Unit("tank");
    MissionUtility::AddHealthBar(tank, "boss", 250.0f);
    MissionUtility::AddScreenTopHealthBar(tank, "boss");
    MissionUtility::AddHealthBar(99999, "nobody", 250.0f);
    for (int view = 0; view < 4; ++view) {
        ASSERT_EQ(HealthBarManager::mBarCount[view], 1) << view;
        // Both calls share one bar, which counts two uses and keeps the depth of 250 from the
        // first call, not the 300 of the screen-top one.
        EXPECT_EQ(HealthBarManager::mBarInfo[view][0].useCount, 2u);
        EXPECT_FLOAT_EQ(HealthBarManager::mBarInfo[view][0].maxDepth, 250.0f);
    }
    MissionUtility::RemoveHealthBar(tank);
    // Called twice to match the two uses added above.
    MissionUtility::RemoveHealthBar(tank);
    for (int view = 0; view < 4; ++view) EXPECT_EQ(HealthBarManager::mBarCount[view], 0) << view;
}

TEST_F(ScriptHudTest, ShakesGoToTheCutSceneCameraWhileOnePlays) {
    GameCamera* record = GameCamera::Instance(0);
    record->hasClassCamera = true;
    // A value that no shake would set, so that finding it unchanged shows the call went to the cut
    // scene alone.
    record->shakeTime = -1.0f;
    auto* cinematic = new Cinematic;
    ViewCinematic::SetCinematic(cinematic);
    cinematic->Release();
    // Missions call ShakeCamera(90, 0, 0.3) for a long, light shake: the first value is how long the
    // shake holds, the second its fade, the third its strength, for the cut-scene's shake as for the
    // cameras'. Three distinct values show each landing in its own place: 4 s, a fade of 1.5 s, 0.25.
    MissionUtility::ShakeCamera(4.0f, 1.5f, 0.25f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeTime, 5.5f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeFadeTime, 1.5f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeStrength, 0.25f);
    EXPECT_FLOAT_EQ(record->shakeTime, -1.0f);
    MissionUtility::StopCameraShake(0.75f);
    // Stopping sets the remaining time and the fade to the same 0.75, so what is left of the shake
    // is all fade.
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeTime, 0.75f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeFadeTime, 0.75f);
    ViewCinematic::SetCinematic(nullptr);
    // Puts the cut scene's shake time back to 0, so the check below can tell that the next shake
    // did not go there.
    ViewCinematic::Init();
    MissionUtility::ShakeCamera(4.0f, 1.5f, 0.25f);
    EXPECT_FLOAT_EQ(ViewCinematic::mShakeTime, 0.0f);
    EXPECT_FLOAT_EQ(record->shakeTime, 5.5f);
    EXPECT_FLOAT_EQ(record->shakeFade, 1.5f);
    EXPECT_FLOAT_EQ(record->shakeStrength, 0.25f);
    MissionUtility::StopCameraShake(0.75f);
    EXPECT_FLOAT_EQ(record->shakeTime, 0.75f);
    EXPECT_FLOAT_EQ(record->shakeFade, 0.75f);
}

TEST_F(ScriptHudTest, FieldOfViewInDegreesAndCameraFraming) {
    MissionUtility::SetFOV(90.0f);
    EXPECT_NEAR(gameVisWorld->GetCurrentCamera()->GetFov(), 3.14159265f / 2.0f, 1e-6f);
    MissionUtility::SetCameraAngle(0.7f);
    MissionUtility::SetCameraDistance(25.0f);
    MissionUtility::SetCameraOffset(Vector{1, 2, 3});
    const GameCamera* record = GameCamera::Instance(0);
    EXPECT_FLOAT_EQ(record->angle, 0.7f);
    EXPECT_FLOAT_EQ(record->distance, 25.0f);
    EXPECT_FLOAT_EQ(record->offset.z, 3.0f);
}
