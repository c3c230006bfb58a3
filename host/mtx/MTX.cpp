// Matrix and vector helpers: plain scalar versions of the console's paired-single routines.
#include "host/mtx/MTX.h"
#include <cmath>
#include <cstring>

namespace host::mtx {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Scales by 2^frac, rounds, clamps, then casts. The clamp must precede the cast because converting
// a float outside T's range to an integer is undefined. With value -1.25 and frac 4 the scaled
// value is -20: int8_t keeps it, uint8_t clamps it to 0. Infinities end at lo or hi.
template <typename T>
T QuantizeTo(float value, uint32_t frac, float lo, float hi) {
    // The mask keeps the exponent in 0 to 31, so a frac of 32 acts like 0.
    float scaled = std::ldexp(value, static_cast<int>(frac & 31u));
    // NaN fails both comparisons below and would otherwise reach the cast unclamped.
    if (std::isnan(scaled)) return 0;
    // Uses the current rounding mode; the default one sends ties to the even neighbour, so 2.5
    // becomes 2.
    scaled = std::nearbyint(scaled);
    if (scaled < lo) scaled = lo;
    if (scaled > hi) scaled = hi;
    return static_cast<T>(scaled);
}
} // namespace

void Identity(Mtx m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void Copy(const Mtx src, Mtx dst) {
    if (src != dst) std::memmove(dst, src, sizeof(Mtx));
}

void Concat(const Mtx a, const Mtx b, Mtx ab) {
    // Filled apart from ab, since ab may be an operand whose elements later rows still read.
    Mtx t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
        // The implied fourth row of b is (0, 0, 0, 1), so a's own translation is added once, after
        // b's translation has gone through a's 3 x 3 part.
        t[r][3] += a[r][3];
    }
    std::memcpy(ab, t, sizeof(Mtx));
}

void Transpose(const Mtx src, Mtx xpose) {
    // The temporary lets xpose be src; swapping in place would overwrite elements not yet read.
    Mtx t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = src[c][r];
        t[r][3] = 0.0f;
    }
    std::memcpy(xpose, t, sizeof(Mtx));
}

namespace {
// Inverse of the 3 x 3 part into inv33; false when the determinant is 0.
bool Invert33(const Mtx m, float inv[3][3]) {
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The test is for an exact 0, so a nearly singular matrix is still inverted. An overflowed or
    // NaN determinant is refused too.
    if (det == 0.0f || !std::isfinite(det)) return false;
    const float d = 1.0f / det;
    // Adjugate over determinant: the cofactor of element [c][r] lands in [r][c], which is why the
    // indices look transposed.
    inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * d;
    inv[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * d;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
    inv[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * d;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
    inv[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * d;
    inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * d;
    inv[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * d;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
    return true;
}
} // namespace

uint32_t Inverse(const Mtx src, Mtx inv) {
    float i[3][3];
    if (!Invert33(src, i)) return 0;
    Mtx t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = i[r][c];
        // From q = R * p + T follows p = R^-1 * q - R^-1 * T, and this is the second term. A scale
        // of 2 with translation 4 inverts to scale 0.5 with translation -2.
        t[r][3] = -(i[r][0] * src[0][3] + i[r][1] * src[1][3] + i[r][2] * src[2][3]);
    }
    std::memcpy(inv, t, sizeof(Mtx));
    return 1;
}

uint32_t InvXpose(const Mtx src, Mtx invX) {
    float i[3][3];
    if (!Invert33(src, i)) return 0;
    for (int r = 0; r < 3; ++r) {
        // Reading i with swapped indices does the transposing. Writing straight to invX is fine
        // even when it is src, because i already holds the whole result.
        for (int c = 0; c < 3; ++c) invX[r][c] = i[c][r];
        invX[r][3] = 0.0f;
    }
    return 1;
}

void Scale(Mtx m, float xS, float yS, float zS) {
    Identity(m);
    m[0][0] = xS;
    m[1][1] = yS;
    m[2][2] = zS;
}

void Trans(Mtx m, float xT, float yT, float zT) {
    Identity(m);
    m[0][3] = xT;
    m[1][3] = yT;
    m[2][3] = zT;
}

// Builds an orthonormal camera basis and stores its axes as rows, so multiplying takes the dot
// product with each axis. camUp need not be unit length or perpendicular to the view, but it must
// not be parallel to it: the cross product would be zero and leave a zero row.
void LookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target) {
    // Camera z points from the target back to the eye (the camera looks down -z).
    Vec look{camPos->x - target->x, camPos->y - target->y, camPos->z - target->z};
    VECNormalize(&look, &look);
    Vec right;
    VECCrossProduct(camUp, &look, &right);
    VECNormalize(&right, &right);
    Vec up;
    // Needs no normalising, because look and right are already perpendicular unit vectors.
    VECCrossProduct(&look, &right, &up);
    const Vec* axes[3] = {&right, &up, &look};
    for (int r = 0; r < 3; ++r) {
        m[r][0] = axes[r]->x;
        m[r][1] = axes[r]->y;
        m[r][2] = axes[r]->z;
        // Rotating the negated eye position moves the camera to the origin.
        m[r][3] = -VECDotProduct(axes[r], camPos);
    }
}

void LightFrustum(Mtx m, float t, float b, float l, float r, float n, float scaleS, float scaleT,
                  float transS, float transT) {
    // After the divide by q = -z the frustum's [l, r] x [b, t] maps to [-1, 1], then scale and
    // translate; the translation sits in the z column so that it survives the divide.
    Identity(m);
    m[0][0] = 2.0f * n / (r - l) * scaleS;
    m[0][2] = (r + l) / (r - l) * scaleS - transS;
    m[1][1] = 2.0f * n / (t - b) * scaleT;
    m[1][2] = (t + b) / (t - b) * scaleT - transT;
    m[2][2] = -1.0f;
}

void LightPerspective(Mtx m, float fovY, float aspect, float scaleS, float scaleT, float transS,
                      float transT) {
    // Half the angle, turned from degrees to radians; a fovY of 90 gives cot = 1.
    const float cot = 1.0f / std::tan(fovY * 0.5f * kPi / 180.0f);
    Identity(m);
    m[0][0] = cot / aspect * scaleS;
    // A symmetric frustum has no (r + l) term, so just the translation is left. It is negated
    // because -transS * z divided by -z gives +transS.
    m[0][2] = -transS;
    m[1][1] = cot * scaleT;
    m[1][2] = -transT;
    m[2][2] = -1.0f;
}

void MultVec(const Mtx m, const Vec* src, Vec* dst) {
    // The copy lets dst be src: dst->x is written before s.x is used for y and z.
    const Vec s = *src;
    dst->x = m[0][0] * s.x + m[0][1] * s.y + m[0][2] * s.z + m[0][3];
    dst->y = m[1][0] * s.x + m[1][1] * s.y + m[1][2] * s.z + m[1][3];
    dst->z = m[2][0] * s.x + m[2][1] * s.y + m[2][2] * s.z + m[2][3];
}

// Leaves out the fourth column, which suits directions, as they must not move with the
// translation.
void MultVecSR(const Mtx m, const Vec* src, Vec* dst) {
    const Vec s = *src;
    dst->x = m[0][0] * s.x + m[0][1] * s.y + m[0][2] * s.z;
    dst->y = m[1][0] * s.x + m[1][1] * s.y + m[1][2] * s.z;
    dst->z = m[2][0] * s.x + m[2][1] * s.y + m[2][2] * s.z;
}

namespace {
void Zero44(Mtx44 m) {
    // The parameter m is really a pointer, so the size has to come from the type Mtx44.
    std::memset(m, 0, sizeof(Mtx44));
}
} // namespace

void Frustum(Mtx44 m, float t, float b, float l, float r, float n, float f) {
    Zero44(m);
    m[0][0] = 2.0f * n / (r - l);
    m[0][2] = (r + l) / (r - l);
    m[1][1] = 2.0f * n / (t - b);
    m[1][2] = (t + b) / (t - b);
    // With m[2][3] this fixes the depth range. At z = -n the sum is (n * n - f * n) / (f - n) =
    // -n, and w = n gives -1; at z = -f the terms cancel to 0. n and f must differ.
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

void Perspective(Mtx44 m, float fovY, float aspect, float n, float f) {
    const float cot = 1.0f / std::tan(fovY * 0.5f * kPi / 180.0f);
    Zero44(m);
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    // Same depth terms as Frustum; the [0][2] and [1][2] entries stay 0 because the view is
    // symmetric.
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

void Ortho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
    Zero44(m);
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    // Depth is linear here: z = -n gives (n - f) / (f - n) = -1 and z = -f gives 0. An n of 0 is
    // allowed, since f - n is the sole divisor.
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    // w stays 1, so the divide changes nothing.
    m[3][3] = 1.0f;
}

void VECAdd(const Vec* a, const Vec* b, Vec* ab) {
    *ab = Vec{a->x + b->x, a->y + b->y, a->z + b->z};
}

void VECSubtract(const Vec* a, const Vec* b, Vec* aMinusB) {
    *aMinusB = Vec{a->x - b->x, a->y - b->y, a->z - b->z};
}

void VECScale(const Vec* src, Vec* dst, float scale) {
    *dst = Vec{src->x * scale, src->y * scale, src->z * scale};
}

void VECNormalize(const Vec* src, Vec* unit) {
    const float mag = VECMag(src);
    // Returning the input avoids 1 / 0, which would turn the zero components into NaN.
    if (mag == 0.0f) {
        *unit = *src;
        return;
    }
    VECScale(src, unit, 1.0f / mag);
}

float VECMag(const Vec* v) {
    return std::sqrt(VECDotProduct(v, v));
}

float VECDotProduct(const Vec* a, const Vec* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// The whole Vec is computed before the assignment, so axb may be a or b.
void VECCrossProduct(const Vec* a, const Vec* b, Vec* axb) {
    *axb = Vec{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

int16_t QuantizeS16(float value, uint32_t frac) {
    return QuantizeTo<int16_t>(value, frac, -32768.0f, 32767.0f);
}
uint16_t QuantizeU16(float value, uint32_t frac) {
    return QuantizeTo<uint16_t>(value, frac, 0.0f, 65535.0f);
}
int8_t QuantizeS8(float value, uint32_t frac) {
    return QuantizeTo<int8_t>(value, frac, -128.0f, 127.0f);
}
uint8_t QuantizeU8(float value, uint32_t frac) {
    return QuantizeTo<uint8_t>(value, frac, 0.0f, 255.0f);
}

} // namespace host::mtx
