// The scrolling and rotating kinds (Scrolling, AdditiveScrolling, Scrolling2V, AdditiveScrolling2V, Rotating,
// AdditiveRotating).
#pragma once

#include "engine/render/gc/gcMaterial.h"

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateScrollingMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
