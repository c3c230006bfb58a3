/*
 * Drives the script API's cut-scene calls in a small mission world and checks which of them reach
 * the current cut-scene. The fixture sets up a forward view, the cinematic view, two named units
 * and two paths, and starts the mission so that ids count from 1. Tests then build a cut-scene
 * with CreateCin and AddCameraShot, start it with RunCin, and look at the script's answers, the
 * node list or the camera. The current cut-scene, the id counter and the views are static state,
 * so every test relies on the teardown to clear them.
 */
#include "game/missions/utility/MissionUtility.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/missions/MissionWorld_test.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/CinInfo.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <gtest/gtest.h>

using namespace missiontest;

namespace {

// Derives from the mission world fixture, whose SetUp has to come first and TearDown last, because
// the views, paths and units here need its worlds.
class ScriptCinTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        ViewManager::Reset();
        ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ViewCinematic::Register();
        SimSetCurrentView(VIEW_FORWARD);
        ViewManager::SetActiveCamera(gameVisWorld->GetCurrentCamera());
        // Restarts the id counter, which is why the tests can expect a first id of 1.
        MissionUtility::MissionFeature::PreMission();
        Paths(PathFileWriter(6, 2)
                  .Path("cam", 2)
                  .Point(0, 5, 0, 2)
                  .Point(10, 5, 0, 2)
                  .Path("look", 2)
                  .Point(0, 0, 50, 3)
                  .Point(10, 0, 50, 3));
        a = Named("tank", "cin_a", {20, 0, 20});
        b = Named("tank", "cin_b", {-20, 0, 20});
    }
    // PostMission drops the script's cut-scene, but the view may still hold one, so it is cleared
    // separately before the views and the world go.
    void TearDown() override {
        MissionUtility::MissionFeature::PostMission();
        ViewCinematic::SetCinematic(nullptr);
        ViewManager::Reset();
        MissionWorldTest::TearDown();
    }
    // The name matters: shots refer to units by name CRC, so the two tanks need different ones.
    static int Named(const char* config, const char* name, const KedoVector3& p) {
        const int handle = Unit(config, p);
        if (GameObject* o = Object(handle)) o->SetNameCRC(CalcStrCRC(name, 0));
        return handle;
    }
    // A cut-scene of one fixed shot of `time` seconds, running; its id.
    int Running(float time = 3.0f) {
        // The shot is added before RunCin, so the cut-scene has something to play when it starts.
        const int id = MissionUtility::CreateCin();
        MissionUtility::AddCameraShot(id, Target{a, {0, 5, -10}}, Target{b, {}}, time, 1);
        MissionUtility::RunCin(id, true, true);
        return id;
    }
    int a = 0, b = 0;
};

TEST_F(ScriptCinTest, OnlyTheLatestIdIsCurrent) {
    const int first = Running();
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(MissionUtility::IsCinRunning(first));
    EXPECT_EQ(MissionUtility::GetCinId(first), 1);
    // Kept because CreateCin replaces sCinematic; the view's hold on the cut-scene keeps this
    // pointer valid afterwards.
    Cinematic* playing = MissionUtility::sCinematic;
    const int second = MissionUtility::CreateCin();
    EXPECT_EQ(second, 2);
    // The first still plays in the view, but its id is stale.
    EXPECT_EQ(ViewCinematic::GetCinematic(), playing);
    EXPECT_TRUE(playing->IsRunning());
    EXPECT_FALSE(MissionUtility::IsCinRunning(first));
    EXPECT_EQ(MissionUtility::GetCinId(first), -1);
    // The second cut-scene is current but was never run, so it isn't running and shows shot 0, not
    // the -1 of a stale id.
    EXPECT_FALSE(MissionUtility::IsCinRunning(second));
    EXPECT_EQ(MissionUtility::GetCinId(second), 0);
    EXPECT_EQ(MissionUtility::GetCinId(second + 1), -1);
    // A name with no scene behind it still creates a cut-scene and uses up an id.
    EXPECT_EQ(MissionUtility::RunCin("no such scene", false, true), 3);
}

// The counter reaches 3 before the mission ends; a carried-over count would make the last id 3
// instead of 1.
TEST_F(ScriptCinTest, IdsStartAgainWithEveryMission) {
    EXPECT_EQ(MissionUtility::CreateCin(), 1);
    EXPECT_EQ(MissionUtility::CreateCin(), 2);
    MissionUtility::MissionFeature::PostMission();
    EXPECT_EQ(MissionUtility::sCinematic, nullptr);
    MissionUtility::MissionFeature::PreMission();
    EXPECT_EQ(MissionUtility::CreateCin(), 1);
}

TEST_F(ScriptCinTest, StoppedCutSceneShowsShotZero) {
    const int id = Running();
    // The id is deliberately wrong: StopCin ignores it and stops the current cut-scene.
    MissionUtility::StopCin(12345);
    EXPECT_FALSE(MissionUtility::IsCinRunning(id));
    EXPECT_EQ(MissionUtility::GetCinId(id), 0);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
}

TEST_F(ScriptCinTest, CallsWithoutACurrentCutSceneDoNothing) {
    struct Case {
        const char* name;
        // Plain function pointers can't capture the fixture, so the unit handles come in as
        // arguments.
        void (*call)(int a, int b);
    };
    const Case cases[] = {
        {"run", [](int, int) { MissionUtility::RunCin(1, true, true); }},
        {"stop", [](int, int) { MissionUtility::StopCin(1); }},
        {"fixed shot",
         [](int a, int b) {
             // Both units are live, so the missing cut-scene is the only reason for this shot to
             // be dropped.
             MissionUtility::AddCameraShot(1, Target{a, {}}, Target{b, {}}, 2.0f, 1);
         }},
        {"path shot",
         [](int, int b) {
             MissionUtility::AddCameraShot(1, "cam", Target{b, {}}, 1);
         }},
        {"two paths", [](int, int) { MissionUtility::AddCameraShot(1, "cam", "look", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call(a, b);
        // None of the calls may create a cut-scene on its own or switch the view.
        EXPECT_EQ(MissionUtility::sCinematic, nullptr);
        EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
        EXPECT_FALSE(MissionUtility::IsCinRunning(1));
        EXPECT_EQ(MissionUtility::GetCinId(1), -1);
    }
}

TEST_F(ScriptCinTest, ShotsOnMissingUnitsAreLeftOut) {
    struct Case {
        const char* name;
        // In this table 1 as from stands for unit a and 2 as to stands for unit b; other values,
        // such as 0 and 999, are used as handles directly and match no unit.
        int from, to;
        const char* path;
        // Position nodes expected: one for a shot on a unit, one per point for a path, so "cam"
        // gives 2.
        int nodes;
    };
    const Case cases[] = {
        {"both live", 1, 2, nullptr, 1},
        {"camera unit missing", 0, 2, nullptr, 0},
        {"focus unit missing", 1, 999, nullptr, 0},
        {"path on a live unit", 0, 2, "cam", 2},
        {"path on a missing unit", 0, 999, "cam", 0},
        {"path that does not exist", 0, 2, "nowhere", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cut-scene for each case keeps nodes from adding up across the table.
        const int id = MissionUtility::CreateCin();
        const int from = c.from == 1 ? a : c.from;
        const int to = c.to == 2 ? b : c.to;
        if (c.path)
            MissionUtility::AddCameraShot(id, c.path, Target{to, {0, 1, 0}}, 1);
        else
            MissionUtility::AddCameraShot(id, Target{from, {}}, Target{to, {}}, 2.0f, 1);
        int nodes = 0;
        for (const CinInfo* n = MissionUtility::sCinematic->GetPositionHead(); n; n = n->GetNext()) ++nodes;
        EXPECT_EQ(nodes, c.nodes);
    }
}

TEST_F(ScriptCinTest, AShotOnAUnitPutsTheCameraAtItsOffset) {
    const int id = MissionUtility::CreateCin();
    MissionUtility::AddCameraShot(id, Target(a, Vector(0, 5, -10)), Target(b, Vector()), 2.0f, 1);
    MissionUtility::RunCin(id, true, true);
    // The camera travels there from where it was over the shot's time.
    MissionUtility::sCinematic->Update(1.0f);
    // Two steps of one second cover the shot's full 2.0 seconds, so the camera has arrived.
    MissionUtility::sCinematic->Update(1.0f);
    const KedoMatrix unit = Object(a)->GetWorldMatrix(); // the unit stands unturned
    const KedoVector3 camera = ViewManager::GetActiveCamera()->GetPosition();
    EXPECT_NEAR(camera.x - unit.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(camera.y - unit.position.y, 5.0f, 1e-3f);
    // Measured against the unit's own position, so the check holds wherever the unit stands.
    EXPECT_NEAR(camera.z - unit.position.z, -10.0f, 1e-3f);
}

TEST_F(ScriptCinTest, TwoPathShotsGoToTheCurrentCutScene) {
    const int id = MissionUtility::CreateCin();
    // The id is off by 7 on purpose, here and in RunCin, to show that both calls act on the
    // current cut-scene whatever id they get.
    MissionUtility::AddCameraShot(id + 7, "cam", "look", 3);
    MissionUtility::RunCin(id + 7, false, false);
    EXPECT_TRUE(MissionUtility::IsCinRunning(id));
    EXPECT_FALSE(ViewCinematic::mInteruptableFlag);
    // Equal to the sum of the two 3s on the "look" points; the 2s on "cam" would add up to 4.
    EXPECT_FLOAT_EQ(MissionUtility::sCinematic->GetEndTime(), 6.0f);
    // The flag is static and the fixture doesn't reset it, so the test puts it back for those that
    // follow.
    ViewCinematic::SetInteruptableFlag(true);
}

} // namespace
