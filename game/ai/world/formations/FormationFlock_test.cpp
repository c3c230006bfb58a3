#include "game/ai/world/formations/FormationFlock.h"

#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/formations/AIFormationCtrl.h"
#include "game/ai/world/formations/FlockQueries.h"
#include "game/ai/world/formations/Group.h"
#include "game/ai/world/formations/PlayerFormationCtrl.h"
#include "game/ai/world/formations/Rv_FormationFlockFollowTask.h"
#include "game/app/CmdInfoRecord.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/sounds/SoundStarts_test.h"
#include "game/objects/units/walker/WalkerClass.h"
#include "game/objects/units/walker/WalkerPhysics.h"

#include <cmath>

namespace {

using aiunittest::AiUnitTest;

struct Slot {
    float a, b;
};

// The slots of members 0..n-1 of a kind, in spacings.
std::vector<Slot> Slots(Formation kind, int n) {
    std::vector<Slot> out;
    for (int i = 0; i < n; ++i) {
        Slot s{};
        EXPECT_TRUE(FormationFlockCtrl::SlotOffset(kind, i, 4, 1.0f, 1.0f, {0, 0, 0}, s.a, s.b));
        out.push_back(s);
    }
    return out;
}

// The first order waiting on a unit's controller (0 when none).
int Waiting(const GameObject* unit) {
    const MessagePort& port = static_cast<Controller*>(unit->GetUserData(Controller::kUserDataId))->GetPort();
    const CmdInfoRecord* head = CmdInfoRecord::Queued(port);
    return head ? head->Get().command : 0;
}

class FlockTest : public AiUnitTest {
protected:
    void TearDown() override {
        for (FormationFlock* f : flocks) {
            if (f->IsLive()) f->Kill();
            f->Release();
        }
        if (gameSimWorld->GetPlayer(0)) gameSimWorld->SetPlayer(nullptr, 0);
        PlayerFormationCtrl::sHooks = {};
        AiUnitTest::TearDown();
    }
    // A flock of n units, the leader at the origin facing +z and the others spaced along x.
    FormationFlock* Flock(bool player, Formation kind, int n, float spacing = 10.0f) {
        auto* flock = new (true) FormationFlock(player, kind);
        flocks.push_back(flock);
        for (int i = 0; i < n; ++i) {
            GameObject* u = Unit(1, {float(i) * spacing, 0.0f, 0.0f});
            PhysicsOf(u)->top = 20.0f;
            if (kind == FORMATION_OFFSETS)
                flock->AddMemberWithOffset(u, {float(i) * 5.0f, 0.0f, float(i) * 3.0f});
            else
                flock->AddMember(u);
        }
        return flock;
    }
    static FormationFlockCtrl* Ctrl(const FormationFlock* f) { return f->GetFormationController(); }

    std::vector<FormationFlock*> flocks;
};

} // namespace

TEST(FormationSlots, EachKindPlacesItsMembersInItsRows) {
    struct Case {
        Formation kind;
        std::vector<Slot> expected;
    };
    const Case cases[] = {
        {FORMATION_LINE, {{0, 0}, {-1, 0}, {1, 0}, {-2, 0}, {2, 0}}},
        {FORMATION_COLUMN, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {FORMATION_RANKS, {{0, 0}, {-1, 0}, {1, 0}, {-2, 0}, {0, 1}, {-1, 1}}},
        {FORMATION_STAGGERED, {{0, 0}, {-1, 0}, {1, 0}, {-2, 0}, {-0.5f, 1}, {-1.5f, 1}, {0.5f, 1}, {0, 2}}},
        {FORMATION_WEDGE, {{0, 0}, {-0.5f, 1}, {0.5f, 1}, {-1, 2}, {0, 2}, {1, 2}, {-1.5f, 3}}},
    };
    for (const Case& c : cases) {
        const std::vector<Slot> got = Slots(c.kind, int(c.expected.size()));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].a, c.expected[i].a) << c.kind << " member " << i;
            EXPECT_FLOAT_EQ(got[i].b, c.expected[i].b) << c.kind << " member " << i;
        }
    }
    float a = 0, b = 0;
    for (Formation none : {FORMATION_NONE, Formation(2), Formation(5)})
        EXPECT_FALSE(FormationFlockCtrl::SlotOffset(none, 1, 4, 1.0f, 1.0f, {0, 0, 0}, a, b)) << none;
    // Offsets are world distances, whatever the spacing.
    ASSERT_TRUE(FormationFlockCtrl::SlotOffset(FORMATION_OFFSETS, 3, 4, 7.0f, 7.0f, {4, 9, -2}, a, b));
    EXPECT_FLOAT_EQ(a, 4.0f);
    EXPECT_FLOAT_EQ(b, -2.0f);
}

TEST_F(FlockTest, SlotsLieBehindAndBesideTheLeaderAtTheSeparation) {
    FormationFlock* flock = Flock(false, FORMATION_COLUMN, 3);
    FormationFlockCtrl* ctrl = Ctrl(flock);
    const float r = gGetVisualRadius(flock->GetLeader());
    ASSERT_GT(r, 0.0f);
    EXPECT_FLOAT_EQ(ctrl->GetFormationSeparation(), 6.0f * r);
    auto* task = new (true) Rv_FormationFlockFollowTask(ctrl);
    task->SetHeading(std::atan2(1.0f, 0.0f)); // the leader faces +z
    for (float factor : {1.0f, 2.0f}) {
        ctrl->SetFormationSeparationFactor(factor);
        task->CalculateFollowPositions(0.0f);
        const KedoVector3 slot = ctrl->GetMemberPosition(flock->GetMember(2));
        EXPECT_NEAR(slot.x, 0.0f, 1e-4f);
        EXPECT_NEAR(slot.z, -2.0f * 6.0f * r * factor, 1e-3f) << factor;
    }
    task->Release();
}

TEST_F(FlockTest, AWedgeLedByPlayerZeroIsTwiceAsWideAndHalfAsDeep) {
    FormationFlock* flock = Flock(false, FORMATION_WEDGE, 3);
    FormationFlockCtrl* ctrl = Ctrl(flock);
    const float s = ctrl->GetFormationSeparation();
    auto* task = new (true) Rv_FormationFlockFollowTask(ctrl);
    task->SetHeading(std::atan2(1.0f, 0.0f));
    for (bool player : {false, true}) {
        gameSimWorld->SetPlayer(player ? flock->GetLeader() : nullptr, 0);
        task->CalculateFollowPositions(0.0f);
        const KedoVector3 right = ctrl->GetMemberPosition(flock->GetMember(2));
        // Side vector at this heading is +x; the second row lies one row spacing behind.
        EXPECT_NEAR(right.x, (player ? 2.0f : 1.0f) * 0.5f * s, 1e-3f) << player;
        EXPECT_NEAR(right.z, -(player ? 0.5f : 1.0f) * s, 1e-3f) << player;
    }
    task->Release();
}

TEST_F(FlockTest, TheHeadingTurnsAtThreeQuartersOfSpeedOverSpreadOutsideTheDeadBand) {
    FormationFlock* flock = Flock(false, FORMATION_LINE, 2, 40.0f); // spread 40, top speed 20
    auto* task = new (true) Rv_FormationFlockFollowTask(Ctrl(flock));
    struct Case {
        float heading, dt, expected;
    };
    const float half = 1.5707964f;
    const Case cases[] = {
        {0.0f, 1.0f, 0.375f},                       // the leader faces +z, 90 degrees to the left
        {3.1415927f, 1.0f, 3.1415927f - 0.375f},    // from the other side it turns the other way
        {half - 0.05f, 1.0f, half - 0.05f},         // within the dead band: no turn
        {-3.1f, 1.0f, -3.1f - 0.375f + 6.2831855f}, // wraps past -pi
    };
    for (const Case& c : cases) {
        task->SetHeading(c.heading);
        task->CalculateFollowPositions(c.dt);
        EXPECT_NEAR(task->GetHeading(), c.expected, 1e-4f) << c.heading;
    }
    task->Release();
}

TEST_F(FlockTest, OffsetsOfMembersWithoutOneAndOfNonMembersAreHandledSafely) {
    FormationFlock* flock = Flock(false, FORMATION_OFFSETS, 3);
    GameObject* plain = Unit(1, {0, 0, 0});
    flock->AddMember(plain); // joins without an offset
    EXPECT_EQ(flock->GetOffsetCount(), 3);
    const KedoVector3 none = flock->GetMemberOffset(3);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    flock->SetMemberOffset(3, {9, 9, 9}); // nothing to overwrite
    EXPECT_EQ(flock->GetOffsetCount(), 3);
    GameObject* outsider = Unit(1, {0, 0, 0});
    EXPECT_FALSE(flock->RemoveMember(outsider));
    EXPECT_EQ(flock->GetOffsetCount(), 3);
    EXPECT_TRUE(flock->RemoveMember(plain)); // its (0, 0, 0) is not the leader's entry to lose
    EXPECT_EQ(flock->GetOffsetCount(), 3);
    EXPECT_TRUE(flock->RemoveMember(flock->GetMember(1)));
    ASSERT_EQ(flock->GetOffsetCount(), 2);
    EXPECT_FLOAT_EQ(flock->GetMemberOffset(1).x, 10.0f);
    // Outside offset mode no offset is kept.
    FormationFlock* line = Flock(false, FORMATION_LINE, 1);
    line->AddMemberWithOffset(Unit(1, {0, 0, 0}), {1, 2, 3});
    EXPECT_EQ(line->GetOffsetCount(), 0);
}

TEST_F(FlockTest, WhenTheLeaderOfAnOffsetsFlockDiesTheNextMemberBecomesTheOrigin) {
    FormationFlock* flock = Flock(false, FORMATION_OFFSETS, 4); // offsets (5i, 0, 3i)
    GameObject* second = flock->GetMember(1);
    Ctrl(flock)->Update(0.05f);
    flock->GetLeader()->Kill();
    Ctrl(flock)->Update(0.05f);
    ASSERT_EQ(flock->GetMemberCount(), 3);
    EXPECT_EQ(flock->GetLeader(), second);
    const float expected[3][2] = {{0, 0}, {5, 3}, {10, 6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(flock->GetMemberOffset(i).x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(flock->GetMemberOffset(i).z, expected[i][1]) << i;
    }
}

TEST_F(FlockTest, AnAiFormationWaitsWithItsLeaderWhileTheOthersFollowIt) {
    FormationFlock* flock = Flock(false, FORMATION_WEDGE, 3);
    auto* ctrl = static_cast<AIFormationCtrl*>(Ctrl(flock));
    ctrl->Update(0.05f); // enters WAIT: the leader is told to wait
    EXPECT_EQ(ctrl->GetState(), FsmController::WAIT);
    EXPECT_EQ(Waiting(flock->GetLeader()), CmdInfo::kWait);
    ctrl->Update(0.05f); // the follow task starts
    ctrl->Update(0.05f); // and tells the followers to follow, with their slots
    EXPECT_EQ(Waiting(flock->GetMember(1)), CmdInfo::kFollowLeader);
    EXPECT_EQ(Waiting(flock->GetMember(2)), CmdInfo::kFollowLeader);
    EXPECT_TRUE(ctrl->HasMemberPosition(flock->GetMember(2)));
    // A Goto goes to the leader alone; the flock is busy while the leader carries it out.
    ctrl->ForceCommand(AiUnitTest::Order(CmdInfo::kGoto));
    ctrl->Update(0.05f);
    EXPECT_EQ(Waiting(flock->GetLeader()), CmdInfo::kGoto);
    ctrl->QueueCommand(AiUnitTest::Order(CmdInfo::kStop));
    ctrl->Update(0.05f);
    EXPECT_TRUE(ctrl->IsBusy());
    EXPECT_EQ(ctrl->GetState(), FsmController::GOTO);
}

TEST_F(FlockTest, TheSquadStraysThreeTimesAsFarAsAnAiFormation) {
    FormationFlock* squad = Flock(true, FORMATION_WEDGE, 2);
    FormationFlock* ai = Flock(false, FORMATION_WEDGE, 2);
    EXPECT_FLOAT_EQ(Ctrl(ai)->GetOutOfFormationSeparation(), Ctrl(ai)->GetFormationSeparation());
    EXPECT_FLOAT_EQ(Ctrl(squad)->GetOutOfFormationSeparation(),
                    3.0f * Ctrl(ai)->GetOutOfFormationSeparation());
}

TEST_F(FlockTest, TheSquadIgnoresAGotoAndReturnsToFollowingAfterAnAttackEnds) {
    FormationFlock* squad = Flock(true, FORMATION_WEDGE, 3);
    FormationFlockCtrl* ctrl = Ctrl(squad);
    ctrl->Update(0.05f);
    EXPECT_EQ(ctrl->GetState(), FsmController::FOLLOW_LEADER);
    ctrl->ForceCommand(AiUnitTest::Order(CmdInfo::kGoto));
    ctrl->Update(0.05f);
    EXPECT_EQ(ctrl->GetState(), FsmController::NO_STATE);
    ctrl->ForceCommand(AiUnitTest::Order(CmdInfo::kFollow));
    ctrl->Update(0.05f);
    EXPECT_EQ(ctrl->GetState(), FsmController::FOLLOW_LEADER);

    struct Case {
        const char* name;
        bool hasTarget;
        bool killIt;
        bool befriend;
        bool ends;
    };
    const Case cases[] = {
        {"target dies", true, true, false, true},
        {"target turns friendly", true, false, true, true},
        {"no target", false, false, false, false},
    };
    for (const Case& c : cases) {
        GameObject* enemy = Unit(2, {100, 0, 0});
        ctrl->ForceCommand(
            AiUnitTest::Order(CmdInfo::kAttackTarget, c.hasTarget ? int(enemy->GetSeqNo()) : 0));
        for (int i = 0; i < 3; ++i) ctrl->Update(0.05f);
        EXPECT_EQ(ctrl->GetState(), FsmController::ATTACK) << c.name;
        EXPECT_EQ(Waiting(squad->GetMember(1)), c.hasTarget ? CmdInfo::kAttackTarget : CmdInfo::kWait)
            << c.name;
        if (c.killIt) enemy->Kill();
        if (c.befriend) enemy->SetTeam(1);
        for (int i = 0; i < 4; ++i) ctrl->Update(0.05f);
        EXPECT_EQ(ctrl->GetState(), c.ends ? FsmController::FOLLOW_LEADER : FsmController::ATTACK) << c.name;
        if (c.ends) {
            EXPECT_EQ(ctrl->GetCurrentCommand().command, 0) << c.name;
        }
    }
}

namespace {
bool gDisplay = true;
bool DisplayOn() {
    return gDisplay;
}
void DisplayEnable() {
    gDisplay = true;
}
void DisplayDisable() {
    gDisplay = false;
}
} // namespace

TEST_F(FlockTest, ALoneLeaderHidesTheSquadDisplayAndASecondMemberShowsItAgain) {
    PlayerFormationCtrl::sHooks = {DisplayOn, DisplayEnable, DisplayDisable, nullptr};
    gDisplay = true;
    FormationFlock* squad = Flock(true, FORMATION_WEDGE, 1);
    Ctrl(squad)->Update(0.05f);
    EXPECT_FALSE(gDisplay);
    squad->AddMember(Unit(1, {5, 0, 0}));
    Ctrl(squad)->Update(0.05f);
    EXPECT_TRUE(gDisplay);
}

TEST_F(FlockTest, TheSquadEndsWithItsLeaderAndTellsTheMatesToWait) {
    FormationFlock* squad = Flock(true, FORMATION_WEDGE, 3);
    GameObject* mate = squad->GetMember(1);
    Ctrl(squad)->Update(0.05f);
    squad->GetLeader()->Kill();
    Ctrl(squad)->Update(0.05f);
    EXPECT_FALSE(squad->IsLive());
    EXPECT_EQ(squad->GetMemberCount(), 0);
    EXPECT_EQ(Waiting(mate), CmdInfo::kWait);
}

// Members of a formation flock, leader included, are in formation; a unit alone or in a plain
// group is not. A walker its formation flock holds neither backs up to a slot behind it nor creeps
// the last metres: it turns round and walks at its share of its speed. Alone it backs up and creeps.
TEST_F(FlockTest, AWalkerInFormationTurnsRoundWhereAloneItWouldBackUp) {
    auto* cls = KedoCast<WalkerClass>(classtest::MakeClass(
        "squadwalker",
        "[GameObjectClass]\nclassLabel = \"walker\"\n[Physics]\nvelocForward = 6\nvelocReverse = 3\n",
        gWalkerClass));
    ASSERT_NE(cls, nullptr);
    const auto* model = KedoCast<WalkerPhysics>(cls->GetMesh()->GetPhysics());
    ASSERT_NE(model, nullptr);
    FormationFlock* flock = Flock(false, FORMATION_WEDGE, 2);
    GameObject* member = flock->GetMember(1);
    GameObject* alone = Unit(1, {50.0f, 0.0f, 0.0f});
    auto* group = new (true) Group("walkers");
    GameObject* grouped = Unit(1, {-50.0f, 0.0f, 0.0f});
    group->AddMember(grouped);
    // The teams by number, as the scripts that make them register them.
    TeamControllerManager* teams = gameSimWorld->GetTeamControllerManager();
    teams->AddTeam(flock);
    teams->AddTeam(group);
    EXPECT_TRUE(gIsInFormation(flock->GetLeader()));
    EXPECT_TRUE(gIsInFormation(flock->GetMember(1)));
    EXPECT_FALSE(gIsInFormation(alone));
    EXPECT_FALSE(gIsInFormation(grouped));
    EXPECT_FALSE(gIsInFormation(nullptr));

    struct Controls {
        float throttle, steer;
    };
    // The controls of a walker on the unit, facing +z, moving at the velocity towards the offset.
    auto drive = [&](GameObject* unit, const KedoVector3& velocity, const KedoVector3& offset) {
        auto* body = new (true) WalkerPhysics(*model, unit);
        float throttle = 9.0f, strafe = 9.0f, pitch = 9.0f, steer = 9.0f;
        body->CalcControls(velocity, {0.0f, 0.0f, 1.0f}, unit->GetPosition() + offset, throttle, strafe,
                           pitch, steer);
        body->Release();
        return Controls{throttle, steer};
    };
    // Its goal 10 m behind: alone (or in a plain group) it backs up at full reverse (3 of 3)...
    for (GameObject* single : {alone, grouped}) {
        const Controls back = drive(single, {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -10.0f});
        EXPECT_FLOAT_EQ(back.throttle, -1.0f);
        EXPECT_FLOAT_EQ(back.steer, 0.0f);
    }
    // ...in formation, leader or member, it turns round first, standing.
    for (GameObject* held : {flock->GetLeader(), member}) {
        const Controls turn = drive(held, {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -10.0f});
        EXPECT_FLOAT_EQ(turn.throttle, 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(turn.steer), 1.0f);
    }
    // 2 m short of its goal: alone it creeps at 0.2, in formation it keeps 3 of its 6.
    EXPECT_FLOAT_EQ(drive(alone, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 2.0f}).throttle, 0.2f);
    EXPECT_FLOAT_EQ(drive(member, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 2.0f}).throttle, 0.5f);
    teams->RemoveTeam(flock);
    teams->RemoveTeam(group);
    group->Kill();
    group->Release();
}

namespace {
bool gCutScene = false;
bool InCutScene() {
    return gCutScene;
}
} // namespace

TEST_F(FlockTest, AFallenMateSoundsDeath2OnceAndNeverDuringACutScene) {
    soundstarts::Start();
    PlayerFormationCtrl::sHooks.isCinematicView = InCutScene;
    struct Case {
        bool cutScene;
        size_t starts;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutScene);
        soundstarts::gStarts.clear();
        gCutScene = c.cutScene;
        FormationFlock* squad = Flock(true, FORMATION_WEDGE, 3);
        Ctrl(squad)->Update(0.05f);
        EXPECT_TRUE(soundstarts::Of("death2").empty());
        squad->GetMember(2)->Kill();
        for (int i = 0; i < 5; ++i) Ctrl(squad)->Update(0.05f);
        EXPECT_EQ(soundstarts::Of("death2").size(), c.starts);
        // The cut-scene ends: the mate that fell during it is not mourned afterwards.
        gCutScene = false;
        Ctrl(squad)->Update(0.05f);
        EXPECT_EQ(soundstarts::Of("death2").size(), c.starts);
        EXPECT_EQ(squad->GetMemberCount(), 2);
    }
    soundstarts::Stop();
}
