#include "game/environment/ParticleManager.h"

void ParticleManager::CreateObject(const KedoQuaternion&, const KedoVector3&, ParticleEmitterDesc*,
                                   KedoObject*) {}
