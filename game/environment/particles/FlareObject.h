// A flare hung on a node of a unit's mesh: a coloured halo and a white flare drawn at the node
// while the camera is within range and looking its way.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/scene/objects/KedoObject.h"

class FlareObject : public KedoObject {
public:
    KEDO_TYPE(FlareObject, KedoObject)
    const char* GetTypeName() const override { return "<Unknown>"; }

    FlareObject(const KedoColor& colour, float size, float range);
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;

    KedoColor colour;
    float size;
    float range;
};
