/*
 * Passes the placement, description and parent on to ParticleManager::CreateObjectHandled and
 * leaves the last two values unread.
 */
#include "game/environment/MovementEffect.h"

#include "game/environment/ParticleManager.h"

ParticleEmitterObject* MovementEffect::Create(const KedoQuaternion& rotation, const KedoVector3& position,
                                              KedoObject* parent, ParticleEmitterDesc* desc, float, float) {
    return ParticleManager::CreateObjectHandled(rotation, position, desc, parent, true, true);
}
