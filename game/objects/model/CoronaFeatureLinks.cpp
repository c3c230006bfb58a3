/*
 * Fills two static hooks of CoronaFeature with local functions, so the coronas get a ray test and
 * an object to ignore without calling physics or views themselves.
 */
#include "game/objects/model/CoronaFeatureLinks.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/environment/sky/CoronaFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/ViewManager.h"

namespace {

bool RayTest(const KedoObject* ignored, const KedoVector3& from, const KedoVector3& to) {
    PhysicsManager* physics = PhysicsManager::Get();
    // Without a physics manager the answer is false.
    return physics && physics->RayTest(ignored, from, to);
}

const KedoObject* Followed() {
    return ViewManager::GetActiveObject(0);
}

} // namespace

void CoronaFeatureLinks::Install() {
    CoronaFeature::sRayTest = RayTest;
    CoronaFeature::sIgnored = Followed;
}
