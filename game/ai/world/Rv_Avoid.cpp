/*
 * Holds what the avoidance kinds share: the controller with its unit, a look-ahead that reads
 * blocked unless overridden, and the test for which hit objects a cast passes through.
 */
#include "game/ai/world/Rv_Avoid.h"

#include "game/ai/world/AiQueries.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(Rv_Avoid);

namespace {
constexpr unsigned int kIgnoreObstacle = 0x8;
constexpr int kPassThroughKind = 9;
} // namespace

Rv_Avoid::Rv_Avoid(Rv_Controller* controller)
    : mController(controller), mUnit(controller ? KedoCast<GameObject>(controller->GetObject()) : nullptr) {}

bool Rv_Avoid::LookAheadStatic(const KedoVector3&, const KedoVector3&, float, int, GameObject*) const {
    return false;
}

bool Rv_Avoid::ContinueCasting(const KedoObject* obstacle, int flags, const GameObject* target) const {
    const GameObject* g = KedoCast<GameObject>(obstacle);
    // Flags combine: 6 passes both dynamic objects and the unit's own team. The tests below these
    // two apply whatever the flags.
    if ((flags & 2) && gIsDynamic(obstacle)) return true;
    if ((flags & 4) && g && mUnit && g->GetTeam() == mUnit->GetTeam()) return true;
    if (gAreSameGroup(mUnit, obstacle)) return true;
    if (obstacle && obstacle == target) return true;
    return g && ((g->GetObjectFlags() & kIgnoreObstacle) || g->GetCategory() == kPassThroughKind);
}
