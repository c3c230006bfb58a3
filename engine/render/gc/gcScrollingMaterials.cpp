// The scrolling and rotating kinds (Scrolling, AdditiveScrolling, Scrolling2V, AdditiveScrolling2V, Rotating,
// AdditiveRotating). (Stand-in: the factory makes them as Normal until they are built.)
#include "engine/render/gc/gcScrollingMaterials.h"

namespace gcMaterials {
KedoMaterial* CreateScrollingMaterial(const KedoMaterialDesc&, unsigned int) {
    return nullptr;
}
} // namespace gcMaterials
