/*
 * Answers questions about single units for the formation code: group membership, size, and whether
 * a flier has overshot its slot. The queries keep no state, and only the flier query writes
 * anything, namely the caller's slot.
 */
#include "game/ai/world/formations/FlockQueries.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/objects/KedoObject.h"
#include "game/ai/AiData.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <algorithm>

namespace {

// A slot passed further back than 300 is turned round for after all.
constexpr float kFlyerPassedSq = 90000.0f;

} // namespace

bool gIsInFormation(const KedoObject* object) {
    const Rv_AiData* ai = gGetAiData(object);
    return ai && ai->teamLink >= 1 && KedoCast<FormationFlock>(gGetTeamPointer(ai->teamLink)) != nullptr;
}

float gGetVisualRadius(const KedoObject* object) {
    if (!object) return 0.0f;
    const KedoVector4& d = object->GetDimensions();
    return std::max(d.x, d.z);
}

bool gFlyerAdjustSlotPos(const GameObject* me, const GameObject* leader, KedoVector3* slot) {
    const Physics* physics = me ? me->GetPhysics() : nullptr;
    if (!physics || !leader || !slot || !physics->IsTypeID(CalcLowerCRC("FlyerPhysics", 0))) return false;
    // Only a flier whose slowest speed is not backward cannot turn round for a slot it passed.
    Physics::FlightValues flight;
    if (!physics->GetFlightValues(flight) || flight.minimumHybrid < 0.0f) return false;
    const KedoVector3 zero(0.0f, 0.0f, 0.0f);
    const KedoVector3 mine = me->GetWorldVelocity(zero);
    const KedoVector3 position = me->GetWorldPosition();
    // A follower or leader that stands still gives a product of 0, so the slot is left alone.
    if (DotProduct(mine, leader->GetWorldVelocity(zero)) <= 0.0f) return false;
    const KedoVector3 d = *slot - position;
    // The slot must lie behind the direction of flight, and height does not count towards the
    // distance. Flying at (0,0,50) with the slot 100 behind gives -5000 and 10000, so the slot
    // moves; at exactly 300 behind it stays.
    if (DotProduct(d, mine) >= 0.0f || d.x * d.x + d.z * d.z >= kFlyerPassedSq) return false;
    *slot = position;
    return true;
}
