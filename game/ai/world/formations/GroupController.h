// The controller of a group: takes orders through the command queue and hands each one on to every
// member. Once handed on an order belongs to the members; the group only forwards the next one.
#pragma once

#include "game/app/Team.h"

class GroupController : public TeamController {
public:
    KEDO_TYPE(GroupController, TeamController)

    explicit GroupController(Team* team);
    ~GroupController() override;
    const char* GetTypeName() const override { return "<Unknown>"; }

    // Tells every member to wait and drops every queued order.
    void Kill() override;
    void ChangeState(int code) override;
    void InitState() override;
    void CleanState() override {}
    void DoState() override {}
    // Busy while any member runs a priority task: queued orders wait, forced ones go through.
    void CheckTasks() override;
    // A member of the team chosen uniformly at random; null for no team or an empty one.
    GameObject* GetAttackTarget(GameObject* attacker, Team* team) const override;

    virtual void InitWait();
    virtual void InitStop();
    virtual void InitGoto();
    virtual void InitFollow();
    virtual void InitPatrol();
    virtual void InitAttack();
    virtual void InitDefend();
    virtual void InitFollowLeader() {}
    virtual void InitLand();
    virtual void InitTakeoff();
    virtual void InitCargo();

    // The state an order selects for a group or an AI flock, copying what the state needs from the
    // current order; NO_STATE for an order neither acts on.
    static int StateForCommand(int code);
    void CopyForState(int code);
};
