/*
 * Defines the type record for particle geometry of the light kind.
 */
#include "game/environment/ParticleGeometryLightDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryLightDesc);
