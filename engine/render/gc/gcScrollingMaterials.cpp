// The scrolling and rotating kinds.
#include "engine/render/gc/gcScrollingMaterials.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/KedoTime.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/gc/gcCamera.h"

// Animates textures by rewriting their texture matrices from the clock. Begin applies render
// states; SetupRenderState reads the time, derives the matrices through gcScrollOffset or
// gcRotationMatrix, then hands surfaces, stage lists and matrices to the camera. Offsets and
// angles come from the current time and the parameters, not from the previous frame, so skipped
// frames cause no drift. The additive kinds reuse their base kind's matrix work but choose their
// own render states.
KEDO_TYPE_DEFINE(gcScrollingMaterial);
KEDO_TYPE_DEFINE(gcAdditiveScrollingMaterial);
KEDO_TYPE_DEFINE(gcScrolling2VMaterial);
KEDO_TYPE_DEFINE(gcAdditiveScrolling2VMaterial);
KEDO_TYPE_DEFINE(gcRotatingMaterial);
KEDO_TYPE_DEFINE(gcAdditiveRotatingMaterial);

namespace {

// Texture-stage lists: transform through the stage's texture matrix, coordinate 0, wrapped, colour
// and alpha texture x current, linear filters. The second layer takes its alpha from the first.
KedoSurfaceStage sScroll[] = {{24, 2}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1},  {1, 4},
                              {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 2}, {}};
// Differs from sScroll only in entries 5 and 4, the alpha argument and operation; sampling changes
// belong in both lists if the layers are to stay alike.
KedoSurfaceStage sSecondLayer[] = {{24, 2}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 1},  {1, 4},
                                   {5, 1},  {6, 1},  {4, 2},  {17, 2}, {16, 2}, {18, 2}, {}};

// Added to the frame without depth writes, fog, lighting, culling or specular.
KedoRenderState sAdditive[] = {{11, 2}, {17, 0}, {38, 0}, {7, 0}, {1, 1}, {18, 0}, {}};
// Blended by the source alpha, unlit, no culling, no specular.
KedoRenderState sTwoLayer[] = {{16, 1}, {10, 5}, {11, 6}, {1, 1}, {38, 0}, {18, 0}, {}};

float Now() {
    return KedoTime::GetTime();
}

} // namespace

float gcScrollOffset(int p, float t) {
    // p * |p| squares the speed but keeps its sign. For p = 16 at 6 s: 256 * 6 / 1024 = 1.5, which
    // leaves an offset of 0.5.
    const float speed = t * float(p * std::abs(p)) * (1.0f / 1024.0f);
    // fmod keeps the sign of its input, so -2.5 becomes -0.5; wrapped sampling shows that the same
    // as 0.5.
    return float(std::fmod(double(speed), 1.0));
}

KedoMatrix gcRotationMatrix(int a, float t) {
    // Also keeps the division by a below from dividing by zero.
    if (a == 0) return identityMatrix;
    const float angle = 6.2831855f * t / float(a);
    const float c = Kedo_cos(angle), s = Kedo_sin(angle);
    // Coordinates are row vectors (u, v, 1, 1), so row 2 translates and the product applies left
    // to right. With a = 4 and t = 1, (1, 0.5) moves to (0.5, 0), turns to about (5, 5.5) and
    // returns as (5.5, 6), which wraps to (0.5, 0).
    const KedoMatrix toCentre(KedoVector4(1, 0, 0, 0), KedoVector4(0, 1, 0, 0),
                              KedoVector4(-0.5f, -0.5f, 1, 0), KedoVector4(0, 0, 0, 1));
    // Row 3's whole-number shift leaves wrapped sampling as it is.
    const KedoMatrix turn(KedoVector4(c, s, 0, 0), KedoVector4(-s, c, 0, 0), KedoVector4(0, 0, 1, 0),
                          KedoVector4(5, 5, 0, 1));
    const KedoMatrix back(KedoVector4(1, 0, 0, 0), KedoVector4(0, 1, 0, 0), KedoVector4(0.5f, 0.5f, 1, 0),
                          KedoVector4(0, 0, 0, 1));
    return toCentre * turn * back;
}

// ---- Scrolling ----------------------------------------------------------------------------------

void gcScrollingMaterial::Begin(gcCamera* camera) {
    DefaultRenderStateSetup(camera);
}

void gcScrollingMaterial::SetupRenderState(gcCamera* camera) {
    const float t = Now();
    // Only these two entries change, so the rest of the matrix must already be the identity for a
    // pure slide. They are written before the camera check and so follow the clock even without a
    // camera.
    mTexMatrix(2, 0) = gcScrollOffset(ParamA(), t);
    mTexMatrix(2, 1) = gcScrollOffset(ParamB(), t);
    if (!camera) return;
    camera->SetTextureStages(0, GetSurface(0), sScroll, false);
    camera->SetTextureMatrix(0, mTexMatrix);
}

void gcAdditiveScrollingMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sAdditive);
}

void gcAdditiveScrollingMaterial::SetupRenderState(gcCamera* camera) {
    // Runs after the list Begin applied, so the shared value wins wherever both set the same
    // state.
    DefaultRenderStateSetup(camera);
    gcScrollingMaterial::SetupRenderState(camera);
}

// ---- Two layers ---------------------------------------------------------------------------------

void gcScrolling2VMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sTwoLayer);
}

void gcScrolling2VMaterial::SetLayers(gcCamera* camera, KedoSurface* second) {
    // Vertical motion only: column 0 keeps whatever it holds.
    const float t = Now();
    mTexMatrix1(2, 1) = gcScrollOffset(ParamA(), t);
    mTexMatrix2(2, 1) = gcScrollOffset(ParamB(), t);
    if (!camera) return;
    camera->SetTextureStages(0, GetSurface(0), sScroll, false);
    camera->SetTextureMatrix(0, mTexMatrix1);
    camera->SetTextureStages(1, second, sSecondLayer, false);
    camera->SetTextureMatrix(1, mTexMatrix2);
}

void gcScrolling2VMaterial::SetupRenderState(gcCamera* camera) {
    KedoSurface* second = GetSurface(1);
    // With one surface, both layers draw it, each at its own speed.
    SetLayers(camera, second ? second : GetSurface(0));
}

void gcAdditiveScrolling2VMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sAdditive);
}

void gcAdditiveScrolling2VMaterial::SetupRenderState(gcCamera* camera) {
    DefaultRenderStateSetup(camera);
    // No fallback to surface 0 here: a missing second surface reaches the stage as null.
    SetLayers(camera, GetSurface(1));
}

// ---- Rotating -----------------------------------------------------------------------------------

void gcRotatingMaterial::Begin(gcCamera* camera) {
    DefaultRenderStateSetup(camera);
}

void gcRotatingMaterial::SetupRenderState(gcCamera* camera) {
    mTexMatrix = gcRotationMatrix(ParamA(), Now());
    if (!camera) return;
    camera->SetTextureStages(0, GetSurface(0), sScroll, false);
    camera->SetTextureMatrix(0, mTexMatrix);
}

void gcAdditiveRotatingMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sAdditive);
}

void gcAdditiveRotatingMaterial::SetupRenderState(gcCamera* camera) {
    // Unlike the additive scrolling kinds, applies no shared states, so Begin's additive list
    // stays in force.
    gcRotatingMaterial::SetupRenderState(camera);
}

// ---- Factory ------------------------------------------------------------------------------------

namespace gcMaterials {

// Only materialID selects the class; desc just goes to the constructor. A new kind needs its own
// case, or its ID yields nullptr.
KedoMaterial* CreateScrollingMaterial(const KedoMaterialDesc& desc, unsigned int materialID) {
    switch (materialID) {
    case gcScrollingMaterial::kMaterialID:
        return new (false) gcScrollingMaterial(desc);
    case gcAdditiveScrollingMaterial::kMaterialID:
        return new (false) gcAdditiveScrollingMaterial(desc);
    case gcScrolling2VMaterial::kMaterialID:
        return new (false) gcScrolling2VMaterial(desc);
    case gcAdditiveScrolling2VMaterial::kMaterialID:
        return new (false) gcAdditiveScrolling2VMaterial(desc);
    case gcRotatingMaterial::kMaterialID:
        return new (false) gcRotatingMaterial(desc);
    case gcAdditiveRotatingMaterial::kMaterialID:
        return new (false) gcAdditiveRotatingMaterial(desc);
    default:
        return nullptr;
    }
}

} // namespace gcMaterials
