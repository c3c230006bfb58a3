/*
 * Defines the type record for the base class of particle geometry descriptions.
 */
#include "game/environment/ParticleGeometryDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryDesc);
