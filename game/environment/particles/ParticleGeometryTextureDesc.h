// Particles drawn as textured shapes through the renderer's particle cache of one texture and
// blend mode: camera-facing quads, streak chains, laser bolts, domes facing the camera and flat
// quads, by the emitter type of the description.
//
// Every texture geometry shares one dome material and dome (sphere particles); the first made
// builds them and the last released frees them.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/environment/particles/ParticleGeometryDesc.h"

class KedoMaterial;
class KedoParticleCache;
struct Particle;

class ParticleGeometryTextureDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryTextureDesc, ParticleGeometryDesc)

    // The dome: a pole and rings of 5, 10 and 20 vertices at 30, 60 and 90 degrees from it.
    static constexpr int kDomeVertices = 36;
    static constexpr int kDomeTriangles = 50;
    struct Dome {
        KedoVector3 positions[kDomeVertices];
        float uvs[kDomeVertices][2];
        std::uint16_t indices[3 * kDomeTriangles];
    };

    // Takes the cache of this texture and blend mode from the current video device.
    ParticleGeometryTextureDesc(const char* texture, int blendMode);
    ~ParticleGeometryTextureDesc() override;
    ParticleGeometryTextureDesc(const ParticleGeometryTextureDesc&) = delete;
    ParticleGeometryTextureDesc& operator=(const ParticleGeometryTextureDesc&) = delete;

    // Takes the cache for the pair, releasing the one held before.
    void SetTexture(const char* texture, int blendMode);

    // A new chain (streaks, lasers) starts with the next particle.
    void Begin(KedoCamera*) override { mChainStart = true; }
    void CreateParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, float age,
                        ParticleEmitterDesc* desc, std::uint8_t index) override;
    // Hands one evaluated particle to the cache in the shape of the emitter type.
    virtual void AddParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, Particle& p,
                             float age);

    const char* GetTexture() const { return mTexture; }
    int GetBlendMode() const { return mBlendMode; }
    KedoParticleCache* GetCache() const { return mCache; }

    static int sPGT_RefCount;
    static KedoMaterial* sPGT_SphereMaterial;
    static Dome* sSphereDesc;

private:
    // Builds the dome material and the dome; frees them.
    static void PGT_CreateMaterial();
    static void PGT_ReleaseMaterial();
    void AddSphere(KedoCamera* camera, const Particle& p);

    KedoParticleCache* mCache = nullptr;
    bool mChainStart = true;
    KedoVector3 mLastChainPos{0.0f, 0.0f, 0.0f};
    float mBirthAngle = 0.0f;
    char mTexture[64] = {};
    int mBlendMode = 0;

    const char* GetTypeName() const override { return "ParticleGeometryTextureDesc"; }
};
