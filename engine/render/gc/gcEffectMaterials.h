// The bump and screen-effect kinds (Emboss, IceReflection, IceRefraction, Energy, Heat, Water).
#pragma once

#include "engine/render/gc/gcMaterial.h"

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateEffectMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
