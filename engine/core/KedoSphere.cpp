// Fitting oriented bounding boxes to points, and segment tests against them.
#include "engine/core/KedoSphere.h"

#include <cmath>

constinit const KedoSphere identitySphere;

namespace {

KedoSphere::LineListDrawer sDebugDrawer = nullptr;

} // namespace

void KedoSphere::SetDebugDrawer(LineListDrawer drawer) {
    sDebugDrawer = drawer;
}

void KedoSphere::DebugRender(const KedoCamera* camera, const KedoMatrix& world, KedoColor colour) const {
    if (!sDebugDrawer || !camera) return;
    const float x = size.x, y = size.y, z = size.z;
    // Bottom face, then the top face above it, both going round the same way.
    const KedoVector3 corners[8] = {{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z},
                                    {-x, y, -z},  {x, y, -z},  {x, y, z},  {-x, y, z}};
    // The four upright edges, then the rest of the two faces.
    static constexpr uint16_t kEdges[24] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 1, 4, 5,
                                            7, 6, 3, 2, 1, 2, 5, 6, 4, 7, 0, 3};
    sDebugDrawer(camera, *this * world, corners, kEdges, colour);
}

namespace InternalSphere {

void Statistics(KedoSphere& sphere, KedoVector3& eigenvalues, KedoVector3& weights, const float* points,
                int strideFloats, int count) {
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    float sxx = 0.0f, syy = 0.0f, szz = 0.0f, sxy = 0.0f, sxz = 0.0f, syz = 0.0f;
    const float* p = points;
    for (int i = 0; i < count; ++i, p += strideFloats) {
        const float qx = p[0] * weights.x, qy = p[1] * weights.y, qz = p[2] * weights.z;
        sx += qx;
        sy += qy;
        sz += qz;
        sxx += qx * qx;
        syy += qy * qy;
        szz += qz * qz;
        sxy += qx * qy;
        sxz += qx * qz;
        syz += qy * qz;
    }
    const float k = 1.0f / static_cast<float>(count);
    const float mx = k * sx, my = k * sy, mz = k * sz;
    const float cxx = k * sxx - mx * mx, cyy = k * syy - my * my, czz = k * szz - mz * mz;
    const float cxy = k * sxy - mx * my, cxz = k * sxz - mx * mz, cyz = k * syz - my * mz;
    const KedoMatrix covariance(KedoVector4(cxx, cxy, cxz, 1.0f), KedoVector4(cxy, cyy, cyz, 1.0f),
                                KedoVector4(cxz, cyz, czz, 1.0f), sphere.position);
    sphere = covariance.EigenVectors(eigenvalues);
}

void BoundingBox(const KedoMatrix& axes, const float* points, int strideFloats, int count, KedoVector3& min,
                 KedoVector3& max) {
    min = KedoVector3(1e10f, 1e10f, 1e10f);
    max = KedoVector3(-1e10f, -1e10f, -1e10f);
    const float* p = points;
    for (int i = 0; i < count; ++i, p += strideFloats) {
        const KedoVector3 point(p[0], p[1], p[2]);
        const float u = DotProduct(point, axes.right);
        const float v = DotProduct(point, axes.up);
        const float w = DotProduct(point, axes.front);
        if (u < min.x) min.x = u;
        if (v < min.y) min.y = v;
        if (w < min.z) min.z = w;
        if (u > max.x) max.x = u;
        if (v > max.y) max.y = v;
        if (w > max.z) max.z = w;
    }
}

} // namespace InternalSphere

namespace {

// Two principal variances within a factor of 2 of each other leave their axes badly determined (a
// cube's or a square's points spin the box at random). Stretching the points along one world axis
// separates them; the box itself is still measured on the unweighted points.
void BreakVarianceTies(KedoSphere& sphere, KedoVector3& e, const float* points, int strideFloats, int count) {
    KedoVector3 weights(1.0f, 1.0f, 1.0f);
    float* weight[3] = {&weights.x, &weights.y, &weights.z};
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    int refits = 0;
    for (int pair = 0; pair < 3 && refits < 6;) {
        const float values[3] = {std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)};
        const float a = values[kPairs[pair][0]], b = values[kPairs[pair][1]];
        const float larger = max(a, b);
        const float ratio = (larger < 1e-12f ? 0.0f : min(a, b)) / larger;
        if (ratio > 0.5f) {
            *weight[kPairs[pair][0]] *= 2.0f;
            InternalSphere::Statistics(sphere, e, weights, points, strideFloats, count);
            ++refits;
            pair = 0;
        } else {
            ++pair;
        }
    }
}

} // namespace

void KedoSphere::SetDimensions(const float* points, int strideBytes, int count, const KedoMatrix* axes) {
    const int strideFloats = strideBytes / 4;
    if (axes) {
        *this = *axes;
    } else {
        KedoVector3 weights(1.0f, 1.0f, 1.0f);
        KedoVector3 e;
        InternalSphere::Statistics(*this, e, weights, points, strideFloats, count);
        BreakVarianceTies(*this, e, points, strideFloats, count);
    }
    KedoVector3 lo, hi;
    InternalSphere::BoundingBox(*this, points, strideFloats, count, lo, hi);
    // The points were projected on the axis rows alone, so the box centre is turned back by the axes
    // only. Adding the translation of given axes as well would move the box off its points.
    const KedoVector4 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f);
    position = KedoVector4(RotateVector(centre), 1.0f);
    size = KedoVector3((hi.x - lo.x) * 0.5f + 0.002f, (hi.y - lo.y) * 0.5f + 0.002f,
                       (hi.z - lo.z) * 0.5f + 0.002f);
    const float sizeSq = DotProduct(size, size);
    radius = sizeSq > 0.0f ? std::sqrt(sizeSq) : 0.0f;
}

bool KedoSphere::RayBoxTest(const KedoVector3& p0, const KedoVector3& p1) const {
    // The segment as a centre m (relative to the box centre) and half-length vector h.
    const KedoVector3 h = (p1 - p0) * 0.5f;
    const KedoVector3 m = (p0 + p1) * 0.5f - position;
    const KedoVector4* axis[3] = {&right, &up, &front};
    const float e[3] = {size.x, size.y, size.z};
    float ha[3];
    for (int i = 0; i < 3; ++i) {
        ha[i] = std::fabs(DotProduct(h, *axis[i]));
        if (std::fabs(DotProduct(m, *axis[i])) > e[i] + ha[i]) return false;
    }
    // The axes perpendicular to both the segment and a box axis: m.(a x h) = a.(h x m).
    const KedoVector3 k = CrossProduct(h, m);
    if (std::fabs(DotProduct(k, right)) > e[1] * ha[2] + e[2] * ha[1]) return false;
    if (std::fabs(DotProduct(k, up)) > e[0] * ha[2] + e[2] * ha[0]) return false;
    if (std::fabs(DotProduct(k, front)) > e[0] * ha[1] + e[1] * ha[0]) return false;
    return true;
}

float KedoSphere::RayBoxHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const {
    const KedoVector3 delta = p1 - p0;
    const KedoVector3 start = p0 - position;
    const KedoVector4* axis[3] = {&right, &up, &front};
    const float e[3] = {size.x, size.y, size.z};
    float d[3], o[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = DotProduct(delta, *axis[i]);
        o[i] = DotProduct(start, *axis[i]);
    }
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(d[i]) > 0.0001f)) continue;
        // The face the line enters through is the one it moves away from.
        const float face = d[i] < 0.0f ? e[i] : -e[i];
        const float t = (face - o[i]) / d[i];
        if (!(t >= 0.0f)) continue;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const float cj = o[j] + t * d[j], ck = o[k] + t * d[k];
        if ((cj >= -e[j]) & (cj <= e[j]) & (ck >= -e[k]) & (ck <= e[k])) {
            const float n = d[i] < 0.0f ? 1.0f : -1.0f;
            normal = KedoVector3(i == 0 ? n : 0.0f, i == 1 ? n : 0.0f, i == 2 ? n : 0.0f);
            return t;
        }
    }
    return 1.1f;
}
