// Console mesh segments.
#include "engine/render/gc/gcSegment.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcRenderDescriptor.h"

#include "host/os/OS.h"

// The flags and the descriptor are taken from the data at once, so counts and material can be read
// before any draw; driver data waits for InitBuffer.
gcSegment::gcSegment(const KedoSegmenData& data) : mData(new (false) NullSegment(data)) {
    SetFlags(mData->GetFlags());
    FillDescriptor();
}

// Takes over the caller's reference to the data: none is added here, and the destructor releases
// it.
gcSegment::gcSegment(NullSegment* procedural) : mData(procedural), mProcedural(true) {
    SetFlags(mData->GetFlags());
    FillDescriptor();
}

gcSegment::~gcSegment() {
    DropDriverData();
    mData->Release();
}

// Harmless when nothing is built. Clearing mBuilt is what sends the next Render through
// InitBuffer.
void gcSegment::DropDriverData() {
    if (mDescriptor.cooky) {
        mDescriptor.cooky->Release();
        mDescriptor.cooky = nullptr;
    }
    mBuilt = false;
}

// The descriptor's streams point into the copies, which keep their place until SetVertexData.
void gcSegment::FillDescriptor() {
    const KedoVertexRecord* copies = mData->AppLock();
    mDescriptor.vertexRecord.Clear();
    static_cast<KedoVertexRecord&>(mDescriptor.vertexRecord) = *copies;
    mDescriptor.format = copies->format;
    mDescriptor.primitive = uint32_t(mData->GetPrimitive());
    mDescriptor.vertexCount = mData->GetVertexCount();
    mDescriptor.indexCount = mData->GetIndexCount();
    mDescriptor.indices = const_cast<uint16_t*>(mData->GetIndices());
    mDescriptor.material = mData->GetMaterial();
}

void gcSegment::AttachMaterial(KedoMaterial* material) {
    mData->AttachMaterial(material);
    // The flags are read again because they come from the data, which has just taken a new
    // material.
    SetFlags(mData->GetFlags());
    mDescriptor.material = mData->GetMaterial();
    DropDriverData();
}

void gcSegment::Scale(float s) {
    mData->Scale(s);
    DropDriverData();
}

KedoVertexRecord* gcSegment::DriverLock() {
    host::os::Panic(__FILE__, __LINE__, "gcSegment::DriverLock\n");
}

void gcSegment::DriverUnlock() {
    host::os::Panic(__FILE__, __LINE__, "gcSegment::DriverUnlock\n");
}

void gcSegment::SetVertexData(const KedoVertexRecord& record, int vertexCount, const uint16_t* indices,
                              int indexCount) {
    // The old driver data goes before its source streams are replaced. FillDescriptor must follow
    // the change, or the descriptor would still point at the former copies.
    DropDriverData();
    mData->SetVertexData(record, vertexCount, indices, indexCount);
    FillDescriptor();
}

void gcSegment::InitBuffer() {
    // A procedural update clears mBuilt but leaves the old cooky in place, so it is released here
    // before a new one is made.
    DropDriverData();
    FillDescriptor();
    gcInitRenderDescriptor(mDescriptor, mProcedural);
    mBuilt = true;
}

void gcSegment::Render(KedoCamera* camera, const KedoRenderItem& item) {
    // Returning before the build leaves mBuilt unchanged, so a segment first met while drawing is
    // off is built at its first real draw.
    if (!camera || !KedoVideo::Drawing()) return;
    if (!mBuilt) InitBuffer();
    // A local copy takes the item's matrix, leaving the segment's own sphere as it was for other
    // items.
    KedoSphere sphere = mData->GetSphere();
    sphere = item.matrix;
    KedoTxLight::SetActive(&sphere);
    mDescriptor.camera = camera;
    mDescriptor.renderFlags = item.flags;
    camera->Render(mDescriptor);
}

KedoSegment* gcSegment::CreateProceduralSegment() {
    auto* copy = static_cast<NullSegment*>(mData->CreateProceduralSegment());
    if (!copy) return nullptr;
    return new (false) gcSegment(copy);
}

void gcSegment::UpdateProceduralVertexData(KedoCamera* camera, const KedoVertexRecord& record,
                                           const int* indices, int indexCount, const uint16_t* extra,
                                           int extraCount) {
    if (!mProcedural) host::os::Panic(__FILE__, __LINE__, "gcSegment::UpdateProceduralVertexData\n");
    mData->UpdateProceduralVertexData(camera, record, indices, indexCount, extra, extraCount);
    // The data drawn lives in per-frame memory: rebuilt at the next draw.
    mBuilt = false;
}
