// The bare physics body: identity, copying, and the owner's world-axis extents.
#include "engine/scene/objects/KedoTransform.h"

#include <cmath>

#include "engine/scene/objects/KedoObject.h"

KEDO_TYPE_DEFINE(KedoTransform);

namespace {

constexpr uint32_t kBodyFlags =
    KedoTransform::kActive | KedoTransform::kDynamic | KedoTransform::kCollidable | KedoTransform::kPushable;

} // namespace

void (*KedoTransform::sBecameCollidable)(KedoObject*, const KedoTransform*) = nullptr;

KedoTransform::KedoTransform(KedoObject* owner) : mOwner(owner), mFlags(kActive | kCollidable | kPushable) {}

KedoTransform* KedoTransform::CreateClone(KedoObject* owner, bool side) {
    KedoTransform* copy = new (side) KedoTransform(owner);
    if (!copy) return nullptr;
    copy->mNameCRC = mNameCRC;
    // The constructor has already switched on active, collidable and pushable, so the four body
    // bits are cleared before this body's are merged in; a plain OR would leave on bits that this
    // body lacks. Lower bits are not carried over: 0x50000005 gives 0x50000000.
    copy->mFlags = (copy->mFlags & ~kBodyFlags) | (mFlags & kBodyFlags);
    return copy;
}

void KedoTransform::SweptVolume(float, KedoVector3& min, KedoVector3& max) const {
    GetExtents(min, max);
}

bool KedoTransform::OwnerBox(KedoVector3& centre, KedoVector3& extent) const {
    if (!mOwner) return false;
    const KedoVector4& d = mOwner->GetDimensions();
    const KedoMatrix m = mOwner->GetObjectMatrix();
    float e[3];
    // Row i of the matrix is the owner's local axis i, so column j gathers what each half size
    // contributes to world axis j. Absolute values keep opposite signs from cancelling: half sizes
    // 1 and 1 turned 45 degrees about z give about 1.414 on x and y.
    for (int j = 0; j < 3; ++j)
        e[j] = std::fabs(m(0, j)) * d.x + std::fabs(m(1, j)) * d.y + std::fabs(m(2, j)) * d.z;
    centre = m.position;
    extent = KedoVector3(e[0], e[1], e[2]);
    return true;
}

void KedoTransform::GetExtents(KedoVector3& min, KedoVector3& max) const {
    KedoVector3 centre, extent;
    // Without an owner, min and max keep whatever the caller had in them.
    if (!OwnerBox(centre, extent)) return;
    min = centre - extent;
    max = centre + extent;
}

void KedoTransform::SetCollisionMatrix(KedoMatrix& k, const KedoVector3&) {
    const KedoVector4 row(0.0f, 0.0f, 0.0f, 1.0f);
    k = KedoMatrix(row, row, row, row);
}
