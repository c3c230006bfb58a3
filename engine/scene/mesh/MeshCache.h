// The cache of loaded meshes: one entity per mesh name and scale, so that each mesh is loaded once
// and its users share it (normally by copying it). The cache holds one reference on each entity.
#pragma once

#include "engine/core/KedoCache.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/KedoMeshContext.h"

class MeshCache : public KedoCache<KedoEntity, KedoMeshContext> {
public:
    MeshCache() : KedoCache<KedoEntity, KedoMeshContext>("MeshCache") {}

    using KedoCache<KedoEntity, KedoMeshContext>::UseItem;
    // The entity of that mesh at that scale, with a reference for the caller; loaded, scaled and
    // prepared for drawing on first use. A negative scale asks for a height: the entity is scaled
    // so that its full height (twice its y half size) becomes -scale.
    KedoEntity* UseItem(const char* name, KedoMeshContext* context, float scale);

    // The key of a mesh at a scale: the name CRC of "name@scale" with three decimals.
    static unsigned int Key(const char* name, float scale);
    // The factor that scale asks for on an entity of these dimensions: scale itself, or for a
    // negative scale the factor giving that height. False (after a message) for a height over a zero
    // or negative half size, which no factor meets.
    static bool ScaleFactor(const char* name, const KedoVector4& dims, float scale, float& factor);
};
