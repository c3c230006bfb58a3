/*
 * Small stateless queries that accept null objects and answer false, or a distance as for an
 * object without size or physics.
 */
#include "game/ai/world/AiQueries.h"

#include "game/ai/AiData.h"
#include "game/ai/world/AiTargeting.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <cmath>

bool gIsStatic(const KedoObject* object) {
    const GameObject* g = KedoCast<GameObject>(object);
    return g && (g->GetCategory() == 4 || g->GetCategory() == 5);
}

bool gIsDynamic(const KedoObject* object) {
    const GameObject* g = KedoCast<GameObject>(object);
    return g && !gIsStatic(g);
}

// A teamLink of 0 means no group, so two ungrouped objects do not match each other.
bool gAreSameGroup(const GameObject* a, const KedoObject* b) {
    const GameObject* other = KedoCast<GameObject>(b);
    return a && other && a->aiData && other->aiData && a->aiData->teamLink > 0 &&
           a->aiData->teamLink == other->aiData->teamLink;
}

// The radius is 0 without a collision shape, so the result is at least 1.
float gGetEffectiveHalfWidth(const GameObject* unit) {
    return gGetCollisionRadius(unit) + 1.0f;
}

float gGetLookAheadDist(const GameObject* unit, float speed) {
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    return physics ? physics->GetBrakingDist(speed) : 0.0f;
}

// With 90 degrees, (0, 0, 1) becomes (1, 0, 0); y is kept.
KedoVector3 gRotate(const KedoVector3& v, float degrees) {
    const float a = degrees * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    return KedoVector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}
