/*
 * Adapts the physics manager's ray test to the plain function the lightning is given: the result
 * is below 1 for a contact, and 1 also when no manager exists.
 */
#include "game/objects/model/SkyLightningLinks.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/objects/model/PhysicsManager.h"

namespace {

float RayHit(const KedoObject* ignore, const KedoVector3& start, const KedoVector3& end) {
    PhysicsManager* physics = PhysicsManager::Get();
    if (!physics) return 1.0f;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    return physics->RayHit(ignore, &hit, start, end, normal);
}

} // namespace

void SkyLightningLinks::Install() {
    SkyLightning::SetLinks({RayHit});
}
