// Wrapper geometries: forwarding to the inner geometry, and the constraint geometry's record of the
// matrix it was last drawn with.
#include "engine/scene/objects/KedoProceduralGeometry.h"

#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"

KEDO_TYPE_DEFINE(KedoProceduralGeometry);
KEDO_TYPE_DEFINE(KedoTransformContraintGeometry);

KedoProceduralGeometry::KedoProceduralGeometry() : KedoGeometry("") {}

// Leaves mGeometry null when the source, its segment list or the segments themselves are missing;
// the forwarding methods below then do nothing.
KedoProceduralGeometry::KedoProceduralGeometry(const KedoGeometryData& data) : KedoGeometry("") {
    if (!data.source) return;
    const KedoSegmentList* segments = data.source->GetSegments();
    if (segments && segments->GetCount() > 0) AttachObject(&mGeometry, data.source);
}

// The base copy does not touch mGeometry, which starts out null, so this attach adds a reference
// of the wrapper's own. Copying the bare pointer would leave two destructors giving back a single
// reference.
KedoProceduralGeometry::KedoProceduralGeometry(const KedoProceduralGeometry& source) : KedoGeometry(source) {
    AttachObject(&mGeometry, source.mGeometry);
}

KedoProceduralGeometry::~KedoProceduralGeometry() {
    AttachObject(&mGeometry, nullptr);
}

KedoGeometry* KedoProceduralGeometry::CreateClone(bool side) {
    return new (side) KedoProceduralGeometry(*this);
}

// Neither argument is read. The segments belong to the shared inner geometry, so the mark also
// shows on the materials the source object draws with. A segment may have no material and is then
// skipped.
void KedoProceduralGeometry::CloneFixUp(const KedoObject&, const KedoObject&) {
    const KedoSegmentList* segments = GetSegments();
    if (!segments) return;
    for (KedoSegmentList::Iterator it(*segments); it; it++)
        if (KedoMaterial* material = (*it)->GetMaterial()) material->mReserved = 1;
}

KedoSegmentList* KedoProceduralGeometry::GetSegments() const {
    return mGeometry ? mGeometry->GetSegments() : nullptr;
}

// Without an inner geometry both counters keep the caller's values, so they must be initialised
// before the call.
void KedoProceduralGeometry::TotalVertexAndFaceCount(int& faces, int& vertices) const {
    if (mGeometry) mGeometry->TotalVertexAndFaceCount(faces, vertices);
}

void KedoProceduralGeometry::FlatFaceArray(const KedoMatrix& m, float* vertices, int strideBytes,
                                           int& vertexCount, int maxVertices, KedoFace* faces, int& faceCount,
                                           int maxFaces) const {
    if (mGeometry)
        mGeometry->FlatFaceArray(m, vertices, strideBytes, vertexCount, maxVertices, faces, faceCount,
                                 maxFaces);
}

// Changes the shared geometry itself: calling this with 2 on two wrappers of one mesh passes 2 to
// that mesh twice.
void KedoProceduralGeometry::Scale(float s) {
    if (mGeometry) mGeometry->Scale(s);
}

void KedoProceduralGeometry::Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                                    unsigned int flags) const {
    if (mGeometry) mGeometry->Render(object, camera, world, flags);
}

KedoGeometry* KedoTransformContraintGeometry::CreateClone(bool side) {
    return new (side) KedoTransformContraintGeometry(*this);
}

// A stored position of (1, 2, 3) scaled by 2 becomes (2, 4, 6) with w set to 1; the rotation part
// is left alone.
void KedoTransformContraintGeometry::Scale(float s) {
    mMatrix.position =
        KedoVector4(mMatrix.position.x * s, mMatrix.position.y * s, mMatrix.position.z * s, 1.0f);
    KedoProceduralGeometry::Scale(s);
}

void KedoTransformContraintGeometry::Render(const KedoObject* object, KedoCamera* camera,
                                            const KedoMatrix& world, unsigned int flags) const {
    // Stored even when there is no inner geometry, so an empty constraint still records where it
    // was drawn.
    mMatrix = world;
    if (mGeometry) mGeometry->Render(object, camera, mMatrix, flags);
}
