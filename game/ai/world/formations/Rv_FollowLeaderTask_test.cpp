#include "game/ai/world/formations/Rv_FollowLeaderTask.h"

#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"

#include <cmath>

namespace {

using aiunittest::AiUnitTest;

constexpr unsigned int kFlyerType = CalcLowerCRC("FlyerPhysics", 0);

class FollowLeaderTest : public AiUnitTest {
protected:
    void TearDown() override {
        for (FormationFlock* f : flocks) {
            gameSimWorld->GetTeamControllerManager()->RemoveTeam(f);
            if (f->IsLive()) f->Kill();
            f->Release();
        }
        flocks.clear();
        for (int p = 0; p < 4; ++p) {
            if (gameSimWorld->GetPlayer(p)) gameSimWorld->SetPlayer(nullptr, p);
        }
        gameSimWorld->terrain = nullptr;
        AiUnitTest::TearDown();
    }
    // A flock whose leader stands at the origin facing +z and whose one follower stands at `at`
    // with `slot` stored as its slot. A player-led flock's leader is player 0's unit.
    GameObject* Follower(bool playerLed, const KedoVector3& at, const KedoVector3& slot, bool flyer = true) {
        auto* flock = new (true) FormationFlock(playerLed, FORMATION_WEDGE);
        flocks.push_back(flock);
        gameSimWorld->GetTeamControllerManager()->AddTeam(flock);
        leader = Unit(1, {0, 0, 0});
        PhysicsOf(leader)->top = 20.0f;
        if (playerLed) {
            leader->SetPlayerIndex(0);
            gameSimWorld->SetPlayer(leader, 0);
        }
        GameObject* follower = Unit(1, at, 1.0f, flyer ? kFlyerType : 0u);
        PhysicsOf(follower)->top = 20.0f;
        flock->AddMember(leader);
        flock->AddMember(follower);
        flock->GetFormationController()->StoreMemberPosition(follower, slot);
        return follower;
    }
    // Player 0's unit for an AI flock: at the origin facing +z.
    void Viewer() {
        GameObject* viewer = Unit(2, {0, 0, 0});
        viewer->SetPlayerIndex(0);
        gameSimWorld->SetPlayer(viewer, 0);
    }
    // Orders the unit to follow its leader and lets it settle into sliding.
    void Follow(GameObject* unit) {
        Ctrl(unit)->ForceCommand(Order(CmdInfo::kFollowLeader));
        Tick(unit, 3);
    }
    Rv_FollowLeaderTask* TaskOf(const GameObject* unit) {
        return static_cast<Rv_FollowLeaderTask*>(Ctrl(unit)->GetTask());
    }
    // A flat slab whose top is at height top, registered as the world's terrain when asked.
    GameObject* Slab(const KedoVector3& centre, float radius, float top, bool terrain) {
        GameObject* o = Add("slab", {centre.x, top - 1.0f, centre.z}, {0, 0, 0},
                            physicstest::Shape{PhysicsManager::kShapeMesh, radius, 1.0f});
        if (terrain) gameSimWorld->terrain = o;
        return o;
    }

    std::vector<FormationFlock*> flocks;
    GameObject* leader = nullptr;
};

TEST_F(FollowLeaderTest, AFollowerUnseenForLongerThanItsFlocksIntervalIsPoppedOntoItsSlot) {
    struct Case {
        const char* name;
        bool playerLed;
        KedoVector3 at; // the follower, the viewer standing at the origin facing +z
        float wait;     // seconds after it started sliding
        bool popped;
    };
    const KedoVector3 slot(10.0f, 0.0f, -30.0f);
    const Case cases[] = {
        {"squad, behind the player, 3.9 s", true, {0, 0, -300}, 3.9f, false},
        {"squad, behind the player, 4.1 s", true, {0, 0, -300}, 4.1f, true},
        {"squad, ahead but 450 away", true, {0, 0, 450}, 4.1f, true},
        {"squad, ahead and 300 away", true, {0, 0, 300}, 4.1f, false},
        {"AI flock, 4.1 s", false, {0, 0, -300}, 4.1f, false},
        {"AI flock, 20.1 s", false, {0, 0, -300}, 20.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.playerLed) Viewer();
        GameObject* follower = Follower(c.playerLed, c.at, slot);
        Follow(follower);
        ASSERT_NE(TaskOf(follower), nullptr);
        ASSERT_EQ(TaskOf(follower)->GetSubState(), TASK_SLIDE);
        gameSimWorld->simTime = TaskOf(follower)->GetLastCheck() + c.wait;
        Tick(follower);
        const KedoVector3 p = follower->GetWorldPosition();
        if (c.popped) {
            physicstest::ExpectVector(p, slot);
            EXPECT_EQ(TaskOf(follower)->GetNextSubState(), TASK_IN_FORMATION);
            EXPECT_FLOAT_EQ(follower->aiData->radarPosition.z, c.at.z);
        } else {
            EXPECT_FLOAT_EQ(p.z, c.at.z);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(FollowLeaderTest, APopStepsOutFromTheLeaderPastBlockedPlacesAndGivesUpAfterTen) {
    const KedoVector3 slot(0.0f, 0.0f, -40.0f);
    GameObject* follower = Follower(true, {0, 0, -300}, slot);
    // Something stands right beside the slot and beside the next place 20 further out.
    for (float z : {-40.0f, -60.0f})
        Add("rock", {1.5f, 0, z}, {0, 0, 0}, physicstest::Shape{PhysicsManager::kShapeMesh, 1.0f, 1.0f});
    Follow(follower);
    ASSERT_TRUE(TaskOf(follower)->PopPosition());
    physicstest::ExpectVector(follower->GetWorldPosition(), {0, 0, -80});
    // A ground unit over no terrain at all finds no place: it stays where it is.
    GameObject* walker = Unit(1, {50, 0, -300});
    flocks.back()->AddMember(walker);
    flocks.back()->GetFormationController()->StoreMemberPosition(walker, {50, 0, -40});
    Follow(walker);
    ASSERT_NE(TaskOf(walker), nullptr);
    EXPECT_FALSE(TaskOf(walker)->PopPosition());
    physicstest::ExpectVector(walker->GetWorldPosition(), {50, 0, -300});
}

TEST_F(FollowLeaderTest, AGroundUnitIsSnappedOnlyOntoOpenTerrainNearTheLeadersHeight) {
    struct Case {
        const char* name;
        float ground;    // the terrain's height under the spot
        bool roof;       // a bridge or roof spans the spot
        bool onBuilding; // a building stands on the terrain under the spot
        bool snapped;
    };
    const Case cases[] = {
        {"flat ground", 0.0f, false, false, true},
        {"39 above the leader", 39.0f, false, false, true},
        {"41 above the leader", 41.0f, false, false, false},
        {"41 below the leader", -41.0f, false, false, false},
        {"under a bridge", 0.0f, true, false, false},
        {"on a roof", 0.0f, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slab({0, 0, 0}, 200.0f, c.ground, true);
        if (c.roof) Slab({0, 0, 0}, 5.0f, c.ground + 12.0f, false);
        if (c.onBuilding) Slab({0, 0, 0}, 5.0f, c.ground + 6.0f, false);
        GameObject* unit = Unit(1, {100, 0, 100});
        KedoMatrix m;
        const bool got =
            Rv_FollowLeaderTask::sSnapObject(unit, {0, c.ground + 20.0f, 0}, {0, 0, 1}, {0, 0, 0}, &m);
        EXPECT_EQ(got, c.snapped);
        if (got) {
            EXPECT_NEAR(m.position.y, c.ground, 1e-3f);
        }
        TearDown();
        SetUp();
    }
    // Nothing below at all: the snap fails after a bounded number of probes.
    GameObject* unit = Unit(1, {100, 0, 100});
    KedoMatrix m;
    EXPECT_FALSE(Rv_FollowLeaderTask::sSnapObject(unit, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, &m));
}

TEST_F(FollowLeaderTest, ASlidingFollowerAimsPastItsSlotBehindAFastLeader) {
    struct Case {
        float leaderSpeed; // top speed 20: more than 10 is fast
        float beyond;
    };
    const KedoVector3 slot(0.0f, 0.0f, -30.0f);
    for (const Case c : {Case{15.0f, 100.0f}, Case{9.0f, 0.0f}}) {
        SCOPED_TRACE(c.leaderSpeed);
        GameObject* follower = Follower(true, {0, 0, -300}, slot);
        PhysicsOf(leader)->velocity = KedoVector3(0.0f, 0.0f, c.leaderSpeed);
        Follow(follower);
        Tick(follower);
        EXPECT_EQ(TaskOf(follower)->GetSubState(), TASK_SLIDE);
        physicstest::ExpectVector(PhysicsOf(follower)->steerTo, {0, 0, -30 + c.beyond});
        EXPECT_FLOAT_EQ(PhysicsOf(follower)->destSpeed, 20.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(FollowLeaderTest, OnItsSlotBehindAStillLeaderAFollowerWantsNoSpeedAndKeepsItsHeading) {
    const KedoVector3 slot(5.0f, 0.0f, -12.0f);
    GameObject* follower = Follower(false, slot, slot);
    Follow(follower);
    Tick(follower, 2);
    ASSERT_EQ(TaskOf(follower)->GetSubState(), TASK_IN_FORMATION);
    physicstest::ExpectVector(PhysicsOf(follower)->wanted, {0, 0, 0});
    physicstest::ExpectVector(PhysicsOf(follower)->facing, {0, 0, 1});
    // Beyond half a spacing past its half width it drives into the slot at full speed.
    follower->SetPosition(slot + KedoVector3(0.0f, 0.0f, -5.5f));
    Tick(follower);
    ASSERT_EQ(TaskOf(follower)->GetSubState(), TASK_IN_FORMATION);
    physicstest::ExpectVector(PhysicsOf(follower)->wanted, {0, 0, 20});
    // Left further behind than the flock allows, it slides again.
    follower->SetPosition(slot + KedoVector3(0.0f, 0.0f, -7.0f));
    Tick(follower, 2);
    EXPECT_EQ(TaskOf(follower)->GetSubState(), TASK_SLIDE);
}

TEST_F(FollowLeaderTest, WithNoSpacingTheFollowerOnItsSlotAimsAtTheSlotItself) {
    const KedoVector3 slot(5.0f, 0.0f, -12.0f);
    GameObject* follower = Follower(true, slot, slot);
    flocks.back()->GetFormationController()->SetFormationSeparationFactor(0.0f);
    PhysicsOf(leader)->velocity = KedoVector3(0.0f, 0.0f, 15.0f);
    Follow(follower);
    Tick(follower);
    ASSERT_EQ(TaskOf(follower)->GetSubState(), TASK_SLIDE);
    physicstest::ExpectVector(PhysicsOf(follower)->steerTo, slot);
}

TEST_F(FollowLeaderTest, AUnitOutOfEveryFlockStandsStill) {
    GameObject* unit = Unit(1, {0, 0, 0});
    Follow(unit);
    Tick(unit, 3);
    ASSERT_NE(TaskOf(unit), nullptr);
    EXPECT_FALSE(TaskOf(unit)->Done());
    EXPECT_EQ(Ctrl(unit)->GetState(), Rv_Controller::FOLLOW_LEADER);
}

} // namespace
