// Particles joined into a textured ribbon that ends at the emitter.
// (Stand-in: the texture is kept; nothing is drawn yet.)
#pragma once

#include "game/environment/ParticleGeometryDesc.h"

#include <cstdio>

class ParticleGeometryStreakDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryStreakDesc, ParticleGeometryDesc)

    explicit ParticleGeometryStreakDesc(const char* texture) : ParticleGeometryDesc(KIND_STREAK) {
        std::snprintf(mTexture, sizeof mTexture, "%s", texture);
    }
    const char* GetTexture() const { return mTexture; }

private:
    char mTexture[64] = {};

    const char* GetTypeName() const override { return "ParticleGeometryStreakDesc"; }
};
