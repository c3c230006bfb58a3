// The particle manager: starts emitters and drops them once they have finished.
// (Stand-in: CreateObject starts nothing; a handled emitter is made and attached for its caller, and
// no update list keeps emitters running yet.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class ParticleManager {
public:
    // Starts an emitter of the description at the placement, relative to the parent when given.
    static void CreateObject(const KedoQuaternion& rotation, const KedoVector3& position,
                             ParticleEmitterDesc* desc, KedoObject* parent);
    // The same, listed and added to the scene only as asked; the caller gets the construction
    // reference and must release it. Null for a null description.
    static ParticleEmitterObject* CreateObjectHandled(const KedoQuaternion& rotation,
                                                      const KedoVector3& position, ParticleEmitterDesc* desc,
                                                      KedoObject* parent, bool addToList, bool addToScene);
    // Lists an existing object, with a reference.
    static void AddToUpdateList(ParticleEmitterObject* object);
    // Takes a listed object out of the scene and the list at once; false when it is not listed.
    static bool RemoveObject(ParticleEmitterObject* object);
};
