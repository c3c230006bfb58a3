// Collision shapes: the empty interface, the box with its sphere, and the polygon soup kind.
#include "engine/scene/collision/KedoCollision.h"

KEDO_TYPE_DEFINE(KedoCollision);
KEDO_TYPE_DEFINE(KedoSphereCollision);
KEDO_TYPE_DEFINE(KedoPolyCollision);

KedoCollision* KedoCollision::CreateClone(KedoObject* owner, bool side) {
    KedoCollision* copy = new (side) KedoCollision(owner);
    // The owner went in through the constructor, so the name is all that is left to carry over. A
    // failed allocation comes back to the caller as null.
    if (copy) copy->mNameCRC = mNameCRC;
    return copy;
}

// The sphere's box is KedoSphere's to draw, and it cannot draw itself yet; until it can, shapes
// without a soup draw nothing.
void KedoCollision::DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor colour) const {
    // GetSphere is virtual, so this one body serves two kinds: a bare shape passes identitySphere,
    // a sphere shape its own mSphere.
    GetSphere().DebugRender(camera, matrix, colour);
}

KedoCollision* KedoSphereCollision::CreateClone(KedoObject* owner, bool side) {
    KedoSphereCollision* copy = new (side) KedoSphereCollision(owner);
    if (!copy) return nullptr;
    copy->mNameCRC = mNameCRC;
    // Copied by value, so a later SetSphere on either shape leaves the other alone.
    copy->mSphere = mSphere;
    return copy;
}

float KedoSphereCollision::RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const {
    return mSphere.RayBoxHit(p0, p1, normal);
}

bool KedoSphereCollision::RayTest(const KedoVector3& p0, const KedoVector3& p1) const {
    return mSphere.RayBoxTest(p0, p1);
}

KedoPolyCollision::~KedoPolyCollision() {
    // mSoup is a raw pointer and would not give up its count by itself; attaching null does that.
    AttachSoup(nullptr);
}

KedoCollision* KedoPolyCollision::CreateClone(KedoObject* owner, bool side) {
    KedoPolyCollision* copy = new (side) KedoPolyCollision(owner);
    if (!copy) return nullptr;
    copy->mNameCRC = mNameCRC;
    copy->mSphere = mSphere;
    // Goes through AttachSoup rather than a plain assignment so that the clone takes its own
    // count, which its destructor later gives back.
    copy->AttachSoup(mSoup);
    return copy;
}

float KedoPolyCollision::RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const {
    // 1.1 lies beyond the segment's end, so a caller that accepts hits up to 1 reads it as a miss.
    return mSoup ? mSoup->RayHit(p0, p1, normal) : 1.1f;
}

bool KedoPolyCollision::RayTest(const KedoVector3& p0, const KedoVector3& p1) const {
    // The soup answers with a segment parameter, not a yes or no, hence the comparison.
    return mSoup && mSoup->RayTest(p0, p1) < 1.0f;
}

void KedoPolyCollision::ForAllSectors(const KedoVector3& min, const KedoVector3& max,
                                      KedoSectorCallback callback, void* context) const {
    if (mSoup) mSoup->ForAllSectors(min, max, callback, context);
}

void KedoPolyCollision::DebugRender(const KedoCamera* camera, const KedoMatrix& matrix,
                                    KedoColor colour) const {
    if (mSoup) mSoup->DebugRender(camera, matrix, colour);
}
