// The environment-mapped kinds (PlanarReflective, CurvedReflective, NormalMapFade, NormalMapInvFade).
#pragma once

#include "engine/render/gc/gcMaterial.h"

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateEnvMapMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
