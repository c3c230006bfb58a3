// One queued draw: what to draw (a segment of an object's geometry), where (its local-to-world
// matrix), and with which shader function, colours and render flags.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoList.h"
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

// The pool the queue takes its items from: 512 items to start with, 32 more each time a frame runs
// past the end. Items are recycled every scene; PurgeAll trims the pool back to 512.
class KedoRenderItemPurge : public KedoVisList<KedoRenderItem> {
public:
    static constexpr int kInitialItems = 512;
    static constexpr int kGrowth = 32;

    KedoRenderItemPurge();
    // Appends kGrowth fresh items and returns the node of the first of them.
    KedoListNode* AllocNext();
    // Removes items from the tail while more than kInitialItems remain.
    void PurgeAll();
};
