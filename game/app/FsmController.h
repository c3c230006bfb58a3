// The base of the controllers that drive a whole team: a queue of pending orders (the controller's
// own port, 28 orders), the order being carried out and a small state machine over the controller
// states. A derived class decides which state an order selects and what entering, leaving and
// staying in a state does; Update takes at most one order per step.
#pragma once

#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"

class FsmTask;

class FsmController : public Controller {
public:
    KEDO_TYPE(FsmController, Controller)

    // The controller states, shared with the unit controllers.
    enum State : int {
        NO_STATE = 0,
        START = 1,
        WAIT = 2,
        WAIT_LANDED = 3,
        STOP = 4,
        GOTO = 5,
        FOLLOW = 6,
        PATROL = 7,
        ATTACK = 8,
        DEFEND = 9,
        FOLLOW_LEADER = 10,
        SUBATTACK = 11,
        LAND = 12,
        TAKEOFF = 13,
        CARGO = 14,
        GARBAGE = 15,
    };

    // What an order asks of the controllers that take it up: the state it selects and which parts of
    // the order that state keeps, for a unit's controller and for a group's (groups and flocks hand
    // orders on, so they keep less and take up fewer). NO_STATE for an order they do not act on.
    enum Keeps : uint8_t { kKeepsNothing = 0, kKeepsTarget = 1, kKeepsPath = 2, kKeepsFlags = 4 };
    struct CommandRoute {
        State unitState;
        uint8_t unitKeeps;
        State groupState;
        uint8_t groupKeeps;
    };
    // The route of an order code; codes out of range select nothing.
    static const CommandRoute& RouteOf(int code);

    explicit FsmController(KedoObject* owner);
    ~FsmController() override;
    const char* GetTypeName() const override { return "<Unknown>"; }

    void Kill() override;
    void Update(float dt) override;
    // A full queue loses the new order without a word; the order being carried out is unaffected.
    void QueueCommand(const CmdInfo& cmd) override;
    // Drops every queued order; the forced one is taken at the next step even while busy.
    void ForceCommand(const CmdInfo& cmd) override;
    // Queues while the scripts' order-queue switch is on, forces otherwise.
    void SetCommand(const CmdInfo& cmd) override;
    // Whether the current order, or the one the next step will take, has that name (any case).
    bool IsCurCmd(const char* name) const override;

    virtual void ChangeState(int code) = 0;
    virtual void InitState() = 0;
    virtual void CleanState() = 0;
    virtual void DoState() = 0;
    // The code of the first queued order, 0 when none is queued.
    virtual int PeekWhat() const;
    // Takes the first queued order as the current one and answers its code (0 when none).
    virtual int GetNextCommand();
    virtual void ClearCommand();
    virtual void FlushPendingCommands();
    // Writes the busy flag in derived classes; while busy, queued orders wait.
    virtual void CheckTasks() {}
    // Re-enters the current state (a unit joined the team) and makes a repeated go-to or patrol
    // resume from the point closest to each unit.
    virtual void RepeatCommand();

    int GetState() const { return state; }
    int GetPendingState() const { return pendingState; }
    void SetPendingState(int s) { pendingState = s; }
    const CmdInfo& GetCurrentCommand() const { return current; }
    bool IsForced() const { return forced; }
    bool IsBusy() const { return busy; }
    // Set by a derived class when the followers are to fire their primary weapons with the order.
    bool IsPrimaryFire() const { return primaryFire; }
    FsmTask* GetTask() const { return task; }

    // The scripts' order-queue switch; the mission runtime registers it (unset: orders replace).
    using QueueFlagFunction = bool (*)();
    static QueueFlagFunction sGetQueueFlag;

protected:
    int state = NO_STATE;
    int pendingState = START;
    bool forced = false;
    bool busy = false;
    CmdInfo current;
    FsmTask* task = nullptr; // the task of the current state, referenced; null when none
    int target = 0;
    Path* path = nullptr; // the current order holds the reference
    long flags = 0;
    bool primaryFire = false;
};
