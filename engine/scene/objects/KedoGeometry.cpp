// The geometry interface's defaults, the class-wide limits and the transform of segment vertices.
#include "engine/scene/objects/KedoGeometry.h"

#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoGeometry);

float KedoGeometry::sRenderDistance = -1.0f;
int KedoGeometry::maxSegmentFaceSize = 1024;
int KedoGeometry::maxSegmentVertexSize = 1024;

void KedoGeometry::SetSegmentVertexAndFaceSize(int faces, int vertices) {
    maxSegmentFaceSize = faces;
    maxSegmentVertexSize = vertices;
}

// The flag is ignored and the caller gets this same object, so a later change through the clone,
// such as ApplyTransform, shows on every object sharing it. The added reference is the caller's to
// release.
KedoGeometry* KedoGeometry::CreateClone(bool) {
    AddRef();
    return this;
}

void KedoGeometry::CloneFixUp(const KedoObject&, const KedoObject&) {}

void KedoGeometry::TotalVertexAndFaceCount(int& faces, int& vertices) const {
    faces = 0;
    vertices = 0;
}

void KedoGeometry::FlatFaceArray(const KedoMatrix&, float*, int, int& vertexCount, int, KedoFace*,
                                 int& faceCount, int) const {
    vertexCount = 0;
    faceCount = 0;
}

void KedoGeometry::Render(const KedoObject*, KedoCamera*, const KedoMatrix&, unsigned int) const {}

// Positions move with m as points. Normals are directions: they turn with m and never take its
// translation (moving them by it, as points, would bend every lit surface of a moved mesh).
void KedoGeometry::ApplyTransform(const KedoMatrix& m) {
    KedoSegmentList* segments = GetSegments();
    if (!segments) return;
    for (KedoSegmentList::Iterator it(*segments); it; it++) {
        KedoSegment* segment = *it;
        KedoVertexRecord* record = segment->AppLock();
        // The unlock is called even when the lock gave no record, so each AppLock is paired with
        // one AppUnlock on both paths.
        if (!record) {
            segment->AppUnlock();
            continue;
        }
        const int count = segment->GetVertexCount();
        const KedoStridedArray& positions = record->streams[KEDO_STREAM_POSITION];
        if (positions.data) {
            // Strides count floats while TransformVectors takes bytes, hence the factor 4: a
            // stride of 3 becomes 12. Source and destination are the same array, so the positions
            // are changed in place.
            if (HasFloatPositions(*record))
                m.TransformVectors(positions.data, positions.stride * 4, positions.data, positions.stride * 4,
                                   count, 0);
            else
                host::os::Report(
                    "ApplyTransform: segment positions are compressed and were left as they are\n");
        }
        const KedoStridedArray& normals = record->streams[KEDO_STREAM_NORMAL];
        // Fewer than three floats a vertex cannot hold a normal, and the loop would write into the
        // next vertex.
        if (normals.data && normals.stride >= 3) {
            auto* n = static_cast<float*>(normals.data);
            for (int i = 0; i < count; ++i, n += normals.stride) {
                // The old normal is copied into a vector before anything is written back, so all
                // three results come from the unturned values.
                const KedoVector4 turned = m.RotateVector(KedoVector4(n[0], n[1], n[2], 0.0f));
                n[0] = turned.x;
                n[1] = turned.y;
                n[2] = turned.z;
            }
        }
        segment->AppUnlock();
    }
}

bool KedoGeometry::HasFloatPositions(const KedoVertexRecord& record) {
    const KedoStridedArray& positions = record.streams[KEDO_STREAM_POSITION];
    // The format bit is tested as well as the stride, because compressed positions must not be
    // read through a float pointer whatever their spacing.
    return positions.data && (record.format & kCompressedPositions) == 0 && positions.stride >= 3;
}

// The caller sets the starting count, which the recursion shares by reference. Null entries keep
// each index equal to the object's place in the walk: from 0, a matching root with one child
// lacking geometry gives {root, null} and a count of 2.
void KedoGeometry::EnumerateByType(KedoObject* root, int& count, const KedoObject** out,
                                   unsigned int typeId) const {
    if (!root) return;
    const KedoGeometry* geometry = root->GetGeometry();
    out[count++] = geometry && geometry->IsTypeID(typeId) ? root : nullptr;
    // Only children are followed from here, so siblings of the starting object are not listed.
    for (KedoObject* child = root->GetChild(); child; child = child->GetSibling())
        EnumerateByType(child, count, out, typeId);
}
