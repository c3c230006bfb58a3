// Quaternion products, conversion from matrices, angular velocity and interpolation.
#include "engine/core/KedoQuaternion.h"

#include <cmath>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTrig.h"

constinit const KedoQuaternion identityQuaternion;

KedoQuaternion operator*(const KedoQuaternion& a, const KedoQuaternion& b) {
    return {a.w * b.x + a.x * b.w - a.y * b.z + a.z * b.y, a.w * b.y + a.y * b.w - a.z * b.x + a.x * b.z,
            a.w * b.z + a.z * b.w - a.x * b.y + a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

KedoQuaternion::KedoQuaternion(const KedoMatrix& m) {
    // The usual column-convention extraction, then the vector part negated for our row matrices.
    float q[4]; // x, y, z, w
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q[3] = 0.5f * s;
        const float f = 0.5f / s;
        q[0] = f * (m(2, 1) - m(1, 2));
        q[1] = f * (m(0, 2) - m(2, 0));
        q[2] = f * (m(1, 0) - m(0, 1));
    } else {
        // Work from the largest diagonal element so that s stays well away from 0.
        int i = 0;
        if (m(0, 0) < m(1, 1)) i = 1;
        if (m(i, i) < m(2, 2)) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        q[i] = 0.5f * s;
        const float f = 0.5f / s;
        q[3] = f * (m(k, j) - m(j, k));
        q[j] = f * (m(j, i) + m(i, j));
        q[k] = f * (m(k, i) + m(i, k));
    }
    x = -q[0];
    y = -q[1];
    z = -q[2];
    w = q[3];
    const float lengthSq = x * x + y * y + z * z + w * w;
    if (std::fabs(lengthSq - 1.0f) > 0.0001f) {
        const float k = rsqrt(lengthSq);
        x *= k;
        y *= k;
        z *= k;
        w *= k;
    }
}

KedoVector3 KedoQuaternion::GetOmega(const KedoQuaternion& t, float dt) const {
    // d and c are the vector and scalar parts of the turn from this orientation to t (conj(this)*t).
    const KedoVector3 d(w * t.x - x * t.w + y * t.z - z * t.y, w * t.y - y * t.w + z * t.x - x * t.z,
                        w * t.z - z * t.w + x * t.y - y * t.x);
    const float c = w * t.w + x * t.x + y * t.y + z * t.z;
    // d has length sin(angle/2); 1e-6 keeps r finite when the two orientations are equal.
    const float lengthSq = 1e-6f + DotProduct(d, d);
    const float r = rsqrt(lengthSq);
    const float length = lengthSq * r;
    const float angle = 2.0f * Kedo_atan2(length, c);
    return d * (angle / dt * r);
}
