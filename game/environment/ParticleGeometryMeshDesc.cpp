/*
 * Defines the type record for particle geometry of the mesh kind.
 */
#include "game/environment/ParticleGeometryMeshDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryMeshDesc);
