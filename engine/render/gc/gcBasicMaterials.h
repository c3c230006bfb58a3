// The basic console material kinds: one or two textures through the ordinary texture-stage lists,
// differing only in their render states. Normal is also the kind of every key outside the table.
#pragma once

#include "engine/render/gc/gcMaterial.h"

// Opaque or fading: applies the opaque list or the fading list when the item colour's alpha moves
// across 1.0, and nothing while it stays on one side.
class gcNormalMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcNormalMaterial, gcMaterial, 1)
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 4; }

    // -1 nothing applied since the last Begin, 0 the opaque list, 1 the fading list.
    static inline int8_t sTransparency = -1;
};

// 2D interface quads: no culling, no depth, no fog; clamped, unmipmapped textures.
class gcInterfaceMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcInterfaceMaterial, gcMaterial, 2)
    static constexpr uint32_t kKey = 0xA9AAAE1E;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 8; }
    bool IsTransparent() override { return true; }
};

// Adds its colour to the frame.
class gcAdditiveMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcAdditiveMaterial, gcMaterial, 3)
    static constexpr uint32_t kKey = 0xC19F3A92;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 12; }
    bool IsTransparent() override { return true; }
};

// Alpha-tested cut-outs: pixels whose alpha is 80 or less are discarded.
class gcHardEdgedMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcHardEdgedMaterial, gcMaterial, 4)
    static constexpr uint32_t kKey = 0x42C60DC5;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 2; }
    bool IsTransparent() override { return true; }
};

class gcParticleMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcParticleMaterial, gcMaterial, 5)
    static constexpr uint32_t kKey = 0xABDFDF42;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 15; }
    bool IsTransparent() override { return true; }
};

// No depth writes; back faces culled only for one-sided materials (attribute bit 2).
class gcTransparentMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcTransparentMaterial, gcMaterial, 6)
    static constexpr uint32_t kKey = 0xD665CA09;
    void Begin(gcCamera*) override {}
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 17; }
    bool IsTransparent() override { return true; }
};

// Untextured: stage 0 passes the rasterised colour.
class gcWireframeMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcWireframeMaterial, gcMaterial, 27)
    static constexpr uint32_t kKey = 0x77825A3B;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
};

// Drawn entirely by the render-state and stage lists its user attaches.
class gcFlexibleMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcFlexibleMaterial, gcMaterial, 0)
    static constexpr uint32_t kKey = 0x5C786763;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
    bool IsTransparent() override { return true; }
};
