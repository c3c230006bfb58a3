// One drawable part of a geometry: its own vertices and indices and one material. The portable
// segment answers as an empty one; the video device's segment kind keeps the data and draws it.
#pragma once

#include <cstdint>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoUnknown.h"

class KedoCamera;
class KedoGeometry;
class KedoMaterial;
struct KedoRenderItem;
struct KedoVertexRecord;

// One triangle for collision building: three vertex indices into a flat vertex array.
struct KedoFace {
    uint32_t index[3];
};
static_assert(sizeof(KedoFace) == 12);

class KedoSegment : public KedoUnknown {
public:
    KEDO_TYPE(KedoSegment, KedoUnknown)

    // Flag byte.
    static constexpr uint8_t kFlagModel = 0x80;     // bit 0 of the model's flags in the mesh file
    static constexpr uint8_t kFlagSkip = 0x40;      // the mesh geometry submits no item for it
    static constexpr uint8_t kFlagRenderer = 0x20;  // the renderer's
    static constexpr uint8_t kFlagAttribute = 0x10; // its material has attribute flag 4, 8 or 16

    KedoSegment() = default;
    explicit KedoSegment(const char* name) : KedoUnknown(name) {}

    KedoSegment* CreateClone(bool) override { return nullptr; }
    virtual KedoSegment* CreateProceduralSegment() { return nullptr; }
    virtual int GetFaceCount() const { return 0; }
    virtual int GetVertexCount() const { return 0; }
    // Writes the faces with their indices offset by firstVertex; returns the number written.
    virtual int GetFaceTable(KedoFace*, unsigned int) const { return 0; }
    virtual KedoMaterial* GetMaterial() const { return nullptr; }
    virtual void AttachMaterial(KedoMaterial*) {}
    virtual void Scale(float) {}
    virtual void SetSphere(const KedoSphere&) {}
    virtual const KedoSphere& GetSphere() const { return identitySphere; }
    virtual KedoVertexRecord* DriverLock() { return nullptr; }
    virtual void DriverUnlock() {}
    // The vertex record for the application to read or change, until AppUnlock; null when the
    // segment keeps none.
    virtual KedoVertexRecord* AppLock() { return nullptr; }
    virtual void AppUnlock() {}
    virtual void SetVertexData(const KedoVertexRecord&, int, const uint16_t*, int) {}
    virtual void InitBuffer() {}
    // The sort key of the segment's render items (larger draws first).
    virtual unsigned int GetRenderPriority(const KedoCamera*, const KedoMatrix&) { return 0; }
    virtual void Render(KedoCamera*, const KedoRenderItem&) {}
    virtual void UpdateProceduralVertexData(KedoCamera*, const KedoVertexRecord&, const int*, int,
                                            const uint16_t*, int) {}
    virtual void UpdateProceduralVertexData(KedoCamera*, const KedoVertexRecord&, int) {}
    virtual void FixupData(KedoGeometry*) {}
    virtual void FreePool() {}

    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
    bool IsSkipped() const { return (mFlags & kFlagSkip) != 0; }

protected:
    uint8_t mFlags = 0;
};
