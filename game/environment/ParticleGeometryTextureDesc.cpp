/*
 * Keeps a particle geometry's blend mode and its texture name, cut to 63 characters when longer.
 */
#include "game/environment/ParticleGeometryTextureDesc.h"

#include <cstdio>

KEDO_TYPE_DEFINE(ParticleGeometryTextureDesc);

void ParticleGeometryTextureDesc::SetTexture(const char* texture, int blendMode) {
    std::snprintf(mTexture, sizeof mTexture, "%s", texture);
    mBlendMode = blendMode;
}
