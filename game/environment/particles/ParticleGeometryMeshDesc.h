// Particles drawn as a small mesh each, turned by the particle's start rotation and spin. During
// the scene pass the particles are queued in the mesh cache (at most its slot count per view); the
// view renderer draws the queue after the scene.
//
// Every mesh geometry shares one additive material; the first made builds it and the last
// released frees it.
#pragma once

#include "game/environment/particles/ParticleGeometryDesc.h"

class KedoEntity;
class KedoMaterial;
struct ParticleGeometryMeshCacheSlot;

class ParticleGeometryMeshDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryMeshDesc, ParticleGeometryDesc)

    // The mesh of that name from the game's mesh items (or read directly without a game world).
    ParticleGeometryMeshDesc(const char* mesh, int blendMode);
    ~ParticleGeometryMeshDesc() override;
    ParticleGeometryMeshDesc(const ParticleGeometryMeshDesc&) = delete;
    ParticleGeometryMeshDesc& operator=(const ParticleGeometryMeshDesc&) = delete;

    void SetBlendMode(int blendMode) { mBlendMode = blendMode; }
    // Queues the particle's mesh in the next free slot of the mesh cache.
    void CreateParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, float age,
                        ParticleEmitterDesc* desc, std::uint8_t index) override;
    // Draws one queued particle and lets go of the slot's reference.
    void Render(KedoCamera* camera, ParticleGeometryMeshCacheSlot& slot);

    const char* GetMesh() const { return mMeshName; }
    KedoEntity* GetEntity() const { return mMesh; }
    int GetBlendMode() const { return mBlendMode; }

    static KedoMaterial* sAdditiveGeoMeshMaterial;

private:
    static void CreateAdditiveMaterial();

    KedoEntity* mMesh = nullptr;
    int mBlendMode;
    bool mHoldsMaterial = false; // one reference on sAdditiveGeoMeshMaterial
    char mMeshName[64] = {};

    const char* GetTypeName() const override { return "ParticleGeometryMeshDesc"; }
};
