// The console material base and the factory of the console material kinds.
//
// The camera drives every kind through Begin (once per run of items whose materials share a kind
// ID), SetupRenderState (per item), CleanupRenderState (after each item) and End (when a material
// of another kind follows, or the scene begins). It orders its queue by GetPrio.
#pragma once

#include <cstdint>

#include "engine/scene/surfaces/KedoMaterial.h"

class gcCamera;

// The declaration every console material kind begins with: its type identity and its kind id.
#define GC_MATERIAL_TYPE(Class, Base, Id)                                                                    \
    KEDO_TYPE(Class, Base)                                                                                   \
    static constexpr uint32_t kMaterialID = Id;                                                              \
    unsigned int GetMaterialID() override {                                                                  \
        return kMaterialID;                                                                                  \
    }

// The same, with the base's constructors and a clone of the same kind made from CloneDesc in the
// heap of the given side. Kinds whose clone carries more use GC_MATERIAL_TYPE and declare the rest.
#define GC_MATERIAL_KIND(Class, Base, Id)                                                                    \
    GC_MATERIAL_TYPE(Class, Base, Id)                                                                        \
    using Base::Base;                                                                                        \
    KedoUnknown* CreateClone(bool side) override {                                                           \
        return new (side) Class(CloneDesc());                                                                \
    }

// Attribute word bits as the console kinds read them.
constexpr uint32_t kMaterialUnlit = 0x1;            // constant colour, no lights
constexpr uint32_t kMaterialTransparent = 0x4;      // see-through, one-sided
constexpr uint32_t kMaterialTransparent2Side = 0x8; // see-through, two-sided
constexpr uint32_t kMaterialHardEdged = 0x10;       // alpha-tested; sorted before other see-through items

class gcMaterial : public KedoMaterial {
public:
    KEDO_TYPE(gcMaterial, KedoMaterial)

    explicit gcMaterial(const KedoMaterialDesc& desc) : KedoMaterial(desc), mFlags(desc.attributes) {}

    virtual void Begin(gcCamera*) {}
    virtual void SetupRenderState(gcCamera* camera) { Begin(camera); }
    virtual void CleanupRenderState(gcCamera*) {}
    virtual void End(gcCamera*) {}
    // The render-item sort key at a world position: solid items by sort id and texture, see-through
    // items by depth (hard-edged ones first). No kind overrides it.
    unsigned int GetPrio(const KedoCamera* camera, const KedoVector3& position) override;
    virtual unsigned int GetSortId() { return 10; }
    virtual unsigned int GetMaterialID() { return 0; }
    // Attribute bits 2 and 3 mark see-through materials.
    virtual bool IsTransparent() {
        return (mAttributes & (kMaterialTransparent | kMaterialTransparent2Side)) != 0;
    }

    // The render states shared by the Rotating, Scrolling, AdditiveScrolling, AdditiveScrolling2V and
    // Lightmap kinds: alpha test for hard-edged materials, back-face culling without blending for
    // opaque ones, no culling and no depth writes for two-sided see-through ones.
    void DefaultRenderStateSetup(KedoCamera* camera);

    // The console flags word: the attribute word the material was made with (0x1 unlit, 0x10
    // drawn before other see-through items, 0x80 receives projected shadows).
    uint32_t mFlags;

    // Parameter A of the attribute word (bits 16-23, signed): scroll speed, rotation period or
    // detail scale, by kind; parameter B (bits 24-31, signed): vertical scroll speed.
    int ParamA() const { return int(int8_t(uint8_t(mAttributes >> 16))); }
    int ParamB() const { return int(int8_t(uint8_t(mAttributes >> 24))); }

protected:
    // A descriptor for a clone: this material's kind key, attribute word and all eight surface slots.
    KedoMaterialDesc CloneDesc() const;

    // Stage 0 binds surface 0 with `first`; with a surface 1, stage 1 binds it with `second` and
    // stage 2 is switched off, else stage 1 is. Nothing without a camera.
    void SetSurfaceStages(gcCamera* camera, KedoSurfaceStage* first, KedoSurfaceStage* second);

    // Texture x current in colour and alpha, repeating, linear filters and mip-maps.
    static KedoSurfaceStage sModulateWrap[];
};

// One row of the kind table.
struct gcMaterialKind {
    const char* name;    // the class name of the kind
    uint32_t key;        // descriptor word 0 that selects it (0 for Normal, the default)
    uint32_t materialID; // GetMaterialID
    uint32_t sortId;     // GetSortId
};

namespace gcMaterials {

// The 29 kinds in table order; Normal first.
constexpr int kKindCount = 29;
const gcMaterialKind* GetKinds();
// The row of the kind a key selects: Normal for any key not in the table.
const gcMaterialKind& FindKind(uint32_t key);
// A new material of the kind the descriptor's key selects, with one reference for the caller;
// null when the allocation fails. Kinds this driver does not draw yet are made as Normal.
KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc);

} // namespace gcMaterials
