// The projected texture overlay and debug lines.
#include "engine/render/KedoTextureOverlay.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

// The array is shared by every WorldLine call and handed to SetRenderStates as it stands, so a
// change here alters every debug line.
KedoRenderState sLineStates[] = {{16, 1}, {10, 5}, {11, 6}, {17, 0}, {38, 0}, {}};

void WriteVertex(KedoVertexRecord& record, int i, const KedoVector3& p, KedoColor colour) {
    const KedoStridedArray& positions = record.streams[KEDO_STREAM_POSITION];
    const KedoStridedArray& colours = record.streams[KEDO_STREAM_DIFFUSE];
    if (positions.data && i < positions.count) {
        // The stride counts floats, not bytes, because it is applied after the cast: with a stride
        // of 3, vertex 1 starts at float 3.
        float* out = static_cast<float*>(positions.data) + i * positions.stride;
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
    }
    if (colours.data && i < colours.count) static_cast<KedoColor*>(colours.data)[i * colours.stride] = colour;
}

} // namespace

KedoTextureOverlay::KedoTextureOverlay() {
    m_Instance = this;
    m_Surface = nullptr;
    m_Transform = identityMatrix;
    m_Enabled = false;
}

KedoTextureOverlay::~KedoTextureOverlay() {
    if (m_Surface) m_Surface->Release();
}

void KedoTextureOverlay::DriverSetTransform(KedoMatrix& m) {
    m_Transform = m;
}

void KedoTextureOverlay::DriverSetTexture(KedoSurface* s) {
    if (s) s->AddRef();
    if (m_Surface) m_Surface->Release();
    m_Surface = s;
    // A non-null texture leaves m_Enabled as it was, so switching the overlay on is a separate
    // step for the caller.
    if (!s) m_Enabled = false;
}

void WorldLine(KedoCamera* camera, KedoColor colour, const KedoVector3& from, const KedoVector3& to) {
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE;
    d.renderFlags = 1;
    d.primitive = KedoRenderDescriptor::kLineStrip;
    d.vertexCount = 2;
    // The format and vertex count must be set by now, since Lock provides the streams from the
    // descriptor, and WriteVertex needs those streams.
    camera->Lock(d, true);
    // A camera without vertex memory (the portable one) provides no streams: nothing is written.
    WriteVertex(d.vertexRecord, 0, from, colour);
    WriteVertex(d.vertexRecord, 1, to, colour);
    camera->Unlock(d);
    camera->SetRenderStates(sLineStates);
    camera->SetTextureStages(0, nullptr, nullptr, false);
    // The end points are already world positions, so the identity matrix keeps them where they
    // are.
    const KedoMatrix* world = &identityMatrix;
    camera->SetWorldMatrix(1, &world);
    camera->Render(d);
}
