// One queued draw: what to draw (a segment of an object's geometry), where (its local-to-world
// matrix), and with which shader function, colours and render flags.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"

class KedoCamera;
class KedoObject;
class KedoSegment;
struct KedoRenderItem;

// A colour of four floats, r, g, b, a.
struct KedoColorValue {
    float r, g, b, a;
};

struct KedoRenderItem {
    KedoMatrix matrix;
    KedoSegment* segment;     // an item without a segment draws nothing
    const KedoObject* object; // the object that owns the geometry
    void (*shader)(KedoCamera*, const KedoRenderItem&);
    uint32_t immediate; // 1 when built on the caller's stack and drawn at once, 0 when queued
    KedoColorValue color;
    KedoColor terrainColor;
    uint32_t flags; // the flags handed to the geometry's Render
};
