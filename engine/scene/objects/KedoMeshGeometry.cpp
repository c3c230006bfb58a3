// Static mesh geometry: the segment list, its bounding sphere, and drawing through the camera's
// render-item queue.
#include "engine/scene/objects/KedoMeshGeometry.h"

#include <cmath>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoStack.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoSegment.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoMeshGeometry);

KedoMeshGeometry::KedoMeshGeometry(const char* name) : KedoGeometry(name) {}

KedoMeshGeometry::KedoMeshGeometry(const KedoGeometryData& data) {
    if (!data.source) return;
    if (const KedoSegmentList* lent = data.source->GetSegments())
        for (KedoSegmentList::Iterator it(*lent); it; it++) KedoMeshGeometry::AddSegment(*it);
}

KedoMeshGeometry::KedoMeshGeometry(const KedoMeshGeometry& source)
    : KedoGeometry(source), mSphere(source.mSphere), mSphereDirty(source.mSphereDirty),
      mShader(source.mShader), mCallback(source.mCallback), mDistance(source.mDistance) {
    for (KedoSegmentList::Iterator it(source.mSegments); it; it++) KedoMeshGeometry::AddSegment(*it);
}

KedoMeshGeometry::~KedoMeshGeometry() {
    for (KedoSegmentList::Iterator it(mSegments); it; it++) (*it)->Release();
    mSegments.RemoveAll();
}

KedoGeometry* KedoMeshGeometry::CreateClone(bool) {
    AddRef();
    return this;
}

KedoSegmentList* KedoMeshGeometry::GetSegments() const {
    return &mSegments;
}

void KedoMeshGeometry::AddSegment(KedoSegment* segment) {
    if (segment && mSegments.Append(segment)) segment->AddRef();
}

void KedoMeshGeometry::RemoveSegment(KedoSegment* segment) {
    mSphereDirty = true;
    for (KedoSegmentList::Iterator it(mSegments); it; it++) {
        if (*it != segment) continue;
        mSegments.Remove(it.GetNode());
        segment->Release();
        return;
    }
}

int KedoMeshGeometry::TrivialRejection(const KedoCamera* camera, const KedoMatrix& world,
                                       unsigned int flags) const {
    if (!(flags & 1)) return 0;
    const int result = mSphere.VisibilityTest(camera, world);
    return result < 0 ? result : (result & 1);
}

void KedoMeshGeometry::TotalVertexAndFaceCount(int& faces, int& vertices) const {
    for (KedoSegmentList::Iterator it(mSegments); it; it++) {
        faces += (*it)->GetFaceCount();
        vertices += (*it)->GetVertexCount();
    }
}

// Stops at the first segment that does not fit or whose positions cannot be read as floats; what was
// written so far stays. A stop of the second kind is reported: the collision data built from the
// arrays then lacks that segment and every later one.
void KedoMeshGeometry::FlatFaceArray(const KedoMatrix& m, float* vertices, int strideBytes, int& vertexCount,
                                     int maxVertices, KedoFace* faces, int& faceCount, int maxFaces) const {
    int index = 0;
    for (KedoSegmentList::Iterator it(mSegments); it; it++, ++index) {
        KedoSegment* segment = *it;
        const int segmentVertices = segment->GetVertexCount();
        const int segmentFaces = segment->GetFaceCount();
        if (vertexCount + segmentVertices > maxVertices || faceCount + segmentFaces > maxFaces) return;
        const KedoVertexRecord* record = segment->AppLock();
        if (!record || !HasFloatPositions(*record)) {
            segment->AppUnlock();
            host::os::Report(
                "FlatFaceArray: segment %d has no float positions (compressed or missing); it and "
                "the %d segments after it give no collision faces\n",
                index, mSegments.GetCount() - index - 1);
            return;
        }
        const KedoStridedArray& positions = record->streams[KEDO_STREAM_POSITION];
        m.TransformVectors(reinterpret_cast<char*>(vertices) + vertexCount * strideBytes, strideBytes,
                           positions.data, positions.stride * 4, segmentVertices, 0);
        // Only triangle lists write faces; a strip counts faces it never writes, and adding its count
        // would hand records nobody filled to whoever builds collision from the array.
        const int written = segment->GetFaceTable(faces + faceCount, unsigned(vertexCount));
        vertexCount += segmentVertices;
        faceCount += written;
        segment->AppUnlock();
    }
}

void KedoMeshGeometry::SetSphere(const KedoSphere& sphere) {
    mSphere = sphere;
    mSphereDirty = false;
}

void KedoMeshGeometry::SetSphere() {
    int total = 0;
    for (KedoSegmentList::Iterator it(mSegments); it; it++) total += (*it)->GetVertexCount();
    if (total == 0) return;

    auto fit = [&](float* points) {
        int count = 0;
        for (KedoSegmentList::Iterator it(mSegments); it; it++) {
            KedoSegment* segment = *it;
            const KedoVertexRecord* record = segment->AppLock();
            if (record && HasFloatPositions(*record)) {
                const KedoStridedArray& positions = record->streams[KEDO_STREAM_POSITION];
                const float* p = static_cast<const float*>(positions.data);
                for (int i = 0, n = segment->GetVertexCount(); i < n; ++i, p += positions.stride, ++count) {
                    points[3 * count] = p[0];
                    points[3 * count + 1] = p[1];
                    points[3 * count + 2] = p[2];
                }
            }
            segment->AppUnlock();
        }
        // Segments whose positions are compressed give no points; with none at all there is nothing
        // to fit, and the sphere stays as it was.
        if (count == 0) return;
        KedoSphere sphere;
        sphere.SetDimensions(points, 12, count, nullptr);
        SetSphere(sphere);
    };

    // The scratch stack serves every mesh of the game; a geometry too large for it would stop the
    // program there, so it takes its points from the heap instead.
    const int bytes = total * 3 * int(sizeof(float));
    if (bytes + InternalStack::kAlign <= InternalStack::GetFreeBytes()) {
        KedoStack<float> points(total * 3);
        fit(points.Get());
    } else if (float* points = static_cast<float*>(KedoMalloc(unsigned(bytes)))) {
        fit(points);
        KedoFree(points);
    }
}

void KedoMeshGeometry::Scale(float s) {
    for (KedoSegmentList::Iterator it(mSegments); it; it++) (*it)->Scale(s);
    mSphere.position =
        KedoVector4(mSphere.position.x * s, mSphere.position.y * s, mSphere.position.z * s, 1.0f);
    mSphere.size = mSphere.size * s;
    const float length = std::sqrt(DotProduct(mSphere.size, mSphere.size));
    mSphere.radius = length > 0.0f ? length : 0.0f;
}

void KedoMeshGeometry::GetExtents(KedoVector3& min, KedoVector3& max, const KedoMatrix& m) const {
    const KedoVector3& centre = mSphere.position;
    const KedoVector3& size = mSphere.size;
    for (int corner = 0; corner < 8; ++corner) {
        const float sx = corner & 1 ? -size.x : size.x;
        const float sy = corner & 2 ? -size.y : size.y;
        const float sz = corner & 4 ? -size.z : size.z;
        const KedoVector3 p = centre + mSphere.right * sx + mSphere.up * sy + mSphere.front * sz;
        const KedoVector4 t = m.TransformVector(KedoVector4(p, 1.0f));
        if (t.x < min.x) min.x = t.x;
        if (t.y < min.y) min.y = t.y;
        if (t.z < min.z) min.z = t.z;
        if (t.x > max.x) max.x = t.x;
        if (t.y > max.y) max.y = t.y;
        if (t.z > max.z) max.z = t.z;
    }
}

void KedoMeshGeometry::Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                              unsigned int flags) const {
    // What follows only hands the camera items; a run that draws nothing would drop them unread.
    if (mSegments.GetCount() == 0 || !KedoVideo::Drawing()) return;
    // Small geometries far away are not drawn; the distance is -1 outside the game's object render.
    const float radius = mSphere.radius;
    if (radius < 3.0f && sRenderDistance > 70.0f * radius + 80.0f) return;

    if (flags & 4) {
        // Drawn at once: one item on the stack serves every segment, under the first one's key.
        KedoRenderItem item;
        item.matrix = world;
        item.segment = nullptr;
        item.object = object;
        item.shader = mShader;
        item.immediate = 1;
        item.color = KedoCamera::mRenderColor;
        item.terrainColor = KedoCamera::mTerrainColor;
        item.flags = flags;
        const unsigned int key = mSegments.GetFirst()->GetValue()->GetRenderPriority(camera, world);
        for (KedoSegmentList::Iterator it(mSegments); it; it++) {
            if ((*it)->IsSkipped()) continue;
            item.segment = *it;
            if (mCallback) mCallback(camera, item);
            camera->RenderItem(item, key);
        }
        return;
    }

    for (KedoSegmentList::Iterator it(mSegments); it; it++) {
        KedoSegment* segment = *it;
        if (segment->IsSkipped()) continue;
        KedoRenderItem* item = camera->GetRenderItem(segment->GetRenderPriority(camera, world));
        item->object = object;
        item->shader = mShader;
        item->segment = segment;
        item->matrix = world;
        item->immediate = 0;
        item->terrainColor = KedoCamera::mTerrainColor;
        item->flags = flags;
        if (mCallback) mCallback(camera, *item);
    }
}

void KedoMeshGeometry::DefualtRenderRenderFnt(KedoCamera* camera, const KedoRenderItem& item) {
    const KedoMatrix* matrix = &item.matrix;
    camera->SetWorldMatrix(1, &matrix);
}
