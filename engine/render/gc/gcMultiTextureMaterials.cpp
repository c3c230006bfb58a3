// The multi-texture kinds (Lightmap, Splat, Detailed, Gloss). (Stand-in: the factory makes them as Normal
// until they are built.)
#include "engine/render/gc/gcMultiTextureMaterials.h"

namespace gcMaterials {
KedoMaterial* CreateMultiTextureMaterial(const KedoMaterialDesc&, unsigned int) {
    return nullptr;
}
} // namespace gcMaterials
