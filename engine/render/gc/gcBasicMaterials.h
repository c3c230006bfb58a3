// The basic console material kinds: one or two textures through the ordinary texture-stage lists,
// differing only in their render states. Normal is also the kind of every key outside the table.
#pragma once

#include "engine/render/gc/gcMaterial.h"

// Opaque or fading: applies the opaque list or the fading list when the item colour's alpha moves
// across 1.0, and nothing while it stays on one side.
class gcNormalMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcNormalMaterial, gcMaterial)
    static constexpr uint32_t kMaterialID = 1;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 4; }
    unsigned int GetMaterialID() override { return kMaterialID; }

    // -1 nothing applied since the last Begin, 0 the opaque list, 1 the fading list.
    static inline int8_t sTransparency = -1;
};

// 2D interface quads: no culling, no depth, no fog; clamped, unmipmapped textures.
class gcInterfaceMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcInterfaceMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xA9AAAE1E;
    static constexpr uint32_t kMaterialID = 2;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 8; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

// Adds its colour to the frame.
class gcAdditiveMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcAdditiveMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xC19F3A92;
    static constexpr uint32_t kMaterialID = 3;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 12; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

// Alpha-tested cut-outs: pixels whose alpha is 80 or less are discarded.
class gcHardEdgedMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcHardEdgedMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0x42C60DC5;
    static constexpr uint32_t kMaterialID = 4;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 2; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

class gcParticleMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcParticleMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xABDFDF42;
    static constexpr uint32_t kMaterialID = 5;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 15; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

// No depth writes; back faces culled only for one-sided materials (attribute bit 2).
class gcTransparentMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcTransparentMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xD665CA09;
    static constexpr uint32_t kMaterialID = 6;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera*) override {}
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 17; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

// Untextured: stage 0 passes the rasterised colour.
class gcWireframeMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcWireframeMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0x77825A3B;
    static constexpr uint32_t kMaterialID = 27;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
    unsigned int GetMaterialID() override { return kMaterialID; }
};

// Drawn entirely by the render-state and stage lists its user attaches.
class gcFlexibleMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcFlexibleMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0x5C786763;
    static constexpr uint32_t kMaterialID = 0;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 20; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};
