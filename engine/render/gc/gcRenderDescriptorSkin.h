// Static driver data of skinned mesh batches (KEDO_FORMAT_WEIGHTS): float positions and blend
// records kept for skinning at each draw (gcCamera::RenderGamecubeIndexedSkin), the other
// attributes quantised, and an index list recorded for replay.
#pragma once

#include "engine/render/KedoRenderDescriptor.h"

// Builds or rebuilds d's skinned data; a descriptor holding other driver data is refused.
void gcInitRenderDescriptorSkin(KedoRenderDescriptor& d, bool dynamic);
