// Static driver data of environment-mapped mesh batches (planar-reflective material): float
// positions and normals kept to compute the sphere-map coordinates of the second texture set at
// each draw, under a recorded display list.
#pragma once

#include "engine/render/KedoRenderDescriptor.h"

class reflectionRenderDescriptorCooky;

// Null (and no cooky) for a descriptor without normals.
reflectionRenderDescriptorCooky* gcInitRenderDescriptorReflective(KedoRenderDescriptor& d, bool dynamic);
