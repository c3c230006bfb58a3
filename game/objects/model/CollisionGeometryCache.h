// The shared collision geometries of the visual world, by file name: every class naming the same
// ".col" file holds the one geometry loaded for it. Emptied with the classes at mission end.
#pragma once

#include "engine/core/KedoCache.h"
#include "game/objects/model/CollisionGeometry.h"

class CollisionGeometryCache : public KedoCache<CollisionGeometry, CollisionGeometryInfo> {
public:
    static CollisionGeometryCache* Get();

private:
    CollisionGeometryCache()
        : KedoCache<CollisionGeometry, CollisionGeometryInfo>("CollisionGeometryCache") {}
};
