// 4x4 matrices in the row-vector convention: a point p becomes p*M, rows 0 to 2 are the transformed
// x, y and z axes (right, up, front) and row 3 the translation; a*b applies a first, then b.
#pragma once

#include <type_traits>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoMatrix {
public:
    KedoVector4 right;    // row 0
    KedoVector4 up;       // row 1
    KedoVector4 front;    // row 2
    KedoVector4 position; // row 3: the translation, w 1 in a rigid transform

    constexpr KedoMatrix()
        : right(1.0f, 0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f, 0.0f), front(0.0f, 0.0f, 1.0f, 0.0f),
          position(0.0f, 0.0f, 0.0f, 1.0f) {}
    // The rows are copied as they are, w included.
    constexpr KedoMatrix(const KedoVector4& r0, const KedoVector4& r1, const KedoVector4& r2,
                         const KedoVector4& r3)
        : right(r0), up(r1), front(r2), position(r3) {}
    // The rotation of q (a unit quaternion) with translation p.
    KedoMatrix(const KedoQuaternion& q, const KedoVector3& p);

    // Element at row r, column c (float 4r + c of the matrix).
    float& operator()(int r, int c) { return Row(r).*kComponents[c]; }
    float operator()(int r, int c) const { return Row(r).*kComponents[c]; }
    KedoVector4& Row(int r) { return this->*kRows[r]; }
    const KedoVector4& Row(int r) const { return this->*kRows[r]; }

    // (v.x, v.y, v.z, 1)*M: a point, translated. The w of v is ignored; the result's w is the fourth
    // column applied to the point.
    KedoVector4 TransformVector(const KedoVector4& v) const;
    // (v.x, v.y, v.z, 0)*M: a direction, turned without translation.
    KedoVector4 RotateVector(const KedoVector4& v) const;
    // The direction times the transpose of the 3x3 part (the inverse turn of an orthonormal M); w 1.
    KedoVector4 UnrotateVector(const KedoVector4& v) const;
    // Transforms count points of three floats as points. Strides are in bytes, truncated toward 0 to a
    // whole float; only x, y and z are read and written, so out may equal in. The last argument has no
    // effect.
    void TransformVectors(void* out, int outStrideBytes, const void* in, int inStrideBytes, int count,
                          int) const;
    // The transpose of the 3x3 part with the translation dropped.
    KedoMatrix Transpose() const;
    // The inverse of a rigid transform: transposed rotation, back-rotated negated translation.
    KedoMatrix Inverse() const;
    // Eigenvalues (into values) and eigenvectors (the rows of the result, a proper rotation) of the
    // symmetric 3x3 part; the identity when the solver does not converge.
    KedoMatrix EigenVectors(KedoVector3& values) const;

private:
    // Rows and components are reached through member pointers rather than by indexing past the end of
    // one row or component, which the language leaves undefined.
    static constexpr KedoVector4 KedoMatrix::*kRows[4] = {&KedoMatrix::right, &KedoMatrix::up,
                                                          &KedoMatrix::front, &KedoMatrix::position};
    static constexpr float KedoVector4::*kComponents[4] = {&KedoVector4::x, &KedoVector4::y, &KedoVector4::z,
                                                           &KedoVector4::w};
};

static_assert(sizeof(KedoMatrix) == 64 && std::is_trivially_copyable_v<KedoMatrix>);

// The constructor and the three vector transforms are inline: objects' world matrices, animation
// and the vehicles' dynamics build and apply them millions of times a second, and out of line the
// call and the result passed through memory cost as much as the arithmetic.
inline KedoMatrix::KedoMatrix(const KedoQuaternion& q, const KedoVector3& p) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    right = KedoVector4(2.0f * (w * w + x * x) - 1.0f, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f);
    up = KedoVector4(2.0f * (x * y - z * w), 2.0f * (w * w + y * y) - 1.0f, 2.0f * (y * z + x * w), 0.0f);
    front = KedoVector4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 2.0f * (w * w + z * z) - 1.0f, 0.0f);
    position = KedoVector4(p, 1.0f);
}

inline KedoVector4 KedoMatrix::TransformVector(const KedoVector4& v) const {
    return {v.x * right.x + v.y * up.x + v.z * front.x + position.x,
            v.x * right.y + v.y * up.y + v.z * front.y + position.y,
            v.x * right.z + v.y * up.z + v.z * front.z + position.z,
            v.x * right.w + v.y * up.w + v.z * front.w + position.w};
}

inline KedoVector4 KedoMatrix::RotateVector(const KedoVector4& v) const {
    return {v.x * right.x + v.y * up.x + v.z * front.x, v.x * right.y + v.y * up.y + v.z * front.y,
            v.x * right.z + v.y * up.z + v.z * front.z, v.x * right.w + v.y * up.w + v.z * front.w};
}

inline KedoVector4 KedoMatrix::UnrotateVector(const KedoVector4& v) const {
    return {DotProduct(v, right), DotProduct(v, up), DotProduct(v, front), 1.0f};
}

extern const KedoMatrix identityMatrix;
extern const KedoMatrix emptyMatrix; // all sixteen elements 0

// out = a*b, the full 4x4 product; out may be a or b.
void KedoMatrixMultiply(KedoMatrix& out, const KedoMatrix& a, const KedoMatrix& b);
KedoMatrix operator*(const KedoMatrix& a, const KedoMatrix& b);

// An orientation whose front is the direction of front, with up as close to the up hint as the front
// allows. A null front is taken as the world's forward axis (0, 0, 1). When the up hint is null or
// parallel to the front, the world axis most nearly at right angles to the front (y, then z, then x
// on a tie) stands in for it, so looking straight down with the up hint (0, 1, 0) has up (0, 0, 1).
KedoMatrix DirectionMatrix(const KedoVector3& front, const KedoVector3& up, const KedoVector3& position);
// The rotation by pitch (about x, positive points down) then yaw (about y) from table sines and
// cosines, with position as the translation; PitchYawRollMatrix with roll 0.
KedoMatrix PitchYawMatrix(float pitch, float yaw, const KedoVector3& position);
// An orientation from table sines and cosines of the three angles (radians).
KedoMatrix PitchYawRollMatrix(float pitch, float yaw, float roll, const KedoVector3& position);
