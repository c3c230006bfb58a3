/*
 * Clones status data for another owner and takes damage from the shield before the hull.
 */
#include "game/objects/StatusData.h"

#include "engine/scene/objects/KedoObject.h"

KEDO_TYPE_DEFINE(StatusData);

KedoUserData* StatusData::CreateClone(KedoObject* owner) {
    auto* copy = new (true) StatusData(*this);
    copy->SetOwner(owner);
    return copy;
}

void StatusData::ApplyDamage(float damage) {
    if (damage < shield) {
        shield -= damage;
        return;
    }
    // Shield 30 and hull 100 under damage 50 end at shield 0 and hull 80; a hull of exactly 0 is
    // not yet exploded.
    hull -= damage - shield;
    shield = 0.0f;
    if (hull < 0.0f) exploded = true;
}
