// Particles drawn as a mesh each, turned by the particle's angle.
// (Stand-in: the mesh name and blend mode are kept; nothing is drawn yet.)
#pragma once

#include "game/environment/ParticleGeometryDesc.h"

#include <cstdio>

class ParticleGeometryMeshDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryMeshDesc, ParticleGeometryDesc)

    ParticleGeometryMeshDesc(const char* mesh, int blendMode)
        : ParticleGeometryDesc(KIND_MESH), mBlendMode(blendMode) {
        std::snprintf(mMesh, sizeof mMesh, "%s", mesh);
    }
    void SetBlendMode(int blendMode) { mBlendMode = blendMode; }

    const char* GetMesh() const { return mMesh; }
    int GetBlendMode() const { return mBlendMode; }

private:
    char mMesh[64] = {};
    int mBlendMode;

    const char* GetTypeName() const override { return "ParticleGeometryMeshDesc"; }
};
