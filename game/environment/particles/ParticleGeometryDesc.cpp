/*
 * Defines the engine type of the geometry base class.
 */
#include "game/environment/particles/ParticleGeometryDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryDesc);
