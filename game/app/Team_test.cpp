/*
 * Checks team membership, settings, pruning and the manager's look-up by number inside started
 * worlds. The fixture builds units complete enough to stay in a team through an update and holds
 * one reference to each until TearDown. MakeTeam leaves its reference with the test, which
 * therefore has to release the team itself, after Kill or before a manager's cleanup that does the
 * killing.
 */
#include "game/app/Team.h"

#include "game/ai/AiData.h"
#include "game/app/AppTestFixture_test.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/StatusData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// A kind that keeps the forward speed scripts set.
class SpeedPhysics : public Physics {
public:
    using Physics::Physics;
    void SetVelocForward(float value) override { velocForward = value; }
    float velocForward = 0.0f;
};

float VelocForward(const GameObject* o) {
    // Valid only for units from Unit, whose physics is a SpeedPhysics.
    return static_cast<SpeedPhysics*>(o->GetPhysics())->velocForward;
}

StatusData* Status(const GameObject* o) {
    return StatusData::Get(o);
}

class TeamTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartWorlds();
    }
    void TearDown() override {
        for (GameObject* o : units) o->Release();
        units.clear();
        classtest::FlushClasses();
        AppTest::TearDown();
    }
    // A unit with AI data, status data, physics and a controller, as units are built.
    GameObject* Unit() {
        auto* o = new (true) GameObject;
        ai.emplace_back();
        // A deque keeps its elements in place as it grows at the end, so this pointer stays valid
        // when later units are added.
        o->aiData = &ai.back();
        auto* status = new (true) StatusData(o);
        o->AttachUserData(status);
        // Attaching keeps a reference of the unit's own, so the creator's is given back; the same
        // goes for the physics and the controller below.
        status->Release();
        auto* physics = new (true) SpeedPhysics(o, KedoRigidBodyDesc{1.0f}, gGameObjectClass);
        o->AttachTransform(physics);
        physics->Release();
        // Without a controller, TeamController::Update would drop the unit from its team.
        auto* c = new (true) Controller(o);
        o->AttachUserData(c);
        c->Release();
        units.push_back(o);
        return o;
    }
    // A team with its controller attached, as the AI layer makes them.
    // Counts the orders repeated to newcomers.
    class CountingTeamController : public TeamController {
    public:
        using TeamController::TeamController;
        void RepeatCommand() override {
            ++repeats;
            TeamController::RepeatCommand();
        }
        int repeats = 0;
    };
    Team* MakeTeam(const char* name) {
        auto* team = new (true) Team(name);
        auto* controller = new (true) CountingTeamController(team);
        team->AttachUserData(controller);
        controller->Release();
        return team;
    }

    std::vector<GameObject*> units;
    std::deque<Rv_AiData> ai;
};

} // namespace

TEST_F(TeamTest, TeamNumbersAndObjectSequenceNumbersShareOneCounter) {
    ObjectList& list = gameSimWorld->GetObjectList();
    // Fixes the next number at 40: the team takes 40, its controller takes none, and the object
    // below takes 41.
    list.SetNextSequence(40);
    Team* team = MakeTeam("squad");
    EXPECT_EQ(team->GetTeamNumber(), 40);
    EXPECT_EQ(list.GetNextSequence(), 41u);
    GameObjectClass* cls = classtest::MakeClass("teamtest_unit", "[GameObjectClass]\n");
    ASSERT_NE(cls, nullptr);
    GameObjectDescriptor desc("teamtest_unit");
    desc.seqNo = list.TakeSequence();
    GameObject* obj = cls->Build(desc);
    EXPECT_EQ(obj->GetSeqNo(), 41u);
    EXPECT_EQ(list.FindSequence(40), nullptr); // the team's number names no object
    obj->Release();
    team->Kill();
    team->Release();
}

TEST_F(TeamTest, AMemberClaimedElsewhereKeepsItsLinkAndGetsNoSettings) {
    Team* team = MakeTeam("squad");
    auto* fsm = static_cast<CountingTeamController*>(team->GetController());
    GameObject* a = Unit();
    GameObject* claimed = Unit();
    // Any link above 0 makes AddMember treat the unit as claimed.
    claimed->aiData->teamLink = 7;
    Status(claimed)->SetHull(100.0f);
    // The team is still empty, so the value is only stored here and reaches the first unit through
    // AddMember.
    team->SetCurHealth(50.0f);
    team->AddMember(a);
    team->AddMember(claimed);
    EXPECT_EQ(team->GetMemberCount(), 2);
    EXPECT_EQ(a->aiData->teamLink, team->GetTeamNumber());
    EXPECT_FLOAT_EQ(Status(a)->GetHull(), 50.0f);
    EXPECT_EQ(claimed->aiData->teamLink, 7);
    EXPECT_FLOAT_EQ(Status(claimed)->GetHull(), 100.0f);
    EXPECT_EQ(fsm->repeats, 1); // only the newcomer that joined was sent the order
    team->Kill();
    team->Release();
}

TEST_F(TeamTest, SettingsSkipThePlayerAndReachLaterMembers) {
    Team* team = MakeTeam("squad");
    GameObject* player = Unit();
    GameObject* b = Unit();
    GameObject* c = Unit();
    gameSimWorld->SetPlayer(player, 0);
    Status(player)->SetHull(80.0f);
    // Joining before any setting is stored changes no values, so the checks below show what the
    // setters themselves skip.
    team->AddMember(player);
    team->AddMember(b);
    team->AddMember(c);
    team->SetCurHealth(50.0f);
    team->SetVelocForward(12.0f);
    EXPECT_FLOAT_EQ(Status(player)->GetHull(), 80.0f);
    EXPECT_FLOAT_EQ(Status(b)->GetHull(), 50.0f);
    EXPECT_FLOAT_EQ(VelocForward(c), 12.0f);
    // Joins after both setters ran, so its values come from ApplySettings in AddMember.
    GameObject* late = Unit();
    team->AddMember(late);
    EXPECT_FLOAT_EQ(Status(late)->GetHull(), 50.0f);
    EXPECT_FLOAT_EQ(VelocForward(late), 12.0f);
    gameSimWorld->SetPlayer(nullptr, 0);
    team->Kill();
    team->Release();
}

TEST_F(TeamTest, DeadMembersAreDroppedOnTheNextUpdateInOrder) {
    gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
    TeamControllerManager* manager = gameSimWorld->GetTeamControllerManager();
    ASSERT_NE(manager, nullptr);
    Team* team = MakeTeam("squad");
    manager->AddTeam(team);
    gameSimWorld->TeamControlAdd(team);
    GameObject* a = Unit();
    GameObject* b = Unit();
    GameObject* c = Unit();
    team->AddMember(a);
    team->AddMember(b);
    team->AddMember(c);
    b->Kill();
    // One reference is the fixture's and one the team's: killing a unit does not take it off the
    // list.
    EXPECT_EQ(b->GetRefCount(), 2);
    // The update drops the dead unit at index 1 and goes on with the third, which moves from index
    // 2 to 1.
    gameSimWorld->TeamControlUpdate(0.05f);
    ASSERT_EQ(team->GetMemberCount(), 2);
    EXPECT_EQ(team->GetMember(0), a);
    EXPECT_EQ(team->GetMember(1), c);
    EXPECT_EQ(team->GetMember(2), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(manager->GetTeam(team->GetTeamNumber()), team);
    // The manager's reference from AddTeam keeps the team alive until the cleanup.
    team->Release();
    gameSimWorld->TeamControlCleanup(); // releases the teams, kills controller and team
    EXPECT_EQ(manager->GetTeamCount(), 0);
    // Only the fixture's reference is left, so the team has let go of its member.
    EXPECT_EQ(a->GetRefCount(), 1);
}

// Look-ups by number answer from a copy of the manager's teams: after adding and removing, for
// few teams and for more than the copy holds, each number finds its team and no other.
TEST_F(TeamTest, TeamLookUpsFollowAddsAndRemovals) {
    for (int count : {3, 16, 17, 20}) {
        SCOPED_TRACE(count);
        gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
        TeamControllerManager* manager = gameSimWorld->GetTeamControllerManager();
        ASSERT_NE(manager, nullptr);
        std::vector<Team*> made;
        for (int i = 0; i < count; ++i) {
            // The teams share one name, so only the number can tell them apart.
            made.push_back(MakeTeam("squad"));
            manager->AddTeam(made.back());
        }
        const auto check = [&](const std::vector<Team*>& in) {
            for (Team* team : made) {
                const bool listed = std::find(in.begin(), in.end(), team) != in.end();
                EXPECT_EQ(manager->GetTeam(team->GetTeamNumber()), listed ? team : nullptr);
            }
            EXPECT_EQ(manager->GetTeam(0), nullptr);
            // Lies 1000 past the last number drawn, so no team made here has it.
            EXPECT_EQ(manager->GetTeam(made.back()->GetTeamNumber() + 1000), nullptr);
        };
        check(made);
        std::vector<Team*> left = made;
        // Takes out the first and the middle team: of 3 that leaves only index 2, of 20 it removes
        // indexes 0 and 10 and leaves 18.
        for (Team* gone : {made[0], made[count / 2]}) {
            manager->RemoveTeam(gone);
            left.erase(std::find(left.begin(), left.end(), gone));
        }
        check(left);
        manager->Cleanup();
        // The test's own references keep the teams alive after Cleanup, so their numbers can still
        // be read here.
        check({});
        for (Team* team : made) {
            team->Kill();
            team->Release();
        }
    }
}

TEST_F(TeamTest, RemovingANonMemberStillClearsItsLink) {
    Team* team = MakeTeam("squad");
    GameObject* outsider = Unit();
    outsider->aiData->teamLink = 9;
    // The unit is not on the list, so the result is false, but RemoveMember clears the link before
    // it searches.
    EXPECT_FALSE(team->RemoveMember(outsider));
    EXPECT_EQ(outsider->aiData->teamLink, 0);
    team->Kill();
    team->Release();
}

TEST_F(TeamTest, UnknownManagerNamesBuildNoManager) {
    gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
    EXPECT_NE(gameSimWorld->GetTeamControllerManager(), nullptr);
    // For an unknown name UseItem gives a plain wrapper whose Build returns null; the earlier
    // manager must not stay in place.
    gameSimWorld->CreateTeamControllerManager("NobodyMadeThis");
    EXPECT_EQ(gameSimWorld->GetTeamControllerManager(), nullptr);
    gameSimWorld->TeamControlUpdate(0.1f); // nothing without a manager
}
