// Matrix and vector helpers of the console SDK, in plain C++.
//
// Conventions (as the console's graphics processor expects them):
// - `Mtx` is 3 rows x 4 columns, row-major; a point p transforms as M * (p, 1): the last column is
//   the translation. `Mtx44` is the 4 x 4 projection. Concatenation is ab = a * b (b applied first).
// - Right-handed camera space; the camera looks down -z.
// - Projections map camera space to a clip space in which, after the divide by w, x and y run over
//   [-1, 1] and z over [-1, 0]: the near plane maps to z = -1, the far plane to z = 0 (w = -z_eye for
//   perspective). A back end for OpenGL (z in [-1, 1], near at -1) converts with z_gl = 2 z + w.
// - LightFrustum and LightPerspective build 3 x 4 texture-projection matrices: (s, t) come out scaled
//   and translated (scaleS, transS...) after the divide by q = -z_eye.
#pragma once

#include <cstdint>

namespace host::mtx {

using Mtx = float[3][4];
using Mtx44 = float[4][4];
using Mtx33 = float[3][3];
using MtxPtr = float (*)[4];

struct Vec {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// ---- 3 x 4 matrices ----------------------------------------------------------------------------
void Identity(Mtx m);
void Copy(const Mtx src, Mtx dst);
// ab = a * b; ab may be a or b.
void Concat(const Mtx a, const Mtx b, Mtx ab);
void Transpose(const Mtx src, Mtx xpose); // of the 3 x 3 part; translation becomes 0
// Inverse of an affine matrix: returns 0 (and leaves inv unchanged) when it is singular, else 1.
uint32_t Inverse(const Mtx src, Mtx inv);
// Inverse transpose of the 3 x 3 part (translation 0): the normal matrix. 0 when singular.
uint32_t InvXpose(const Mtx src, Mtx invX);
void Scale(Mtx m, float xS, float yS, float zS);
void Trans(Mtx m, float xT, float yT, float zT);
// View matrix of a camera at camPos looking at target with the up vector camUp.
void LookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target);
// Texture projections (see the header comment).
void LightFrustum(Mtx m, float t, float b, float l, float r, float n, float scaleS, float scaleT,
                  float transS, float transT);
void LightPerspective(Mtx m, float fovY, float aspect, float scaleS, float scaleT, float transS,
                      float transT);

// m * (src, 1) and m's 3 x 3 part * src; dst may be src.
void MultVec(const Mtx m, const Vec* src, Vec* dst);
void MultVecSR(const Mtx m, const Vec* src, Vec* dst);

// ---- Projections ------------------------------------------------------------------------------
void Frustum(Mtx44 m, float t, float b, float l, float r, float n, float f);
// fovY in degrees; aspect = width / height.
void Perspective(Mtx44 m, float fovY, float aspect, float n, float f);
void Ortho(Mtx44 m, float t, float b, float l, float r, float n, float f);

// ---- Vectors ----------------------------------------------------------------------------------
void VECAdd(const Vec* a, const Vec* b, Vec* ab);
void VECSubtract(const Vec* a, const Vec* b, Vec* aMinusB);
void VECScale(const Vec* src, Vec* dst, float scale);
// A zero vector normalises to itself (no division by zero).
void VECNormalize(const Vec* src, Vec* unit);
float VECMag(const Vec* v);
float VECDotProduct(const Vec* a, const Vec* b);
void VECCrossProduct(const Vec* a, const Vec* b, Vec* axb);

// ---- Quantisation -----------------------------------------------------------------------------
// Float to fixed point with `frac` fraction bits, rounded to nearest and saturated to the type's
// range (the paired-single quantiser's behaviour).
int16_t QuantizeS16(float value, uint32_t frac);
uint16_t QuantizeU16(float value, uint32_t frac);
int8_t QuantizeS8(float value, uint32_t frac);
uint8_t QuantizeU8(float value, uint32_t frac);

} // namespace host::mtx
