// Matrix products, transforms, rigid inverse, orientation builders and the symmetric eigen-solver.
#include "engine/core/KedoMatrix.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoTrig.h"

constinit const KedoMatrix identityMatrix;
constinit const KedoMatrix emptyMatrix(KedoVector4(0.0f, 0.0f, 0.0f, 0.0f),
                                       KedoVector4(0.0f, 0.0f, 0.0f, 0.0f),
                                       KedoVector4(0.0f, 0.0f, 0.0f, 0.0f),
                                       KedoVector4(0.0f, 0.0f, 0.0f, 0.0f));

void KedoMatrix::TransformVectors(void* out, int outStrideBytes, const void* in, int inStrideBytes, int count,
                                  int) const {
    const int outStep = outStrideBytes / 4 * 4;
    const int inStep = inStrideBytes / 4 * 4;
    auto* dst = static_cast<unsigned char*>(out);
    const auto* src = static_cast<const unsigned char*>(in);
    for (int i = 0; i < count; ++i, dst += outStep, src += inStep) {
        // Copied through memcpy: vertex streams need not be float-aligned structures, and reading the
        // whole point before writing lets out and in be the same array.
        float p[3];
        std::memcpy(p, src, sizeof p);
        const KedoVector4 t = TransformVector(KedoVector4(p[0], p[1], p[2], 1.0f));
        const float r[3] = {t.x, t.y, t.z};
        std::memcpy(dst, r, sizeof r);
    }
}

KedoMatrix KedoMatrix::Transpose() const {
    return {KedoVector4(right.x, up.x, front.x, 0.0f), KedoVector4(right.y, up.y, front.y, 0.0f),
            KedoVector4(right.z, up.z, front.z, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f)};
}

KedoMatrix KedoMatrix::Inverse() const {
    KedoMatrix inverse = Transpose();
    inverse.position = KedoVector4(-DotProduct(position, right), -DotProduct(position, up),
                                   -DotProduct(position, front), 1.0f);
    return inverse;
}

void KedoMatrixMultiply(KedoMatrix& out, const KedoMatrix& a, const KedoMatrix& b) {
    KedoMatrix product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            product(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
        }
    }
    out = product;
}

KedoMatrix operator*(const KedoMatrix& a, const KedoMatrix& b) {
    KedoMatrix product;
    KedoMatrixMultiply(product, a, b);
    return product;
}

KedoMatrix DirectionMatrix(const KedoVector3& front, const KedoVector3& up, const KedoVector3& position) {
    // A null front has no direction to normalise (it would give NaNs everywhere): the world's forward
    // axis stands in for it.
    const bool nullFront = DotProduct(front, front) == 0.0f;
    const KedoVector3 dir = nullFront ? KedoVector3(0.0f, 0.0f, 1.0f) : front;
    const KedoVector3 f = Normalize(dir);
    KedoVector3 right = CrossProduct(up, dir);
    float lengthSq = DotProduct(right, right);
    if (lengthSq < FLT_MIN) {
        // The up hint is null or parallel to the front, and up x front has no direction either: the
        // result would have a null right and up axis. The world axis along which the front has the
        // smallest component is the hint instead.
        const float ax = std::fabs(f.x), ay = std::fabs(f.y), az = std::fabs(f.z);
        const KedoVector3 hint = (ay <= ax && ay <= az) ? KedoVector3(0.0f, 1.0f, 0.0f)
                                 : (az <= ax)           ? KedoVector3(0.0f, 0.0f, 1.0f)
                                                        : KedoVector3(1.0f, 0.0f, 0.0f);
        right = CrossProduct(hint, f);
        lengthSq = DotProduct(right, right);
    }
    right = right * rsqrt(lengthSq);
    const KedoVector3 newUp = CrossProduct(f, right);
    return {KedoVector4(right, 0.0f), KedoVector4(newUp, 0.0f), KedoVector4(f, 0.0f),
            KedoVector4(position, 1.0f)};
}

KedoMatrix PitchYawMatrix(float pitch, float yaw, const KedoVector3& position) {
    const float sinP = Kedo_sin(pitch), cosP = Kedo_cos(pitch);
    const float sinY = Kedo_sin(yaw), cosY = Kedo_cos(yaw);
    return {KedoVector4(cosY, 0.0f, -sinY, 0.0f), KedoVector4(sinY * sinP, cosP, cosY * sinP, 0.0f),
            KedoVector4(sinY * cosP, -sinP, cosY * cosP, 0.0f), KedoVector4(position, 1.0f)};
}

KedoMatrix PitchYawRollMatrix(float pitch, float yaw, float roll, const KedoVector3& position) {
    const float sinP = Kedo_sin(pitch), cosP = Kedo_cos(pitch);
    const float sinY = Kedo_sin(yaw), cosY = Kedo_cos(yaw);
    const float sinR = Kedo_sin(roll), cosR = Kedo_cos(roll);
    return {
        KedoVector4(cosY * cosR, cosY * sinR, -sinY, 0.0f),
        KedoVector4(sinP * sinY * cosR - cosP * sinR, sinP * sinY * sinR + cosP * cosR, sinP * cosY, 0.0f),
        KedoVector4(cosP * sinY * cosR + sinP * sinR, cosP * sinY * sinR - sinP * cosR, cosP * cosY, 0.0f),
        KedoVector4(position, 1.0f)};
}

// Cyclic Jacobi: each rotation zeroes one off-diagonal element of A and accumulates into V, whose
// columns converge to the eigenvectors. Diagonal changes are gathered in z during a sweep and added to
// b at its end, which keeps the diagonal from drifting through many small updates.
KedoMatrix KedoMatrix::EigenVectors(KedoVector3& values) const {
    float v[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    float d[3] = {right.x, up.y, front.z};
    float b[3] = {d[0], d[1], d[2]};
    float z[3] = {0.0f, 0.0f, 0.0f};
    // The upper off-diagonal elements, indexed by p + q - 1: (0,1) -> 0, (0,2) -> 1, (1,2) -> 2.
    float a[3] = {right.y, right.z, up.z};
    auto off = [&a](int p, int q) -> float& { return a[p + q - 1]; };

    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const float sum = std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]);
        if (sum < 1e-9f) {
            // The rotations are proper, so det(V) stays +1 up to rounding; should it ever come out
            // negative, flipping the third eigenvector (a column of V) restores a proper rotation
            // and keeps every column an eigenvector.
            const float det = v[2][0] * (v[0][1] * v[1][2] - v[0][2] * v[1][1]) +
                              v[2][1] * (v[0][2] * v[1][0] - v[0][0] * v[1][2]) +
                              v[2][2] * (v[0][0] * v[1][1] - v[0][1] * v[1][0]);
            if (det < 0.0f) {
                for (int j = 0; j < 3; ++j) v[j][2] = -v[j][2];
            }
            values = KedoVector3(d[0], d[1], d[2]);
            // Transposed: row i of the result is the eigenvector of d[i].
            return {KedoVector4(v[0][0], v[1][0], v[2][0], 0.0f),
                    KedoVector4(v[0][1], v[1][1], v[2][1], 0.0f),
                    KedoVector4(v[0][2], v[1][2], v[2][2], 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f)};
        }
        // The first sweeps only rotate away the larger elements (0.2 * sum / 9).
        const float threshold = sweep < 3 ? 0.022222222f * sum : 0.0f;
        for (const auto& pair : kPairs) {
            const int p = pair[0], q = pair[1], r = 3 - p - q;
            const float apq = off(p, q);
            const float g = 100.0f * std::fabs(apq);
            // Late in the solve an element too small to change either diagonal value is simply dropped.
            if (sweep >= 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                std::fabs(d[q]) + g == std::fabs(d[q])) {
                off(p, q) = 0.0f;
            } else if (std::fabs(apq) > threshold) {
                float h = d[q] - d[p];
                float t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = apq / h; // a is negligible against h: t = 1/(2 theta) to first order
                } else {
                    // The smaller root of t^2 + 2 theta t - 1 = 0, with theta = cot(2 phi).
                    const float theta = 0.5f * h / apq;
                    t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                    if (theta < 0.0f) t = -t;
                }
                const float c = 1.0f / std::sqrt(1.0f + t * t);
                const float s = t * c;
                const float tau = s / (1.0f + c);
                h = t * apq;
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                off(p, q) = 0.0f;
                {
                    const float gr = off(p, r), hr = off(q, r);
                    off(p, r) = gr - s * (hr + gr * tau);
                    off(q, r) = hr + s * (gr - hr * tau);
                }
                for (int j = 0; j < 3; ++j) {
                    const float gv = v[j][p], hv = v[j][q];
                    v[j][p] = gv - s * (hv + gv * tau);
                    v[j][q] = hv + s * (gv - hv * tau);
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
    values = KedoVector3(b[0], b[1], b[2]);
    return identityMatrix;
}
