// The engine's 3- and 4-component vectors and the inline operators every subsystem computes with.
#pragma once

#include <cmath>

#include "engine/core/KedoScalar.h"

// A point or a direction. The default constructor leaves the components unset.
struct KedoVector3 {
    float x, y, z;

    KedoVector3() = default;
    constexpr KedoVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    KedoVector3& operator-=(const KedoVector3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }

    KedoVector3 ComponentsProduct(const KedoVector3& b) const { return {x * b.x, y * b.y, z * b.z}; }
};

// A KedoVector3 with a fourth component, so that matrix rows and homogeneous points can be handed to
// anything that takes a 3-vector. Operations that build one from 3-component arithmetic set w to 1.
struct KedoVector4 : KedoVector3 {
    float w;

    KedoVector4() = default;
    constexpr KedoVector4(float x_, float y_, float z_, float w_) : KedoVector3(x_, y_, z_), w(w_) {}
    constexpr KedoVector4(const KedoVector3& v, float w_) : KedoVector3(v), w(w_) {}
};

static_assert(sizeof(KedoVector3) == 12 && sizeof(KedoVector4) == 16);

inline KedoVector3 operator+(const KedoVector3& a, const KedoVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline KedoVector3 operator-(const KedoVector3& a, const KedoVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline KedoVector3 operator-(const KedoVector3& v) {
    return {-v.x, -v.y, -v.z};
}
inline KedoVector3 operator*(const KedoVector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

inline KedoVector4 operator+(const KedoVector4& a, const KedoVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f};
}
inline KedoVector4 operator-(const KedoVector4& a, const KedoVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0f};
}
inline KedoVector4 operator-(const KedoVector3& a, const KedoVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0f};
}
// Without this the two mixed forms above would make the difference of two KedoVector4s ambiguous.
inline KedoVector4 operator-(const KedoVector4& a, const KedoVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0f};
}

inline float DotProduct(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline KedoVector3 CrossProduct(const KedoVector3& a, const KedoVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline KedoVector4 CrossProduct(const KedoVector4& a, const KedoVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
}

// Divides by the exact length; a zero vector gives NaNs.
inline KedoVector3 Normalize(const KedoVector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// v scaled by the reciprocal of its exact length; `whenZero` (the zero vector unless given) when v
// has no length, so that a zero vector never turns into NaNs.
inline KedoVector3 NormalizeSafe(const KedoVector3& v,
                                 const KedoVector3& whenZero = KedoVector3(0.0f, 0.0f, 0.0f)) {
    const float length = std::sqrt(DotProduct(v, v));
    return length > 0.0f ? v * (1.0f / length) : whenZero;
}

// The horizontal part of v: the same x and z, no height.
inline KedoVector3 Flattened(const KedoVector3& v) {
    return {v.x, 0.0f, v.z};
}

// The per-frame forms: one reciprocal square root and a multiply, no division.
inline KedoVector3 NormalizeFast(const KedoVector3& v) {
    return v * rsqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline KedoVector4 Normalize(const KedoVector4& v) {
    const float k = rsqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * k, v.y * k, v.z * k, 1.0f};
}

// Component-wise bounds of count points of three floats, strideBytes apart (rounded down to a whole
// float). A count below 1 leaves min and max untouched.
void GetMinMax(KedoVector3& min, KedoVector3& max, const float* points, int strideBytes, int count);
