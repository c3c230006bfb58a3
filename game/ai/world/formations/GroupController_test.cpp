/*
 * Checks how a group passes orders to three units. A test forces or queues an order on the group's
 * controller, steps it with Update, then looks at what waits on each unit's own controller. The
 * units act only when ticked, so an order handed on stays visible until TickMembers lets them take
 * it; tests that give a second order tick in between.
 */
#include "game/ai/world/formations/GroupController.h"

#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/formations/Group.h"
#include "game/app/CmdInfoRecord.h"

namespace {

using aiunittest::AiUnitTest;

class GroupTest : public AiUnitTest {
protected:
    void SetUp() override {
        AiUnitTest::SetUp();
        group = new (true) Group(nullptr);
        for (int i = 0; i < 3; ++i) {
            units[i] = Unit(1, {float(i) * 10.0f, 0.0f, 0.0f});
            group->AddMember(units[i]);
            Tick(units[i]); // settle each unit's first state
        }
    }
    void TearDown() override {
        // A test may have killed the group already; the reference taken at creation is still
        // released here.
        if (group->IsLive()) group->Kill();
        group->Release();
        AiUnitTest::TearDown();
    }
    GroupController* Gc() const { return static_cast<GroupController*>(group->GetController()); }
    // Whether every member has the order waiting as the next one it takes.
    bool AllGiven(const char* name) const {
        for (GameObject* u : units)
            if (!Ctrl(u)->IsCurCmd(name)) return false;
        return true;
    }
    void TickMembers() {
        for (GameObject* u : units) Tick(u);
    }

    Group* group = nullptr;
    GameObject* units[3] = {};
};

} // namespace

TEST_F(GroupTest, EveryOrderWithAStateIsHandedOnUnchangedAndTheOthersAreNot) {
    struct Case {
        int code;
        int state;
        bool handedOn;
    };
    // FollowLeader selects a state but is not handed on, as InitFollowLeader does nothing. Garbage
    // comes right after it and expects NO_STATE, so an order without a state must not leave the
    // previous one standing.
    const Case cases[] = {
        {CmdInfo::kStop, FsmController::STOP, true},
        {CmdInfo::kWait, FsmController::WAIT, true},
        {CmdInfo::kGoto, FsmController::GOTO, true},
        {CmdInfo::kAttackTarget, FsmController::ATTACK, true},
        {CmdInfo::kDefend, FsmController::DEFEND, true},
        {CmdInfo::kFollowLeader, FsmController::FOLLOW_LEADER, false},
        {CmdInfo::kGarbage, FsmController::NO_STATE, false},
        {CmdInfo::kLandAndTakeoff, FsmController::NO_STATE, false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left waiting: the Defend handed on would otherwise still
        // be found when FollowLeader expects nothing.
        for (GameObject* u : units) Ctrl(u)->ForceCommand(Order(CmdInfo::kNoCommand));
        TickMembers();
        Gc()->ForceCommand(Order(c.code, 77, nullptr, 0));
        Gc()->Update(0.0f);
        EXPECT_EQ(Gc()->GetState(), c.state) << c.code;
        for (GameObject* u : units) {
            const CmdInfoRecord* record = CmdInfoRecord::Queued(Ctrl(u)->GetPort());
            const CmdInfo* head = record ? &record->Get() : nullptr;
            EXPECT_EQ(head != nullptr, c.handedOn) << c.code;
            if (head) {
                EXPECT_EQ(head->command, c.code);
                EXPECT_EQ(head->target, 77);
            }
        }
    }
}

TEST_F(GroupTest, AQueuedOrderWaitsForEveryMembersPriorityTaskAndAForcedOneDoesNot) {
    // Only the last member is busy, so CheckTasks has to look past the first two.
    Ctrl(units[2])->busy = true;
    Gc()->QueueCommand(Order(CmdInfo::kGoto));
    for (int i = 0; i < 3; ++i) Gc()->Update(0.0f);
    EXPECT_TRUE(Gc()->IsBusy());
    EXPECT_NE(Gc()->GetState(), FsmController::GOTO);
    EXPECT_FALSE(Ctrl(units[0])->IsCurCmd("Goto"));
    Ctrl(units[2])->busy = false;
    Gc()->Update(0.0f);
    EXPECT_EQ(Gc()->GetState(), FsmController::GOTO);
    EXPECT_TRUE(AllGiven("Goto"));
    // The members take the Goto here, so that the Stop below becomes the next order waiting.
    TickMembers();

    Ctrl(units[1])->busy = true;
    Gc()->ForceCommand(Order(CmdInfo::kStop));
    Gc()->Update(0.0f);
    EXPECT_EQ(Gc()->GetState(), FsmController::STOP);
    EXPECT_TRUE(AllGiven("Stop"));
}

TEST_F(GroupTest, ANewcomerIsGivenTheCurrentOrderWithTheOthers) {
    Gc()->ForceCommand(Order(CmdInfo::kPatrol));
    Gc()->Update(0.0f);
    TickMembers();
    GameObject* late = Unit(1, {50.0f, 0.0f, 0.0f});
    Tick(late);
    group->AddMember(late);
    // The members took the first Patrol in TickMembers, so AllGiven now sees it handed out a
    // second time, to old members as well as the new one. AllGiven covers only the units array,
    // hence the separate check of late.
    Gc()->Update(0.0f);
    EXPECT_TRUE(Ctrl(late)->IsCurCmd("Patrol"));
    EXPECT_TRUE(AllGiven("Patrol"));
    EXPECT_EQ(Gc()->GetCurrentCommand().flags & CmdInfo::kJoinClosest, CmdInfo::kJoinClosest);
}

TEST_F(GroupTest, KillingTheGroupTellsEveryMemberToWaitAndDropsItsQueue) {
    Gc()->ForceCommand(Order(CmdInfo::kGoto));
    Gc()->Update(0.0f);
    TickMembers();
    Ctrl(units[0])->busy = true;
    // No Update follows, so Defend is still queued when the group dies, and PeekWhat giving 0
    // means it was dropped.
    Gc()->QueueCommand(Order(CmdInfo::kDefend));
    group->Kill();
    EXPECT_TRUE(AllGiven("Wait"));
    EXPECT_EQ(Gc()->PeekWhat(), 0);
    EXPECT_EQ(Gc()->GetCurrentCommand().command, 0);
}

TEST_F(GroupTest, AttackTargetsAreMembersOfTheTargetTeamAndAnEmptyTeamGivesNone) {
    EXPECT_EQ(Gc()->GetAttackTarget(units[0], nullptr), nullptr);
    auto* empty = new (true) Group(nullptr);
    EXPECT_EQ(Gc()->GetAttackTarget(units[0], empty), nullptr);
    bool seen[3] = {};
    // With uniform draws, the chance that 200 of them miss one of the three members is about 3 x
    // (2/3)^200, or 2 in 10^35.
    for (int i = 0; i < 200; ++i) {
        GameObject* t = Gc()->GetAttackTarget(units[0], group);
        const int index = group->GetMemberIndex(t);
        // Stops the test before a negative index could reach seen.
        ASSERT_GE(index, 0);
        seen[index] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    empty->Kill();
    empty->Release();
}

TEST_F(GroupTest, MembersWithoutAControllerAreSkipped) {
    GameObject* bare = Make("bare", {0, 0, 0});
    group->AddMember(bare);
    Gc()->ForceCommand(Order(CmdInfo::kWait));
    Gc()->Update(0.0f); // hands on to the others and checks nobody's tasks on the bare one
    EXPECT_TRUE(AllGiven("Wait"));
    group->RemoveMember(bare);
}
