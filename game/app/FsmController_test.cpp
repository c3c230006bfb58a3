#include "game/app/FsmController.h"

#include "engine/core/KedoStartup.h"
#include "game/objects/model/GameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Maps Stop, Wait, Goto and Patrol to their states, records what the state machine calls, and
// reports busy as the test sets it.
class Recorder : public FsmController {
public:
    using FsmController::FsmController;
    // Update clears pendingState before it enters a state, so an order code not listed here
    // normally leaves it at NO_STATE and the controller ends in state 0.
    void ChangeState(int code) override {
        switch (code) {
        case CmdInfo::kStop:
            pendingState = STOP;
            break;
        case CmdInfo::kWait:
            pendingState = WAIT;
            break;
        case CmdInfo::kGoto:
            pendingState = GOTO;
            break;
        case CmdInfo::kPatrol:
            pendingState = PATROL;
            break;
        default:
            break;
        }
    }
    void InitState() override {
        log += "I" + std::to_string(state) + " ";
        if (state == STOP && stopLeadsToWait) pendingState = WAIT;
    }
    void CleanState() override { log += "C" + std::to_string(state) + " "; }
    void DoState() override { log += "D" + std::to_string(state) + " "; }
    // The busy flag changes only when Update gets here, so setting taskBusy has no effect until
    // the next unforced step.
    void CheckTasks() override { busy = taskBusy; }

    bool taskBusy = false;
    bool stopLeadsToWait = false;
    std::string log;
};

CmdInfo Order(int code, int target = 0) {
    CmdInfo c;
    c.command = code;
    c.target = target;
    return c;
}

// The switch is registered as a plain function pointer, which can carry no state of its own, so
// its answer lives in a global.
bool gQueueSwitch = false;
bool QueueSwitch() {
    return gQueueSwitch;
}

class FsmControllerTest : public testing::Test {
protected:
    // The first step is taken here and its trace dropped, so traces in the tests begin by leaving
    // state 1.
    void SetUp() override {
        KedoStartup::InitEngine();
        owner = new (true) GameObject;
        fsm = new (true) Recorder(owner);
        fsm->Update(0.0f); // leaves state 0 for START
        fsm->log.clear();
    }
    void TearDown() override {
        // The pointer is static and would otherwise carry over into the next test.
        FsmController::sGetQueueFlag = nullptr;
        fsm->Kill();
        fsm->Release();
        owner->Release();
    }
    GameObject* owner = nullptr;
    Recorder* fsm = nullptr;
};

} // namespace

// Uses its own controller, because the fixture's has already taken its first step.
TEST_F(FsmControllerTest, TheFirstStepEntersStartAndStepsIt) {
    auto* fresh = new (true) Recorder(owner);
    EXPECT_EQ(fresh->GetState(), FsmController::NO_STATE);
    EXPECT_EQ(fresh->GetPendingState(), FsmController::START);
    fresh->Update(0.0f);
    EXPECT_EQ(fresh->log, "C0 I1 D1 ");
    EXPECT_EQ(fresh->GetState(), FsmController::START);
    fresh->Kill();
    fresh->Release();
}

TEST_F(FsmControllerTest, AQueuedOrderReplacesTheCurrentOneAtTheFirstStepWithBusyClear) {
    fsm->QueueCommand(Order(CmdInfo::kGoto, 11));
    fsm->QueueCommand(Order(CmdInfo::kWait));
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetCurrentCommand().command, CmdInfo::kGoto);
    EXPECT_EQ(fsm->GetCurrentCommand().target, 11);
    EXPECT_EQ(fsm->log, "C1 I5 D5 ");
    // Wait is held back from here on: CheckTasks now sets busy, and Update leaves the queue alone
    // until it is clear again.
    fsm->taskBusy = true;
    fsm->Update(0.0f);
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::GOTO); // waits while busy, not for the state to end
    EXPECT_EQ(fsm->PeekWhat(), CmdInfo::kWait);
    fsm->taskBusy = false;
    fsm->log.clear();
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::WAIT);
    EXPECT_EQ(fsm->log, "C5 I2 D2 ");
    EXPECT_EQ(fsm->PeekWhat(), 0);
}

TEST_F(FsmControllerTest, AForcedOrderDropsTheQueueAndIsTakenEvenWhileBusy) {
    fsm->taskBusy = true;
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    fsm->QueueCommand(Order(CmdInfo::kPatrol));
    // The flush drops Goto and Patrol, which leaves a port count of 1. The forced step does not
    // call CheckTasks, so taskBusy has no say in it.
    fsm->ForceCommand(Order(CmdInfo::kStop));
    EXPECT_TRUE(fsm->IsForced());
    EXPECT_EQ(fsm->GetPort().GetCount(), 1);
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::STOP);
    EXPECT_FALSE(fsm->IsForced());
    EXPECT_EQ(fsm->PeekWhat(), 0);
}

TEST_F(FsmControllerTest, SetCommandQueuesOrForcesAsTheScriptsSwitchSays) {
    FsmController::sGetQueueFlag = QueueSwitch;
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    // Queuing must be tried first: no Update runs in this test, so once an order is forced the
    // flag stays set. With the switch on, Goto and Wait make 2; with it off, the flush leaves Wait
    // alone.
    for (bool queue : {true, false}) {
        gQueueSwitch = queue;
        fsm->SetCommand(Order(CmdInfo::kWait));
        EXPECT_EQ(fsm->IsForced(), !queue);
        EXPECT_EQ(fsm->GetPort().GetCount(), queue ? 2 : 1) << queue;
        EXPECT_EQ(fsm->PeekWhat(), queue ? CmdInfo::kGoto : CmdInfo::kWait);
    }
    FsmController::sGetQueueFlag = nullptr; // unregistered: orders replace
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    fsm->SetCommand(Order(CmdInfo::kPatrol));
    EXPECT_EQ(fsm->GetPort().GetCount(), 1);
}

TEST_F(FsmControllerTest, TheTwentyNinthOrderIsLostAndTheFirstStaysAtTheHead) {
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    // One Goto and 27 Waits fill the 28 places, so the Patrol that follows is refused.
    for (int i = 1; i < 28; ++i) fsm->QueueCommand(Order(CmdInfo::kWait));
    EXPECT_EQ(fsm->GetPort().GetCount(), 28);
    fsm->QueueCommand(Order(CmdInfo::kPatrol));
    EXPECT_EQ(fsm->GetPort().GetCount(), 28);
    EXPECT_EQ(fsm->PeekWhat(), CmdInfo::kGoto);
    int patrols = 0;
    // With busy clear each step takes one order, so 28 steps empty the queue and would meet the
    // Patrol if it had been kept.
    for (int i = 0; i < 28; ++i) {
        fsm->Update(0.0f);
        patrols += fsm->GetCurrentCommand().command == CmdInfo::kPatrol;
    }
    EXPECT_EQ(patrols, 0);
}

TEST_F(FsmControllerTest, AQueuedNoCommandWaitsForAForceAndHoldsBackTheRest) {
    fsm->QueueCommand(Order(CmdInfo::kNoCommand));
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    // PeekWhat answers 0 for a queued kNoCommand just as for an empty queue, so Update never takes
    // it and the Goto behind it cannot reach the head.
    for (int i = 0; i < 3; ++i) fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::START);
    EXPECT_EQ(fsm->GetPort().GetCount(), 2);
    EXPECT_FALSE(fsm->IsCurCmd("Goto"));
    // Forcing the head takes it (no state), after which the Goto behind it moves up.
    fsm->FlushPendingCommands();
    fsm->ForceCommand(Order(CmdInfo::kNoCommand));
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::NO_STATE);
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::GOTO);
}

TEST_F(FsmControllerTest, RepeatCommandReentersTheStateAndMarksGotoAndPatrolToJoinClosest) {
    struct Case {
        int code;
        long flagsAfter;
    };
    for (const Case c : {Case{CmdInfo::kGoto, CmdInfo::kJoinClosest},
                         Case{CmdInfo::kPatrol, CmdInfo::kJoinClosest}, Case{CmdInfo::kWait, 0}}) {
        // Each case forces a fresh order, so the flag added to Goto or Patrol does not carry over
        // to Wait.
        fsm->ForceCommand(Order(c.code));
        fsm->Update(0.0f);
        fsm->RepeatCommand();
        EXPECT_EQ(fsm->GetCurrentCommand().flags, c.flagsAfter) << c.code;
        EXPECT_EQ(fsm->GetPendingState(), fsm->GetState()) << c.code;
        fsm->log.clear();
        // No order is waiting, so this step only re-enters the state: for Goto the trace is "C5 I5
        // D5 ".
        fsm->Update(0.0f);
        EXPECT_EQ(fsm->log, "C" + std::to_string(fsm->GetState()) + " I" + std::to_string(fsm->GetState()) +
                                " D" + std::to_string(fsm->GetState()) + " ")
            << c.code;
    }
}

TEST_F(FsmControllerTest, AnOrderThatSelectsNoStateLeavesStateZeroAndRepeatChangesNothingThere) {
    // Recorder does not map this code. The order still becomes the current one, but the state
    // drops to 0.
    fsm->ForceCommand(Order(CmdInfo::kGarbage));
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::NO_STATE);
    EXPECT_EQ(fsm->GetCurrentCommand().command, CmdInfo::kGarbage);
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->GetState(), FsmController::NO_STATE);
    // A Goto current in state 0 still gains the join-closest flag, but no state is re-entered.
    auto* plain = new (true) Recorder(owner);
    // Cancels the START that a new controller has pending, so that it stays in state 0.
    plain->SetPendingState(FsmController::NO_STATE);
    plain->ForceCommand(Order(CmdInfo::kTakeoff));
    plain->Update(0.0f);
    plain->ForceCommand(Order(CmdInfo::kGoto));
    // Called directly, without Update, so that Goto becomes current while ChangeState gets no
    // chance to select GOTO.
    plain->GetNextCommand();
    plain->RepeatCommand();
    EXPECT_EQ(plain->GetPendingState(), FsmController::NO_STATE);
    EXPECT_EQ(plain->GetCurrentCommand().flags, CmdInfo::kJoinClosest);
    plain->Kill();
    plain->Release();
}

TEST_F(FsmControllerTest, IsCurCmdSeesTheCurrentOrderAndTheOneAboutToBeTaken) {
    fsm->QueueCommand(Order(CmdInfo::kGoto));
    // True before any step has run: the order is at the head and busy is clear, so the next Update
    // will take it.
    EXPECT_TRUE(fsm->IsCurCmd("Goto"));
    EXPECT_TRUE(fsm->IsCurCmd("GOTO"));
    EXPECT_FALSE(fsm->IsCurCmd("Patrol"));
    fsm->Update(0.0f);
    EXPECT_TRUE(fsm->IsCurCmd("goto"));
    // Queued behind a busy controller the next order is not yet current; forced it is.
    fsm->taskBusy = true;
    fsm->ForceCommand(Order(CmdInfo::kPatrol));
    EXPECT_TRUE(fsm->IsCurCmd("Patrol"));
    fsm->Update(0.0f);
    fsm->QueueCommand(Order(CmdInfo::kStop));
    // This step is what sets busy, since the forced one before it skipped CheckTasks. Without it
    // Stop would already count as the current order.
    fsm->Update(0.0f);
    EXPECT_FALSE(fsm->IsCurCmd("Stop"));
    EXPECT_TRUE(fsm->IsCurCmd("Patrol"));
    EXPECT_FALSE(fsm->IsCurCmd(nullptr));
}

TEST_F(FsmControllerTest, AnInitStateThatAsksForAnotherStateSkipsTheStepOfTheFirst) {
    fsm->stopLeadsToWait = true;
    fsm->ForceCommand(Order(CmdInfo::kStop));
    fsm->Update(0.0f);
    // There is no D4: Update returns as soon as InitState has asked for WAIT, and the next step
    // enters that state.
    EXPECT_EQ(fsm->log, "C1 I4 ");
    fsm->log.clear();
    fsm->Update(0.0f);
    EXPECT_EQ(fsm->log, "C4 I2 D2 ");
}

TEST_F(FsmControllerTest, KillLeavesTheStateAndEmptiesTheCurrentOrderButKeepsTheQueue) {
    fsm->ForceCommand(Order(CmdInfo::kGoto, 5));
    fsm->Update(0.0f);
    fsm->QueueCommand(Order(CmdInfo::kWait));
    fsm->log.clear();
    fsm->Kill();
    // Kill runs CleanState but does not change the state number or flush the port, so the Wait is
    // still queued. TearDown kills the controller once more.
    EXPECT_EQ(fsm->log, "C5 ");
    EXPECT_EQ(fsm->GetCurrentCommand().command, 0);
    EXPECT_EQ(fsm->GetCurrentCommand().target, 0);
    EXPECT_EQ(fsm->PeekWhat(), CmdInfo::kWait);
}
