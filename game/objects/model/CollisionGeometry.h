// The polygon collision model of a class: a polygon soup with its box tree, loaded whole from the
// class's collision file (".col") and shared through the collision-geometry cache.
#pragma once

#include "engine/scene/collision/KedoAABB.h"

class KedoObject;

// What the cache passes on a miss: the class's geometry scale and template object. The file is
// loaded as it is; neither value changes it.
struct CollisionGeometryInfo {
    float scale = 1.0f;
    KedoObject* object = nullptr;
};

class CollisionGeometry : public KedoAABB {
public:
    KEDO_TYPE(CollisionGeometry, KedoAABB)

    // Loads the named file. A file that is missing or cannot be read is reported once (the cache
    // keeps the empty geometry under its name) and leaves the geometry empty: its users then go
    // without collision, and the game goes on.
    CollisionGeometry(const char* name, CollisionGeometryInfo* info);

    bool Loaded() const { return mLoaded; }

private:
    bool mLoaded = false;
};
