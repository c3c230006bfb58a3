// The environment-mapped kinds (PlanarReflective, CurvedReflective, NormalMapFade, NormalMapInvFade).
// (Stand-in: the factory makes them as Normal until they are built.)
#include "engine/render/gc/gcEnvMapMaterials.h"

namespace gcMaterials {
KedoMaterial* CreateEnvMapMaterial(const KedoMaterialDesc&, unsigned int) {
    return nullptr;
}
} // namespace gcMaterials
