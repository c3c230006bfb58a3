// Rotation quaternions (x, y, z vector part, w scalar part), composed in the order they are applied to
// match the row-vector matrices: the matrix of a*b is the matrix of a times the matrix of b.
#pragma once

#include "engine/core/KedoVector.h"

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

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc, with table sines.
KedoQuaternion Interpolate(const KedoQuaternion& a, const KedoQuaternion& b, float t);
