/*
 * Turns an attack order into one broadcast to the mates and then watches whether its target still
 * holds. START asks for ATTACK through pendingState, entering ATTACK sends the order and leaving
 * it sends Stop.
 */
#include "game/ai/world/formations/Rv_FormationFlockAttackTask.h"

#include "game/app/CmdInfo.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"

Rv_FormationFlockAttackTask::Rv_FormationFlockAttackTask(FormationFlockCtrl* owner)
    : Rv_FormationFlockTask(owner, nullptr) {
    state = pendingState = START;
    hasTarget = false;
}

Rv_FormationFlockAttackTask::Rv_FormationFlockAttackTask(FormationFlockCtrl* owner, GameObject* targetObject)
    : Rv_FormationFlockTask(owner, targetObject) {
    state = pendingState = START;
    hasTarget = true;
}

Rv_FormationFlockAttackTask::~Rv_FormationFlockAttackTask() = default;

// The target is kept as a number and looked up at each call, so an object that has left the list
// yields null and not a stale pointer.
GameObject* Rv_FormationFlockAttackTask::Target() const {
    if (target == 0 || !gameSimWorld) return nullptr;
    GameObject* object = gameSimWorld->GetObjectList().FindSequence(unsigned(target));
    return object && object->IsLive() && object->GetPhysics() ? object : nullptr;
}

void Rv_FormationFlockAttackTask::InitState() {
    // hasTarget stays true after the target is gone, so a lost target ends the task instead of
    // turning it into free engagement.
    if (hasTarget && !Target()) {
        state = DONE;
        return;
    }
    if (state == START) {
        pendingState = ATTACK;
    } else if (state == ATTACK) {
        if (hasTarget)
            Broadcast(CmdInfo::kAttackTarget, target);
        else
            Broadcast(CmdInfo::kWait);
    }
}

void Rv_FormationFlockAttackTask::DoState() {
    if (state == DONE) return;
    if (hasTarget) {
        const GameObject* t = Target();
        if (!t || !IsMyEnemy(GetLeader(), t)) {
            pendingState = DONE;
            return;
        }
    }
}

void Rv_FormationFlockAttackTask::CleanState() {
    if (state == ATTACK) Broadcast(CmdInfo::kStop);
}
