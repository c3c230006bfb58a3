// The base of the unit tasks: a sub-state machine of its own (a requested sub-state is entered at
// the start of the next Execute: Clean of the old, Init of the new, then Do unless the Init asked
// for yet another or ended the task), the targeting of its AttackHelper, and a flag that tells
// whether the unit lost hull or shield since the previous Execute.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/ai/world/AttackHelper.h"
#include "game/ai/world/GotoHelper.h"
#include "game/app/FsmTask.h"
#include "game/app/KeptRecord.h"

class GameObject;
class Path;
class Rv_Controller;
class StatusData;

// The sub-states of unit tasks; 5 to 15 are the attack patterns unit classes name.
enum UnitTaskState : int {
    TASK_NO_STATE,
    TASK_START,
    TASK_GOTO,
    TASK_ATTACK,
    TASK_SHOOT,
    TASK_KAMIKAZE,
    TASK_BOMBARD,
    TASK_BUZZ,
    TASK_BULLRUSH,
    TASK_ENCIRCLE,
    TASK_RETREAT,
    TASK_FLEE,
    TASK_SIMPLE,
    TASK_LAZY,
    TASK_MELEE,
    TASK_SECONDARY,
    TASK_SLIDE,
    TASK_IN_FORMATION,
    TASK_DONE,
    TASK_STATE_COUNT,
};

// The sub-state whose name has the CRC, searched among all but DONE; -1 when none.
int gFindSubTask(unsigned int crc);

class Rv_Task : public FsmTask {
public:
    Rv_Task(Rv_Controller* owner, GameObject* target);
    ~Rv_Task() override;

    void Execute() override;
    bool Done() const override { return subState == TASK_DONE; }
    void Kill() override;

    Rv_Controller* GetOwner() const { return owner; }
    GameObject* GetMe() const;
    AttackHelper& GetAttackHelper() { return attack; }
    int GetSubState() const { return subState; }
    int GetNextSubState() const { return nextSubState; }
    bool TookDamage() const { return tookDamage; }
    // Steers toward the AttackHelper's aim direction.
    void AimAt();
    // Hands the movement a new destination.
    void SetGoto(const KedoVector3& dest, const KedoVector3& from, float speed, GameObject* target,
                 bool direct);
    const KedoVector3& GetGotoPoint() const { return movement.GetDestination(); }
    void SetGotoSpeed(float speed) { movement.SetSpeed(speed); }
    Path* GetPath() const { return movement.GetPath(); }
    const GotoHelper& GetMovement() const { return movement; }
    virtual bool IsTerminatingPoint() const { return false; }

protected:
    virtual void InitState() {}
    virtual void CleanState() {}
    virtual void DoState() {}
    virtual void InitStationary() {}
    virtual void DoStationary();
    virtual void InitWait() { InitStationary(); }
    virtual void DoWait();
    // Clears the unit's grudge: who shot it last and when.
    virtual void InitAttack();
    virtual void CleanAttack() {}
    virtual void InitGoto() {}
    virtual void CleanGoto() { movement.ReleasePathing(); }
    virtual void DoGoto() { movement.Update(); }

    Rv_Controller* owner;
    GotoHelper movement;
    int subState = TASK_DONE;
    int nextSubState = -1;
    int targetHandle = 0;
    bool aimed = false;
    bool tookDamage = false;
    float lastHull = 0.0f, lastShield = 0.0f;
    float patternEndTime = 0.0f;
    AttackHelper attack;

private:
    void ReadDamage(float& hull, float& shield) const;

    // The unit's status record, read every execution.
    mutable KeptRecord<StatusData> status;
};
