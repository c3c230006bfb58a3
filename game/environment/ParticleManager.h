// The particle manager: starts emitters and drops them once they have finished.
// (Stand-in: no emitter is started.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class ParticleEmitterDesc;

class ParticleManager {
public:
    // Starts an emitter of the description at the placement, relative to the parent when given.
    static void CreateObject(const KedoQuaternion& rotation, const KedoVector3& position,
                             ParticleEmitterDesc* desc, KedoObject* parent);
};
