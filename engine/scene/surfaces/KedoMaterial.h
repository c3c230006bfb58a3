// The portable half of a render material: colours, up to eight surfaces with their stage settings and
// texture matrices, a render-state list and the attribute flags. The video device makes the concrete
// kind from a KedoMaterialDesc.
//
// Ownership: surfaces are held with a reference each. Stage arrays, matrices and the render-state
// list are the caller's when attached with the Attach operations; a concrete kind that allocates
// one itself marks it owned (SetOwned), and the material frees exactly the owned ones.
#pragma once

#include <cstdint>

#include "engine/core/KedoUnknown.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoCamera;
class KedoMatrix;
class KedoSurface;
struct KedoVector3;

// What the video device's CreateMaterial makes a material from.
struct KedoMaterialDesc {
    uint32_t kind;       // name id of the kind's class name; the device picks the class by it
    uint32_t attributes; // attribute flags
    int surfaceCount;    // 0 to 8
    KedoSurface* surfaces[8];
};

class KedoMaterial : public KedoUnknown {
public:
    KEDO_TYPE(KedoMaterial, KedoUnknown)

    static constexpr int kMaxStages = 8;
    // Ownership bits: bit i the stage array of slot i, bit 8 + i its matrix, bit 31 the state list.
    static constexpr uint32_t kOwnsMatrix0 = 1u << 8;
    static constexpr uint32_t kOwnsRenderStates = 1u << 31;

    // Kind id as the name id, attribute flags, and surfaces 0 to count - 1 with a reference each.
    explicit KedoMaterial(const KedoMaterialDesc& desc);
    // Frees what is owned and releases every surface.
    ~KedoMaterial() override;
    KedoMaterial(const KedoMaterial&) = delete;
    KedoMaterial& operator=(const KedoMaterial&) = delete;

    // Each concrete kind copies itself.
    KedoUnknown* CreateClone(bool side) override = 0;
    // Sort key of the render items drawn with this material.
    virtual unsigned int GetPrio(const KedoCamera* camera, const KedoVector3& position);
    // Reference-counted assignment of surface slot `stage`.
    virtual void AttachSurface(KedoSurface* surface, int stage);
    virtual int GetVertexShaderID() { return 0; }
    virtual int GetPixelShaderID() { return 0; }
    virtual void SetGlow(bool) {}
    // Hands the state list, then the stages in order up to the first empty one, to the camera. Fewer
    // than eight stages end with one more, empty stage.
    virtual void SetRenderStates(KedoCamera* camera);
    virtual void SetGlobalRenderStates(KedoCamera*) {}

    // These store the caller's array in slot i (not owned), freeing an owned one that was there.
    void AttachSurfaceStages(KedoSurfaceStage* stages, int i);
    void AttachSurfaceMatrix(KedoMatrix* matrix, int i);
    void AttachRenderStates(KedoRenderState* list);

    KedoSurface* GetSurface(int stage) const { return mSurfaces[stage]; }
    KedoSurfaceStage* GetSurfaceStages(int stage) const { return mStages[stage]; }
    KedoMatrix* GetSurfaceMatrix(int stage) const { return mMatrices[stage]; }
    KedoRenderState* GetRenderStates() const { return mRenderStates; }
    uint32_t GetAttributes() const { return mAttributes; }
    uint32_t GetOwnership() const { return mOwned; }

    // Colour values the mesh reader sets from the file.
    float mColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mSecondColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float mParams[5] = {};
    // Set to 1 by procedural geometries when an object is copied; the console kinds read it.
    uint32_t mReserved = 0;

protected:
    // A concrete kind marks the arrays it allocated itself (stage arrays with new[], matrices and
    // the state list with new) so that the material frees them.
    void SetOwned(uint32_t bits) { mOwned |= bits; }

    KedoRenderState* mRenderStates = nullptr;
    KedoSurface* mSurfaces[kMaxStages] = {};
    KedoSurfaceStage* mStages[kMaxStages] = {};
    KedoMatrix* mMatrices[kMaxStages] = {};
    uint32_t mOwned = 0;
    uint32_t mAttributes;
};
