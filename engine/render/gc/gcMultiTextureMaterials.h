// The multi-texture kinds (Lightmap, Splat, Detailed, Gloss).
#pragma once

#include "engine/render/gc/gcMaterial.h"

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateMultiTextureMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
