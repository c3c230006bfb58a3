/*
 * Ties an emitter to its description: the constructor adds a reference when there is a
 * description, and the destructor releases it.
 */
#include "game/environment/ParticleEmitterObject.h"

#include "game/environment/ParticleEmitterDesc.h"

KEDO_TYPE_DEFINE(ParticleEmitterObject);

ParticleEmitterObject::ParticleEmitterObject(ParticleEmitterDesc* desc, const KedoQuaternion& q,
                                             const KedoVector3& p)
    : mDesc(desc) {
    if (mDesc) mDesc->AddRef();
    SetRotation(q);
    SetPosition(p);
}

ParticleEmitterObject::~ParticleEmitterObject() {
    if (mDesc) mDesc->Release();
}
