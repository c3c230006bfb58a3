// The scrolling and rotating kinds (Scrolling, AdditiveScrolling, Scrolling2V, AdditiveScrolling2V,
// Rotating, AdditiveRotating): each recomputes a texture matrix from the frame clock for every item,
// with the speeds or the period taken from parameters A and B of the attribute word.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/render/gc/gcMaterial.h"

// The scroll offset of speed p (a signed byte) at time t seconds: fmod(t * p * |p| / 1024, 1),
// formed in single precision, with the sign of t * p. p = 32 scrolls one texture width a second.
float gcScrollOffset(int p, float t);

// The rotation matrix of the rotating kinds at time t for a period of a seconds (negative turns
// the other way): the texture turned about its centre (0.5, 0.5); the identity when a is 0.
KedoMatrix gcRotationMatrix(int a, float t);

// One texture slid by offset(A) across and offset(B) down; shared render states.
class gcScrollingMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcScrollingMaterial, gcMaterial, 11)
    static constexpr uint32_t kKey = 0xDF9E3D7C;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    bool IsTransparent() override { return true; }

    KedoMatrix mTexMatrix;
};

// Scrolling added to the frame.
class gcAdditiveScrollingMaterial : public gcScrollingMaterial {
public:
    GC_MATERIAL_KIND(gcAdditiveScrollingMaterial, gcScrollingMaterial, 13)
    static constexpr uint32_t kKey = 0x0C968F25;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
};

// Two layers sliding vertically at speeds A and B, the second taking the first's alpha; blended.
class gcScrolling2VMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcScrolling2VMaterial, gcMaterial, 12)
    static constexpr uint32_t kKey = 0xEB4FE4D2;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }

    KedoMatrix mTexMatrix1;
    KedoMatrix mTexMatrix2;

protected:
    // Moves both matrices to the clock and sets stages 0 and 1 (stage 1 with `second`).
    void SetLayers(gcCamera* camera, KedoSurface* second);
};

// The two layers added to the frame; the second stage always takes surface 1.
class gcAdditiveScrolling2VMaterial : public gcScrolling2VMaterial {
public:
    GC_MATERIAL_KIND(gcAdditiveScrolling2VMaterial, gcScrolling2VMaterial, 14)
    static constexpr uint32_t kKey = 0xDE6E797E;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    bool IsTransparent() override { return true; }
};

// One texture turning about its centre once every A seconds; shared render states.
class gcRotatingMaterial : public gcMaterial {
public:
    GC_MATERIAL_KIND(gcRotatingMaterial, gcMaterial, 9)
    static constexpr uint32_t kKey = 0x3DC8E6A7;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    bool IsTransparent() override { return true; }

    KedoMatrix mTexMatrix;
};

// Rotating added to the frame.
class gcAdditiveRotatingMaterial : public gcRotatingMaterial {
public:
    GC_MATERIAL_KIND(gcAdditiveRotatingMaterial, gcRotatingMaterial, 10)
    static constexpr uint32_t kKey = 0xBC7623E8;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 12; }
};

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateScrollingMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
