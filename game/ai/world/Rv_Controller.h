// The controller of one computer-driven unit. Orders arrive as CmdInfo records in its own port; each
// update it takes the next one when it may, maps the order's code to a state whose Init makes a task,
// runs the state's task, and sends the unit's controls, triggers, target and packed aim error to the
// ports of the unit's physics, weapons, turrets and other controllers, as a player's controller does.
// The vehicle controls, triggers, ranges and weapons are fields the tasks read and write directly.
#pragma once

#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/app/KeptRecord.h"

struct CraftAiParams;
class GameObject;
class Path;
class Physics;
class Rv_AiData;
class Rv_Avoid;
class Rv_Task;

// One entry of a unit's attack-pattern list: the task sub-state to run, its duration in seconds
// (negative: until changed) and a parameter.
struct AttackPatternDesc {
    int subState = 0;
    float duration = -1.0f;
    int parameter = 0;
};

class Rv_Controller : public Controller {
public:
    KEDO_TYPE(Rv_Controller, Controller)

    enum State : int {
        NO_STATE,
        START,
        WAIT,
        WAIT_LANDED,
        STOP,
        GOTO,
        FOLLOW,
        PATROL,
        ATTACK,
        DEFEND,
        FOLLOW_LEADER,
        SUBATTACK,
        LAND,
        TAKEOFF,
        CARGO,
        GARBAGE,
        DONE,
    };
    static constexpr int kMaxPatterns = 8;

    // A controller with the class defaults and a given footprint (units built outside a class).
    explicit Rv_Controller(KedoObject* object, int footprint = 1);
    // The controller a unit class names: ranges, firing ranges and attack patterns from the class's
    // AI parameters.
    Rv_Controller(GameObject* unit, const CraftAiParams* ai);
    // The copy for a cloned unit: orders, patterns, controls, ranges and state carried over; no
    // task, no weapons yet.
    Rv_Controller(const Rv_Controller& other, KedoObject* object);
    ~Rv_Controller() override;

    using Controller::CreateClone;
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    void Kill() override;
    void Update(float dt) override;
    KedoObject* GetTarget() const override { return target; }

    // Orders: SetCommand queues behind the current order when the scripts' queue switch is on and
    // replaces everything otherwise. A full port (28 orders) loses the order.
    void ForceCommand(const CmdInfo& cmd) override;
    void QueueCommand(const CmdInfo& cmd) override;
    void SetCommand(const CmdInfo& cmd) override;
    void SetDefendRange(float range) override { defendRange = range * range; }
    void SetPatrolRange(float range) override { patrolRange = range * range; }
    // Whether the current order, or the one about to be taken, has that name.
    bool IsCurCmd(const char* name) const override;
    void ClearCommand();
    bool IsExecutingPriorityTask() const;
    const CmdInfo& GetCurrentCommand() const { return current; }
    State GetState() const { return state; }
    State GetNextState() const { return nextState; }
    Rv_Task* GetTask() const { return task; }

    virtual void ChangeState(int code);
    virtual bool DoSubTask() { return false; }
    virtual bool ExecutingSubCommand() const { return false; }
    virtual bool IsEnemySuitable(const GameObject*) { return true; }
    virtual float GetRangeSqToConsiderEnemies() const { return attackRange; }

    // The unit: asked many times in every update, so during one it is the answer found at its start.
    GameObject* GetMe() const { return updatingMe ? updatingMe : FindMe(); }
    // Likewise the unit's physics, which no update replaces.
    Physics* GetPhysics() const { return updatingMe ? updatingPhysics : FindPhysics(); }
    // And its AI record.
    Rv_AiData* GetAiData() const { return updatingMe ? updatingAi : FindAiData(); }
    // Names the update running now (0 when none): no two updates of any controllers share one, so
    // an answer kept under it holds only within that update.
    unsigned int GetUpdateSerial() const { return updateSerial; }
    float GetStep() const { return step; }

    // The scripts' order-queue switch; the mission runtime registers it (unset: orders replace).
    using QueueFlagFunction = bool (*)();
    static QueueFlagFunction sGetQueueFlag;
    // The order codes' and states' name CRCs (code 11 has none).
    static unsigned int CommandNameCRC(int code);
    static unsigned int StateNameCRC(int state);

    // Vehicle controls and triggers of this update.
    float steer = 0.0f, pitch = 0.0f, strafe = 0.0f, throttle = 0.0f;
    bool firePrimary = false, fireSecondary = false, fireSpecialTrigger = false;
    bool deploy = false;
    KedoObject* target = nullptr; // not referenced; dropped once it is no longer live
    int footprint = 4;
    bool firstUpdate = true;
    float aimOffsetX = 0.0f, aimOffsetY = 0.0f;
    KedoObject* lockOnObject = nullptr;
    float lockTime = 0.0f;
    bool forced = false;
    bool busy = false;
    int subCommand = 0, subCommandStep = 0;
    KedoObject* primaryWeapon = nullptr;
    KedoObject* secondaryWeapon = nullptr;
    // Ranges, squared: engage (the scripts' attack range), defend and patrol.
    float attackRange = 800.0f * 800.0f;
    float defendRange = 300.0f * 300.0f;
    float patrolRange = 250000.0f;
    AttackPatternDesc patterns[kMaxPatterns];
    int patternCount = 0;
    // Copied from the order by ChangeState.
    int targetHandle = 0;
    Path* path = nullptr; // the current order holds the reference
    long flagWord = 0;
    bool primaryOn = false, primaryOff = false, secondaryOn = false, secondaryOff = false;
    float minPrimaryRange = 0.0f;
    float firingRange = 400.0f; // the maximum primary firing range
    float minSecondaryRange = 0.0f, maxSecondaryRange = 100.0f;
    bool explicitSecondary = false;
    // Whether scripts let the unit use its special weapon.
    bool fireSpecial = false;
    Rv_Avoid* avoidance = nullptr;

protected:
    void InitState();
    void CleanState();
    void DoState();
    // The task-done test of an ordered state: a finished task clears the order (when it is still
    // this state's) and returns to WAIT; otherwise the task runs.
    void DoOrdered(int code);
    void SetTask(Rv_Task* newTask);
    void ReleaseTask();
    void FireOverrides(long word, long pOn, long pOff, long sOn, long sOff);
    void CopyVehicleControls();
    virtual void SendVehicleControls(unsigned int packedAim);

    virtual void InitWait();
    virtual void DoWait();
    virtual void InitWaitLanded();
    virtual void DoWaitLanded();
    virtual void InitStop();
    virtual void InitGoto();
    virtual void InitFollow();
    virtual void InitPatrol();
    virtual void InitAttack();
    virtual void InitDefense();
    virtual void InitSubAttack() {}
    virtual void DoSubAttack();
    virtual void InitLand() {}
    virtual void DoLand() {}
    virtual void CleanLand() {}
    virtual void InitTakeoff() {}
    virtual void DoTakeoff() {}
    virtual void CleanTakeoff() {}

    float step = 0.0f;
    State state = NO_STATE;
    State nextState = WAIT;
    Rv_Task* task = nullptr;
    CmdInfo current;

private:
    // The unit while Update runs (its object is fixed, and cannot go away during its own update);
    // null otherwise.
    GameObject* updatingMe = nullptr;
    Physics* updatingPhysics = nullptr;
    Rv_AiData* updatingAi = nullptr;
    // The AI record, kept between updates (the controller's object never changes).
    KeptRecord<Rv_AiData> keptAi;
    unsigned int updateSerial = 0;
    static unsigned int sLastUpdateSerial;
    GameObject* FindMe() const;
    Physics* FindPhysics() const;
    Rv_AiData* FindAiData() const;
    void TakeOrder();
    void FirstUpdate();
    [[gnu::cold, gnu::noinline]] void PushPhysicsControls(MessagePort& port, KedoRef* object) const;
    [[gnu::cold, gnu::noinline]] void PushWeaponControls(MessagePort& port, bool hero, KedoRef* object,
                                                         unsigned int packedAim) const;
    void ReadAiParams(const CraftAiParams& ai);
};
