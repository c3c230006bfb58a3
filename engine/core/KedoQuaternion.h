// Rotation quaternions (x, y, z vector part, w scalar part), composed in the order they are applied to
// match the row-vector matrices: the matrix of a*b is the matrix of a times the matrix of b.
#pragma once

#include "engine/core/KedoScalar.h"
#include "engine/core/KedoTrig.h"
#include "engine/core/KedoVector.h"

#include <cmath>

class KedoMatrix;

class KedoQuaternion {
public:
    float x, y, z, w;

    constexpr KedoQuaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr KedoQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The rotation of the 3x3 part of m, which should be orthonormal.
    explicit KedoQuaternion(const KedoMatrix& m);

    // The angular velocity (axis times radians per second) that turns this orientation into target in
    // dt seconds.
    KedoVector3 GetOmega(const KedoQuaternion& target, float dt) const;
};

extern const KedoQuaternion identityQuaternion;

// The rotation a followed by the rotation b (the Hamilton product b a).
KedoQuaternion operator*(const KedoQuaternion& a, const KedoQuaternion& b);

// wa a + wb b, brought back to unit length when it has drifted measurably off it: the last step of
// every interpolation between rotations.
[[gnu::always_inline]] inline KedoQuaternion BlendRotations(const KedoQuaternion& a, float wa,
                                                            const KedoQuaternion& b, float wb) {
    KedoQuaternion r(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    const float lengthSq = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    if (std::fabs(lengthSq - 1.0f) > 0.0001f) {
        const float k = rsqrt(lengthSq);
        r.x *= k;
        r.y *= k;
        r.z *= k;
        r.w *= k;
    }
    return r;
}

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc, with table sines.

// Inline: animation sampling and mixing call it hundreds of times a step.
inline KedoQuaternion Interpolate(const KedoQuaternion& a, const KedoQuaternion& b, float t) {
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation: for c < 0, blend towards -b to take the shorter arc.
    const bool flip = c < 0.0f;
    if (flip) c = -c;
    float wa, wb;
    if (1.0f - c >= 0.01f) {
        const float theta = Kedo_acos(c);
        const float k = 1.0f / Kedo_sin(theta);
        wa = k * Kedo_sin((1.0f - t) * theta);
        wb = k * Kedo_sin(t * theta);
    } else {
        // Nearly equal rotations: the sines are too coarse there, so blend linearly.
        wa = 1.0f - t;
        wb = t;
    }
    if (flip) wb = -wb;
    return BlendRotations(a, wa, b, wb);
}
