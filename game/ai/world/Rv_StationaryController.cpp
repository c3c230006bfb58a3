/*
 * Narrows the base controller's choice of enemies: IsEnemySuitable rejects null objects, measures
 * the distance in the XZ plane against GetRangeSqToConsiderEnemies, and asks gAbleToHit only about
 * objects inside it.
 */
#include "game/ai/world/Rv_StationaryController.h"

#include "game/ai/world/AiTargeting.h"
#include "game/objects/model/GameObject.h"

#include <algorithm>

KEDO_TYPE_DEFINE(Rv_StationaryController);

Rv_StationaryController::Rv_StationaryController(GameObject* unit, const CraftAiParams* ai)
    : Rv_Controller(unit, ai) {
    nextState = STOP;
}

KedoUserData* Rv_StationaryController::CreateClone(KedoObject* owner, bool) {
    return new (true) Rv_StationaryController(*this, owner);
}

float Rv_StationaryController::GetRangeSqToConsiderEnemies() const {
    // attackRange is already a square and firingRange is not: a firingRange of 200 counts as
    // 40000.
    return std::min(attackRange, firingRange * firingRange);
}

bool Rv_StationaryController::IsEnemySuitable(const GameObject* object) {
    const GameObject* me = GetMe();
    return me && object &&
           gDistSqXZ(object->GetWorldPosition(), me->GetWorldPosition()) < GetRangeSqToConsiderEnemies() &&
           gAbleToHit(me, object);
}
