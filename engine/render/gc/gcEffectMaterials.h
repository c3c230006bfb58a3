// The bump and screen-effect kinds (Emboss, IceReflection, IceRefraction, Energy, Heat, Water). Each
// programs the TEV unit with fixed stage, coordinate and matrix numbers from 0, several of them
// with indirect (bump) stages, and fills the stage manager so that the camera's own passes follow
// behind its stages.
#pragma once

#include "engine/render/gc/gcMaterial.h"
#include "host/mtx/MTX.h"

// Emboss bump mapping: a height map shifted towards light 0, lit base, plus a specular gloss.
class gcEmbossMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcEmbossMaterial, gcMaterial, 23)
    static constexpr uint32_t kKey = 0x9B25D68B;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
};

// A bump-perturbed environment map over the base (surface 2 bump map, 1 environment, 0 base).
class gcIceReflectionMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcIceReflectionMaterial, gcMaterial, 21)
    static constexpr uint32_t kKey = 0x28E5B0B6;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    void CleanupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
};

// A bump-perturbed lookup of the last screen capture at each vertex's screen position, times the
// base (surface 2 bump map, 1 environment, 0 base).
class gcIceRefractionMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcIceRefractionMaterial, gcMaterial, 22)
    static constexpr uint32_t kKey = 0xE7933D96;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    void CleanupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 200; }
    bool IsTransparent() override { return true; }
};

// As IceRefraction with a scrolling bump map and the lit red channel as alpha.
class gcEnergyMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcEnergyMaterial, gcMaterial, 28)
    static constexpr uint32_t kKey = 0x987191F2;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    void CleanupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 200; }
    bool IsTransparent() override { return true; }
};

// Heat haze: surface 1 looked up at the screen position, distorted by surface 0.
class gcHeatMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcHeatMaterial, gcMaterial, 24)
    static constexpr uint32_t kKey = 0xF1891D9C;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    void CleanupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
};

// Two layers of one texture scrolling in opposite diagonals, with a highlight from the first active
// light, drawn at 5/8 opacity.
class gcWaterMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcWaterMaterial, gcMaterial, 25)
    static constexpr uint32_t kKey = 0x946CA5D5;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }

    // The highlight level k (0 to 255) for a camera: the first active light reflected about the
    // up axis against the camera's view direction; 0 when no light is active.
    static uint8_t HighlightLevel(const KedoCamera* camera);
};

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateEffectMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
