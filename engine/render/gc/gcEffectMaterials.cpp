// The bump and screen-effect kinds (Emboss, IceReflection, IceRefraction, Energy, Heat, Water). (Stand-in:
// the factory makes them as Normal until they are built.)
#include "engine/render/gc/gcEffectMaterials.h"

namespace gcMaterials {
KedoMaterial* CreateEffectMaterial(const KedoMaterialDesc&, unsigned int) {
    return nullptr;
}
} // namespace gcMaterials
