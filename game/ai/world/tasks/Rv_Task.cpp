/*
 * Drives the sub-state machine shared by the unit tasks. Execute compares the unit's hull and
 * shield with the values kept from the last call, enters a requested sub-state, and then runs its
 * DoState. Derived tasks supply the Init, Clean and Do steps and ask for changes through
 * nextSubState, where -1 means none. The rest are small helpers that pass work on to the movement
 * and attack members.
 */
#include "game/ai/world/tasks/Rv_Task.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/AiData.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"

namespace {

// The index is the sub-state's value, so the order must match UnitTaskState. A new sub-state needs
// its name at the same place.
const char* const kSubStateNames[TASK_STATE_COUNT] = {
    "NO_STATE", "START",     "GOTO",     "ATTACK",       "SHOOT", "KAMIKAZE", "BOMBARD",
    "BUZZ",     "BULLRUSH",  "ENCIRCLE", "RETREAT",      "FLEE",  "SIMPLE",   "LAZY",
    "MELEE",    "SECONDARY", "SLIDE",    "IN_FORMATION", "DONE",
};

} // namespace

int gFindSubTask(unsigned int crc) {
    for (int i = 0; i < TASK_DONE; ++i) {
        // The names are hashed in lower case with seed 0, so the CRC passed in must be made the
        // same way.
        if (CalcLowerCRC(kSubStateNames[i], 0) == crc) return i;
    }
    return -1;
}

Rv_Task::Rv_Task(Rv_Controller* owner_, GameObject* target)
    : FsmTask(owner_), owner(owner_), movement(owner_), targetHandle(gGetHandle(target)), attack(owner_) {
    // Taken at creation so that the first Execute has values to compare with.
    ReadDamage(lastHull, lastShield);
}

Rv_Task::~Rv_Task() = default;

GameObject* Rv_Task::GetMe() const {
    return owner ? owner->GetMe() : nullptr;
}

void Rv_Task::ReadDamage(float& hull, float& shield) const {
    const StatusData* record = status.Get([this] { return StatusData::Get(GetMe()); });
    // A missing record reads as 0, so losing it after positive values counts as damage.
    hull = record ? record->hull : 0.0f;
    shield = record ? record->shield : 0.0f;
}

void Rv_Task::Execute() {
    if (subState == TASK_DONE) return;
    float hull, shield;
    ReadDamage(hull, shield);
    // A drop in either value is enough, even if the other one rose.
    tookDamage = hull < lastHull || shield < lastShield;
    lastHull = hull;
    lastShield = shield;
    if (nextSubState != -1) {
        // On the very first entry this cleans a sub-state that was never initialised, so
        // CleanState must cope with that.
        CleanState();
        subState = nextSubState;
        // Cleared before InitState, or a request made there would be lost.
        nextSubState = -1;
        InitState();
        if (nextSubState != -1 || subState == TASK_DONE) return;
    }
    DoState();
}

void Rv_Task::Kill() {
    // Must run while subState still names the sub-state to clean.
    CleanState();
    subState = TASK_DONE;
    nextSubState = -1;
    FsmTask::Kill();
}

void Rv_Task::DoStationary() {
    gDoStationary(owner);
}

void Rv_Task::DoWait() {
    DoStationary();
    if (attack.GetSubTarget()) AimAt();
}

void Rv_Task::AimAt() {
    gAimAt(GetMe(), attack.GetAimVector());
}

void Rv_Task::SetGoto(const KedoVector3& dest, const KedoVector3& from, float speed, GameObject* target,
                      bool direct) {
    // IsTerminatingPoint is asked anew on each call, so a derived task may change its answer
    // between destinations.
    movement.Initialize(dest, from, speed, target, direct, IsTerminatingPoint());
}

void Rv_Task::InitAttack() {
    if (Rv_AiData* ai = gGetAiData(GetMe())) {
        ai->lastEnemyHitTime = -10.0f;
        ai->lastAttacker = 0;
    }
}
