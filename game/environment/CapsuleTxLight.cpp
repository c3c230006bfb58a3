#include "game/environment/CapsuleTxLight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

KEDO_TYPE_DEFINE(CapsuleTxLight);

CapsuleTxLight::CapsuleTxLight(KedoTxLightShape* shape, const CapsuleData& data) : KedoTxLight(shape) {
    mData.length = data.length;
    mData.radius = data.radius;
    for (int i = 0; i < 4; ++i) mData.colour[i] = data.colour[i];
}

void CapsuleTxLight::SetColor(const KedoColorValue& color) {
    mData.colour[0] = color.r;
    mData.colour[1] = color.g;
    mData.colour[2] = color.b;
    mData.colour[3] = color.a;
}

void CapsuleTxLight::SetRadius(float radius) {
    mData.radius = radius;
    MeasureChanged();
}

void CapsuleTxLight::SetLength(float length) {
    mData.length = length;
    MeasureChanged();
}

const KedoVector4& CapsuleTxLight::GetDimensions() const {
    const float width = 2.0f * mData.radius;
    mDimensions = KedoVector4(width, width, mData.length, 1.25f * std::max(width, mData.length));
    return mDimensions;
}

float CapsuleTxLight::GetDistance(const KedoSphere& sphere, KedoCamera*) {
    const float radius = sphere.radius;
    if (!(radius > 0.0f)) return FLT_MAX;
    Place();
    const KedoVector4 local = mInverse.TransformVector(sphere.position);
    return std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z) - radius;
}

namespace {

void Snapshot(const KedoObject* node, float (&placement)[7]) {
    const KedoQuaternion& q = node->GetRotation();
    const KedoVector3& p = node->GetPosition();
    const float now[7] = {q.x, q.y, q.z, q.w, p.x, p.y, p.z};
    std::memcpy(placement, now, sizeof now);
}

} // namespace

void CapsuleTxLight::Place() {
    // Compared as bits, not as numbers: kept matrices are only reused for exactly the inputs that
    // made them (a -0 or a NaN in a placement makes fresh ones).
    int depth = 0;
    bool same = mChainLength > 0;
    for (const KedoObject* node = this; node; node = node->GetParent(), ++depth) {
        if (depth == kKeptLinks) {
            mChainLength = 0;
            mWorld = GetWorldMatrix();
            mInverse = mWorld.Inverse();
            return;
        }
        float now[7];
        Snapshot(node, now);
        Link& link = mChain[depth];
        if (same && (depth >= mChainLength || std::memcmp(link.placement, now, sizeof now) != 0))
            same = false;
        std::memcpy(link.placement, now, sizeof now);
    }
    if (same && depth == mChainLength) return;
    mChainLength = depth;
    mWorld = GetWorldMatrix();
    mInverse = mWorld.Inverse();
}

bool CapsuleTxLight::GetDistanceBound(KedoVector3& point, float& factor) {
    Place();
    // The distance is |M (c - p)| - radius, M's rows being the world matrix's first three. Its
    // least stretch is the root of the least eigenvalue of the rows' Gram matrix, which by
    // Gershgorin's theorem is at least the smallest diagonal entry less its row's other entries.
    const KedoVector3 rows[3] = {mWorld.right, mWorld.up, mWorld.front};
    for (const KedoVector3& row : rows)
        for (float v : {row.x, row.y, row.z})
            if (!(std::fabs(v) <= 2.0f)) return false;
    const float ab = std::fabs(DotProduct(rows[0], rows[1]));
    const float ac = std::fabs(DotProduct(rows[0], rows[2]));
    const float bc = std::fabs(DotProduct(rows[1], rows[2]));
    const float least =
        std::min({DotProduct(rows[0], rows[0]) - ab - ac, DotProduct(rows[1], rows[1]) - ab - bc,
                  DotProduct(rows[2], rows[2]) - ac - bc});
    if (!(least >= 0.25f)) return false;
    // A little less, for the rounding of the sums above.
    factor = std::sqrt(least) * 0.999f;
    point = mWorld.position;
    return true;
}

KedoVector3 CapsuleTxLight::GetScale() {
    const float across = 1.0f / (2.0f * mData.radius);
    return KedoVector3(across, across, 1.0f / mData.length);
}

KedoColor CapsuleTxLight::GetColor() {
    const auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return KedoColor(channel(mData.colour[0]), channel(mData.colour[1]), channel(mData.colour[2]),
                     channel(mData.colour[3]));
}
