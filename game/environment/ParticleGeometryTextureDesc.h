// Particles drawn as textured shapes (quads, streak and laser chains, domes, flat quads)
// through the renderer's particle cache of one texture and blend mode.
// (Stand-in: the texture and blend mode are kept; nothing is drawn yet.)
#pragma once

#include "game/environment/ParticleGeometryDesc.h"

class ParticleGeometryTextureDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryTextureDesc, ParticleGeometryDesc)

    ParticleGeometryTextureDesc(const char* texture, int blendMode) : ParticleGeometryDesc(KIND_TEXTURE) {
        SetTexture(texture, blendMode);
    }
    // Binds the cache of this texture and blend mode.
    void SetTexture(const char* texture, int blendMode);

    const char* GetTexture() const { return mTexture; }
    int GetBlendMode() const { return mBlendMode; }

private:
    char mTexture[64] = {};
    int mBlendMode = 0;

    const char* GetTypeName() const override { return "ParticleGeometryTextureDesc"; }
};
