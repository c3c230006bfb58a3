// The console's mesh segment: copies of the segment's vertex streams and indices, turned into a
// render descriptor's driver data on the first draw and drawn through the console camera. The
// procedural form (cloth) has its positions and normals rewritten before each draw and rebuilds its
// driver data from per-frame memory whenever they changed.
#pragma once

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/NullSegment.h"
#include "engine/scene/objects/KedoSegment.h"

class gcSegment : public KedoSegment {
public:
    // Takes a reference on the data's material and copies its streams and indices.
    explicit gcSegment(const KedoSegmenData& data);
    ~gcSegment() override;
    gcSegment(const gcSegment&) = delete;
    gcSegment& operator=(const gcSegment&) = delete;

    // Faces by primitive, counting indices when there are any, else vertices.
    int GetFaceCount() const override { return mData->GetFaceCount(); }
    int GetVertexCount() const override { return mData->GetVertexCount(); }
    // Triangle lists only. The copies live as long as the segment, so this works after the first
    // draw too.
    int GetFaceTable(KedoFace* faces, unsigned int firstVertex) const override {
        return mData->GetFaceTable(faces, firstVertex);
    }
    KedoMaterial* GetMaterial() const override { return mData->GetMaterial(); }
    void AttachMaterial(KedoMaterial* material) override;
    // Scales every position; driver data already built is made again at the next draw.
    void Scale(float s) override;
    void SetSphere(const KedoSphere& sphere) override { mData->SetSphere(sphere); }
    const KedoSphere& GetSphere() const override { return mData->GetSphere(); }
    // Not offered by this device: fatal.
    KedoVertexRecord* DriverLock() override;
    void DriverUnlock() override;
    // The render descriptor.
    KedoVertexRecord* AppLock() override { return &mDescriptor.vertexRecord; }
    void AppUnlock() override {}
    void SetVertexData(const KedoVertexRecord& record, int vertexCount, const uint16_t* indices,
                       int indexCount) override;
    // Builds the driver data from the copies.
    void InitBuffer() override;
    unsigned int GetRenderPriority(const KedoCamera* camera, const KedoMatrix& matrix) override {
        return mData->GetRenderPriority(camera, matrix);
    }
    // Builds on the first draw, chooses the texture lights touching the item, draws through the
    // camera.
    void Render(KedoCamera* camera, const KedoRenderItem& item) override;
    // A procedural copy (one reference, the caller's), with a normal stream of zeros when this
    // segment has none.
    KedoSegment* CreateProceduralSegment() override;
    void UpdateProceduralVertexData(KedoCamera* camera, const KedoVertexRecord& record, const int* indices,
                                    int indexCount, const uint16_t* extra, int extraCount) override;

    bool IsProcedural() const { return mProcedural; }
    bool IsBuilt() const { return mBuilt; }
    const KedoRenderDescriptor& GetDescriptor() const { return mDescriptor; }

private:
    explicit gcSegment(NullSegment* procedural);
    void FillDescriptor();
    void DropDriverData();

    NullSegment* mData; // the copies (one reference)
    KedoRenderDescriptor mDescriptor{nullptr};
    bool mProcedural = false;
    bool mBuilt = false;
};
