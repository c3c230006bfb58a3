// The mesh cache.
#include "engine/scene/mesh/MeshCache.h"

#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "engine/scene/mesh/ObjectBuildUtils.h"
#include "host/os/OS.h"

// The text is formatted first and the CRC taken of the whole, so a change in either part gives
// another key.
unsigned int MeshCache::Key(const char* name, float scale) {
    char text[512];
    std::snprintf(text, sizeof text, "%s@%0.3f", name ? name : "", double(scale));
    return CalcStrCRC(text, 0);
}

bool MeshCache::ScaleFactor(const char* name, const KedoVector4& dims, float scale, float& factor) {
    factor = scale;
    if (scale >= 0.0f) return true;
    // The negated test refuses a NaN half size along with zero and negative ones.
    if (!(dims.y > 0.0f)) {
        host::os::Report("MeshCache: %s has no height to scale to %g\n", name ? name : "", double(-scale));
        return false;
    }
    // dims.y is half the height, so half the wanted height is divided by it: scale -4 over a half
    // size of 1 gives 2.
    factor = (-0.5f * scale) / dims.y;
    return true;
}

KedoEntity* MeshCache::UseItem(const char* name, KedoMeshContext* context, float scale) {
    const unsigned int key = Key(name, scale);
    if (Node* node = Find(key)) {
        node->GetValue()->AddRef();
        return node->GetValue();
    }
    KedoEntity* entity = new (false) KedoEntity(name, context);
    if (!entity) return nullptr;
    float factor = 1.0f;
    // After a refusal factor still holds the negative scale, so the result is tested first and the
    // entity keeps its loaded size.
    if (ScaleFactor(name, entity->GetDimensions(), scale, factor) && factor != 1.0f) entity->Scale(factor);
    ObjectBuildUtils::InitMesh(entity);
    return Store(key, entity);
}
