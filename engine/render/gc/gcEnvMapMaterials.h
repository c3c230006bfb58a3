// The environment-mapped kinds (PlanarReflective, CurvedReflective, NormalMapFade, NormalMapInvFade):
// a base texture on stage 0 and a reflection texture on stage 1, looked up by a view-dependent
// coordinate. They program the two TEV stages themselves and keep the stage manager in step.
#pragma once

#include "engine/render/gc/gcMaterial.h"
#include "host/mtx/MTX.h"

// The shared render states of the four kinds: blending by source alpha, lights on.
class gcEnvMapMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcEnvMapMaterial, gcMaterial)
    using gcMaterial::gcMaterial;
    void Begin(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }

protected:
    // Stage 0: surface 0 on the first vertex coordinate set, wrapped; the operation (decal or
    // replace) and whether the lit colour is ordered depend on the kind.
    void SetupBaseStage(gcCamera* camera, bool decal, bool lit);
    // Binds surface 1 as stage 1 and takes its coordinate and matrix slot; returns the TEV stage.
    uint32_t BindReflection(gcCamera* camera);
};

// The second texture on the second vertex coordinate set, for mirrors whose image is prepared
// elsewhere: reflection x (base decalled over the lit colour).
class gcPlanarReflectiveMaterial : public gcEnvMapMaterial {
public:
    GC_MATERIAL_KIND(gcPlanarReflectiveMaterial, gcEnvMapMaterial, 17)
    static constexpr uint32_t kKey = 0x87653926;
    void SetupRenderState(gcCamera* camera) override;
};

// A sphere-style environment map indexed by the vertex normal, times the unlit base.
class gcCurvedReflectiveMaterial : public gcEnvMapMaterial {
public:
    GC_MATERIAL_KIND(gcCurvedReflectiveMaterial, gcEnvMapMaterial, 18)
    static constexpr uint32_t kKey = 0x555731BF;
    void SetupRenderState(gcCamera* camera) override;
};

// The base texture, unlit, whose coverage follows the alpha of an environment lookup aimed at the
// object from the camera.
class gcNormalMapFadeMaterial : public gcEnvMapMaterial {
public:
    GC_MATERIAL_KIND(gcNormalMapFadeMaterial, gcEnvMapMaterial, 19)
    static constexpr uint32_t kKey = 0xA02F8DFD;
    void SetupRenderState(gcCamera* camera) override;
};

// The environment map blended over the lit base by its own alpha.
class gcNormalMapInvFadeMaterial : public gcEnvMapMaterial {
public:
    GC_MATERIAL_KIND(gcNormalMapInvFadeMaterial, gcEnvMapMaterial, 20)
    static constexpr uint32_t kKey = 0xE5D0907D;
    void SetupRenderState(gcCamera* camera) override;
};

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateEnvMapMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
// The environment lookup of a view matrix v: translation (0.5, 0.5, 1) x scale (0.5, -0.5, 0) x
// the inverse transpose of v; a camera-space normal n maps to (0.5 + 0.5 nx, 0.5 - 0.5 ny).
void EnvironmentMatrix(const host::mtx::Mtx v, host::mtx::Mtx out);
} // namespace gcMaterials
