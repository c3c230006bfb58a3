/*
 * Makes handled emitters for callers that keep them; the other calls do nothing, and RemoveObject
 * reports false for every object.
 */
#include "game/environment/ParticleManager.h"

#include "game/environment/ParticleEmitterObject.h"

void ParticleManager::CreateObject(const KedoQuaternion&, const KedoVector3&, ParticleEmitterDesc*,
                                   KedoObject*) {}

ParticleEmitterObject* ParticleManager::CreateObjectHandled(const KedoQuaternion& rotation,
                                                            const KedoVector3& position,
                                                            ParticleEmitterDesc* desc, KedoObject* parent,
                                                            bool, bool) {
    // Without a description nothing is allocated, so callers must be ready for null.
    if (!desc) return nullptr;
    auto* object = new (false) ParticleEmitterObject(desc, rotation, position);
    // Attaching makes the rotation and position given at construction relative to the parent.
    if (parent) object->Attach(parent);
    return object;
}

void ParticleManager::AddToUpdateList(ParticleEmitterObject*) {}

bool ParticleManager::RemoveObject(ParticleEmitterObject*) {
    return false;
}
