/*
 * Lets a unit break off waiting, patrolling or defending to fight, and then go back. DoSubTask
 * parks the interrupted state in subCommand and its target in subCommandStep, points targetHandle
 * at the enemy and asks for SUBATTACK through nextState; a nonzero subCommand therefore means that
 * an order is parked. On later calls ShouldAttack judges the fight by the parked order, and when
 * it refuses, that order is put back. DoSubTask returns true when it has set nextState.
 */
#include "game/ai/world/Rv_OffensiveController.h"

#include "engine/core/KedoRand.h"
#include "game/ai/AiData.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/tasks/Rv_AttackTask.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(Rv_OffensiveController);

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

} // namespace

Rv_OffensiveController::Rv_OffensiveController(const Rv_OffensiveController& other, KedoObject* object)
    : Rv_Controller(other, object), nextSearchTime(other.nextSearchTime), anchorTime(other.anchorTime) {}

KedoUserData* Rv_OffensiveController::CreateClone(KedoObject* owner, bool) {
    return new (true) Rv_OffensiveController(*this, owner);
}

void Rv_OffensiveController::InitSubAttack() {
    SetTask(new (true) Rv_AttackTask(this, patterns, patternCount, gGetPointer(targetHandle), nullptr));
}

bool Rv_OffensiveController::DoSubTask() {
    if (state != WAIT && state != PATROL && state != DEFEND && state != SUBATTACK) return false;
    const float now = Now();
    const Rv_AiData* ai = GetAiData();
    if (subCommand == 0) {
        const bool hit = ai && now - ai->lastEnemyHitTime < 1.0f;
        // An empty search sets the timer; a hit less than a second old overrides it.
        if (!hit && now < nextSearchTime) return false;
        enemy = gChooseAttackTarget(this);
        if (!enemy) {
            nextSearchTime = now + 1.5f + KedoRandFloat();
            return false;
        }
    } else {
        GameObject* current = gGetPointer(targetHandle);
        // The attacker is looked up only when a player's shot may call the unit away from its target.
        GameObject* attacker = nullptr;
        if (state == SUBATTACK && current && current->GetPlayerIndex() < 0 && ai &&
            ai->GetPlayerShotMe(now) && (attacker = gGetPointer(ai->lastAttacker)) &&
            attacker->GetPlayerIndex() >= 0) {
            enemy = attacker;
            targetHandle = gGetHandle(attacker);
            // subCommand and subCommandStep stay untouched, so the first order can still be
            // resumed after the new fight.
            nextState = SUBATTACK;
            return true;
        }
        enemy = current;
    }
    // During a fight targetHandle names the enemy, so the order's own state and target come from
    // the parked pair.
    const int orderState = subCommand != 0 ? subCommand : state;
    const int orderHandle = subCommand != 0 ? subCommandStep : targetHandle;
    defended = orderState == DEFEND ? gGetPointer(orderHandle) : nullptr;
    bool attack;
    // A parked order outside SUBATTACK means the fight is over, so this leads to the restore
    // below.
    if ((subCommand != 0 && state != SUBATTACK) || !enemy)
        attack = false;
    else
        attack = ShouldAttack(orderState);
    if (subCommand == 0) {
        if (!attack) return false;
        subCommand = state;
        subCommandStep = targetHandle;
        targetHandle = gGetHandle(enemy);
        nextState = SUBATTACK;
        return true;
    }
    if (attack) return false;
    nextState = State(subCommand);
    targetHandle = subCommandStep;
    subCommand = 0;
    // The old anchors date from the fight; this makes the next patrol check take new ones.
    anchorTime = -100.0f;
    // The patrol resumes at the path point closest to the unit.
    if (nextState == PATROL) flagWord |= CmdInfo::kJoinClosest;
    return true;
}

bool Rv_OffensiveController::ShouldAttack(int s) {
    GameObject* me = GetMe();
    if (!me || !enemy) return false;
    const KedoVector3 mine = me->GetWorldPosition();
    const KedoVector3 theirs = enemy->GetWorldPosition();
    switch (s) {
    case WAIT:
        return true;
    case PATROL: {
        if (!path) return false;
        const float now = Now();
        // Anchors are reused for up to a second, which saves two path searches per call.
        if (anchorTime < now) {
            myAnchor = gGetClosestPointXZ(path, mine, nullptr);
            enemyAnchor = gGetClosestPointXZ(path, theirs, nullptr);
            anchorTime = now + KedoRandFloat();
        }
        // The ranges are squares: 50 from the path gives 2500, which passes a patrol range of 100
        // held as 10000.
        return gDistSqXZ(mine, myAnchor) < patrolRange && gDistSqXZ(theirs, enemyAnchor) < patrolRange &&
               gDistSqXZ(mine, theirs) < attackRange;
    }
    case DEFEND: {
        KedoVector3 point;
        if (path && path->GetPointCount() > 0)
            point = path->GetPoint(0).position;
        else if (defended)
            point = defended->GetWorldPosition();
        else
            return false;
        // The unit itself may stand exactly at the range; the enemy must be inside it.
        if (gDistSqXZ(mine, point) > defendRange) return false;
        if (!(gDistSqXZ(theirs, point) < defendRange)) return false;
        return gDistSqXZ(mine, theirs) < attackRange;
    }
    default:
        return false;
    }
}
