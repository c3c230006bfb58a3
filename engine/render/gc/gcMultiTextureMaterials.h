// The multi-texture kinds (Lightmap, Splat, Detailed, Gloss): a second texture combined with the
// first. Lightmap and Splat go through ordinary texture-stage lists; Detailed and Gloss program
// TEV stages themselves and keep the stage manager in step by hand.
#pragma once

#include "engine/render/gc/gcMaterial.h"
#include "host/mtx/MTX.h"

// Surface 1 is a light map on the second coordinate set; shared render states.
class gcLightmapMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcLightmapMaterial, gcMaterial, 7)
    static constexpr uint32_t kKey = 0x3AFB379F;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 18; }
};

// Surface 0 lit, its alpha multiplied by the clamped mask in surface 1 (second coordinate set).
class gcSplatMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcSplatMaterial, gcMaterial, 8)
    static constexpr uint32_t kKey = 0x1CC3D89E;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 50; }
    bool IsTransparent() override { return false; }
};

// Surface 1 tiled A times per repeat of surface 0, doubling it near the camera and fading out
// between view depths 40 and 80 through the grey ramp.
class gcDetailedMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcDetailedMaterial, gcMaterial, 16)
    static constexpr uint32_t kKey = 0xA83FA7A2;
    // The ramp coordinate is kRampBase + kRampSlope * view depth: 1 at depth 40, 0 at depth 80.
    static constexpr float kRampSlope = -0.025f;
    static constexpr float kRampBase = 2.0f;
    // The detail matrix is a uniform scale by parameter A.
    explicit gcDetailedMaterial(const KedoMaterialDesc& desc);
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    bool IsTransparent() override { return false; }

    host::mtx::Mtx mDetailMatrix;
};

// Diffuse texture x diffuse light + gloss map (surface 1) x specular light.
class gcGlossMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcGlossMaterial, gcMaterial, 26)
    static constexpr uint32_t kKey = 0xA98F8D29;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
};

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateMultiTextureMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
