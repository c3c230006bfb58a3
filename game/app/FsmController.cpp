/*
 * Runs a team controller as a state machine fed by a queue of orders in its own port. Orders wait
 * there as reference-counted records until Update copies at most one per step into the current
 * order and lets the derived ChangeState pick a state for it. Every change of state passes through
 * pendingState, so that CleanState still sees the old state and InitState already sees the new
 * one.
 */
#include "game/app/FsmController.h"

#include "engine/core/KedoCRC.h"
#include "game/app/CmdInfoRecord.h"

KEDO_TYPE_DEFINE(FsmController);

FsmController::QueueFlagFunction FsmController::sGetQueueFlag = nullptr;

namespace {

const CmdInfoRecord* Head(const MessagePort& port) {
    return CmdInfoRecord::Queued(port);
}

} // namespace

FsmController::FsmController(KedoObject* owner) : Controller(owner) {}

// CleanState cannot run here, since the derived part is already gone; leaving the state is the job
// of Kill.
FsmController::~FsmController() {
    ClearCommand();
}

// Each row holds a unit's state and kept parts, then a group's. Parts are or-ed bits: go to keeps
// 1 | 2 | 4 = 7 for both.
const FsmController::CommandRoute& FsmController::RouteOf(int code) {
    constexpr uint8_t T = kKeepsTarget, P = kKeepsPath, F = kKeepsFlags, None = kKeepsNothing;
    // Indexed by order code.
    static constexpr CommandRoute kRoutes[CmdInfo::kCodeCount] = {
        {NO_STATE, None, NO_STATE, None},        // no command
        {STOP, P | F, STOP, None},               // stop
        {WAIT, None, WAIT, None},                // wait
        {GOTO, T | P | F, GOTO, T | P | F},      // go to
        {FOLLOW, T | P, FOLLOW, T | P},          // follow
        {PATROL, P | F, PATROL, P | F},          // patrol
        {ATTACK, T | F, ATTACK, T},              // attack a target
        {DEFEND, T | P, DEFEND, T | P},          // defend
        {FOLLOW_LEADER, F, FOLLOW_LEADER, None}, // follow the leader
        {LAND, P | F, LAND, None},               // land
        {TAKEOFF, None, TAKEOFF, None},          // take off
        {NO_STATE, None, NO_STATE, None},        // land and take off
        {CARGO, T | F, CARGO, None},             // cargo
        {GARBAGE, P | F, NO_STATE, None},        // garbage
    };
    static constexpr CommandRoute kNone{NO_STATE, None, NO_STATE, None};
    return code >= 0 && code < CmdInfo::kCodeCount ? kRoutes[code] : kNone;
}

void FsmController::Kill() {
    // The state is left first, while the current order still holds its target and path.
    CleanState();
    ClearCommand();
    Controller::Kill();
}

void FsmController::QueueCommand(const CmdInfo& cmd) {
    auto* record = new (true) CmdInfoRecord(cmd);
    if (!record) return;
    GetPort().PushObj(0, record); // the port's reference keeps it; a full port loses it
    record->Release();
}

void FsmController::ForceCommand(const CmdInfo& cmd) {
    // Flushing first leaves the new order alone at the head, where the forced step will take it.
    FlushPendingCommands();
    QueueCommand(cmd);
    forced = true;
}

void FsmController::SetCommand(const CmdInfo& cmd) {
    if (sGetQueueFlag && sGetQueueFlag())
        QueueCommand(cmd);
    else
        ForceCommand(cmd);
}

int FsmController::PeekWhat() const {
    const CmdInfoRecord* head = Head(const_cast<FsmController*>(this)->GetPort());
    return head ? head->Get().command : 0;
}

int FsmController::GetNextCommand() {
    const CmdInfoRecord* head = Head(GetPort());
    if (!head) {
        // Not an order (or an order killed while queued): drop it so it cannot block the queue.
        unsigned int channel = 0;
        MessagePort::Value value = 0;
        if (GetPort().GetCount() > 0) GetPort().Pop(channel, value);
        return 0;
    }
    // The copy must come before Pop, which may free the record that head points to.
    CmdInfoRecord::Assign(current, head->Get());
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    GetPort().Pop(channel, value); // the port's reference goes, and with it the queued copy
    return current.command;
}

void FsmController::ClearCommand() {
    CmdInfoRecord::Clear(current);
}

void FsmController::FlushPendingCommands() {
    GetPort().Flush();
}

void FsmController::RepeatCommand() {
    if (state != NO_STATE) pendingState = state;
    if (current.command == CmdInfo::kGoto || current.command == CmdInfo::kPatrol)
        current.flags |= CmdInfo::kJoinClosest;
}

bool FsmController::IsCurCmd(const char* name) const {
    const unsigned int crc = CalcLowerCRC(name ? name : "", 0);
    const unsigned int cur = CmdInfoRecord::NameCRC(current.command);
    if (cur != 0 && crc == cur) return true;
    const CmdInfoRecord* waiting = Head(const_cast<FsmController*>(this)->GetPort());
    // Mirrors the choice in Update: a forced order goes next even while busy, a queued one only
    // with busy clear.
    if (waiting && (forced || !busy)) {
        const unsigned int next = CmdInfoRecord::NameCRC(waiting->Get().command);
        return next != 0 && crc == next;
    }
    return false;
}

void FsmController::Update(float) {
    if (pendingState != NO_STATE) {
        CleanState();
        state = pendingState;
        // Cleared before InitState, so that a state requested there is kept.
        pendingState = NO_STATE;
        InitState();
    }
    bool take = false;
    if (forced) {
        forced = false;
        take = true;
    } else {
        CheckTasks();
        take = !busy && PeekWhat() != 0;
    }
    if (take) {
        CleanState();
        primaryFire = false;
        const int code = GetNextCommand();
        ChangeState(code);
        // If ChangeState selected nothing, this is NO_STATE and the controller idles in state 0.
        state = pendingState;
        pendingState = NO_STATE;
        InitState();
        // InitState asked for another state, so the next step enters that one and this one is
        // never stepped.
        if (pendingState != NO_STATE) return;
    }
    DoState();
}
