#include "game/objects/model/CollisionGeometryCache.h"

CollisionGeometryCache* CollisionGeometryCache::Get() {
    // Never destroyed, like the class loader whose classes hold its geometries.
    static CollisionGeometryCache* cache = new CollisionGeometryCache;
    return cache;
}
