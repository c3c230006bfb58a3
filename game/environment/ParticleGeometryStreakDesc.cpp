/*
 * Defines the type record for particle geometry of the streak kind.
 */
#include "game/environment/ParticleGeometryStreakDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryStreakDesc);
