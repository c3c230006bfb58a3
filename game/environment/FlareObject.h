// A flare drawn at the node it is attached to. (Stand-in: keeps its colour, size and range and
// draws nothing.)
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/scene/objects/KedoObject.h"

class FlareObject : public KedoObject {
public:
    KEDO_TYPE(FlareObject, KedoObject)

    FlareObject(const KedoColor& colour, float size, float range);

    KedoColor colour;
    float size;
    float range;
};
