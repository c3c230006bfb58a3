// The controller of a computer-driven formation: the leader carries out each order as a unit order
// while the others follow it on their slots. When the leader is lost the next member leads.
#pragma once

#include "game/ai/world/formations/FormationFlockCtrl.h"

class AIFormationCtrl : public FormationFlockCtrl {
public:
    KEDO_TYPE(AIFormationCtrl, FormationFlockCtrl)

    AIFormationCtrl(Team* team, Formation kind);
    ~AIFormationCtrl() override;

    void Update(float dt) override;
    void ChangeState(int code) override;
    void InitState() override;
    void CleanState() override;
    void DoState() override;
    // Busy while the leader runs a priority task (an order queued for the flock waits for it).
    void CheckTasks() override;
    // The member of the team closest to the attacker.
    GameObject* GetAttackTarget(GameObject* attacker, Team* team) const override;
    float GetOutOfFormationSeparation() const override { return GetFormationSeparation(); }

private:
    // The order of each following state, whose end clears the current order.
    static int CommandOfState(int state);
    void StartFollowing();
    void ReleaseTask();
};
