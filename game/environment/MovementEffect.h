// An effect emitter under a unit's node whose output follows the node's movement. (Stand-in: a plain
// handled emitter under the node; the two values of the class's effect entry are not used yet.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class MovementEffect {
public:
    // The emitter with a reference for the caller; null for a null description.
    static ParticleEmitterObject* Create(const KedoQuaternion& rotation, const KedoVector3& position,
                                         KedoObject* parent, ParticleEmitterDesc* desc, float valueA,
                                         float valueB);
};
