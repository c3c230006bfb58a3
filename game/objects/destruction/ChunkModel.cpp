/*
 * Swaps and releases the two counted references of a debris kind.
 */
#include "game/objects/destruction/ChunkModel.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/RefHold.h"

KEDO_TYPE_DEFINE(ChunkModel);

ChunkModel::~ChunkModel() {
    Drop(model);
    Drop(trailEffect);
}

void ChunkModel::SetModel(KedoObject* mesh) {
    // Without this, dropping the last reference to the same mesh would destroy it before it is
    // held again.
    if (mesh == model) return;
    Drop(model);
    model = Hold(mesh);
}

void ChunkModel::SetTrailEffect(const char* name) {
    Drop(trailEffect);
    // Get hands out a reference of its own.
    if (name && name[0]) trailEffect = ParticleEmitterDesc::Get(name);
}
