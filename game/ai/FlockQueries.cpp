/*
 * Measures an object by the larger of its x and z dimensions, 0 for null, and answers false to
 * every slot adjustment without touching the position.
 */
#include "game/ai/FlockQueries.h"

#include "engine/scene/objects/KedoObject.h"

#include <algorithm>

float gGetVisualRadius(const KedoObject* object) {
    if (!object) return 0.0f;
    const KedoVector4& d = object->GetDimensions();
    return std::max(d.x, d.z);
}

bool gFlyerAdjustSlotPos(const GameObject*, const GameObject*, KedoVector3*) {
    return false;
}
