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
    KEDO_TYPE(gcScrollingMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xDF9E3D7C;
    static constexpr uint32_t kMaterialID = 11;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }

    KedoMatrix mTexMatrix;
};

// Scrolling added to the frame.
class gcAdditiveScrollingMaterial : public gcScrollingMaterial {
public:
    KEDO_TYPE(gcAdditiveScrollingMaterial, gcScrollingMaterial)
    static constexpr uint32_t kKey = 0x0C968F25;
    static constexpr uint32_t kMaterialID = 13;
    using gcScrollingMaterial::gcScrollingMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetMaterialID() override { return kMaterialID; }
};

// Two layers sliding vertically at speeds A and B, the second taking the first's alpha; blended.
class gcScrolling2VMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcScrolling2VMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0xEB4FE4D2;
    static constexpr uint32_t kMaterialID = 12;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    unsigned int GetMaterialID() override { return kMaterialID; }

    KedoMatrix mTexMatrix1;
    KedoMatrix mTexMatrix2;

protected:
    // Moves both matrices to the clock and sets stages 0 and 1 (stage 1 with `second`).
    void SetLayers(gcCamera* camera, KedoSurface* second);
};

// The two layers added to the frame; the second stage always takes surface 1.
class gcAdditiveScrolling2VMaterial : public gcScrolling2VMaterial {
public:
    KEDO_TYPE(gcAdditiveScrolling2VMaterial, gcScrolling2VMaterial)
    static constexpr uint32_t kKey = 0xDE6E797E;
    static constexpr uint32_t kMaterialID = 14;
    using gcScrolling2VMaterial::gcScrolling2VMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }
};

// One texture turning about its centre once every A seconds; shared render states.
class gcRotatingMaterial : public gcMaterial {
public:
    KEDO_TYPE(gcRotatingMaterial, gcMaterial)
    static constexpr uint32_t kKey = 0x3DC8E6A7;
    static constexpr uint32_t kMaterialID = 9;
    using gcMaterial::gcMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 10; }
    unsigned int GetMaterialID() override { return kMaterialID; }
    bool IsTransparent() override { return true; }

    KedoMatrix mTexMatrix;
};

// Rotating added to the frame.
class gcAdditiveRotatingMaterial : public gcRotatingMaterial {
public:
    KEDO_TYPE(gcAdditiveRotatingMaterial, gcRotatingMaterial)
    static constexpr uint32_t kKey = 0xBC7623E8;
    static constexpr uint32_t kMaterialID = 10;
    using gcRotatingMaterial::gcRotatingMaterial;
    KedoUnknown* CreateClone(bool side) override;
    void Begin(gcCamera* camera) override;
    void SetupRenderState(gcCamera* camera) override;
    unsigned int GetSortId() override { return 12; }
    unsigned int GetMaterialID() override { return kMaterialID; }
};

namespace gcMaterials {
// Makes the material when the kind's material ID is one of this family's; nullptr otherwise.
KedoMaterial* CreateScrollingMaterial(const KedoMaterialDesc& desc, unsigned int materialID);
} // namespace gcMaterials
