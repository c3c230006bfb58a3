// The multi-texture kinds.
#include "engine/render/gc/gcMultiTextureMaterials.h"

#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GX.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

KEDO_TYPE_DEFINE(gcLightmapMaterial);
KEDO_TYPE_DEFINE(gcSplatMaterial);
KEDO_TYPE_DEFINE(gcDetailedMaterial);
KEDO_TYPE_DEFINE(gcGlossMaterial);

namespace {

// Texture-stage lists: transform, coordinate, address U and V, colour args and operation, alpha
// args and operation, min, mag and mip filters.
// The light map on coordinate set 1 multiplies the colour; the alpha passes.
KedoSurfaceStage sLightMap[] = {{24, 0}, {11, 1}, {13, 1}, {14, 1}, {2, 2},  {3, 1},  {1, 4},
                                {5, 1},  {6, 1},  {4, 2},  {17, 2}, {16, 2}, {18, 2}, {}};
// The splat's base: texture x lit colour and alpha.
KedoSurfaceStage sSplatBase[] = {{24, 0}, {11, 0}, {13, 1}, {14, 1}, {2, 2},  {3, 0},  {1, 4},
                                 {5, 2},  {6, 0},  {4, 4},  {17, 2}, {16, 2}, {18, 2}, {}};
// The splat's mask on coordinate set 1, clamped: the colour passes, the alpha is multiplied.
KedoSurfaceStage sSplatMask[] = {{24, 0}, {11, 1}, {13, 3}, {14, 3}, {2, 1},  {3, 1},  {1, 2},
                                 {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 0}, {}};

KedoRenderState sSplat[] = {{1, 1}, {18, 0}, {7, 0}, {12, 4}, {}};
KedoRenderState sDetailed[] = {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {}};
KedoRenderState sGloss[] = {{38, 1}, {7, 1}, {18, 1}, {}};

// Stage 0 with surface 0 and `first`; surface 1, when present, on stage 1 with `second`, then an
// empty stage; otherwise stage 1 empty.
gx::TexCoordID CoordId(uint32_t coord) {
    return coord < gcStageManager::kNoCoord ? gx::TexCoordID(coord) : gx::TEXCOORD_NULL;
}

uint32_t MapOf(uint32_t hwStage) {
    const uint32_t map = hwStage < uint32_t(gcStageManager::kMaxStages) ? g_stageManager.stageMap[hwStage]
                                                                        : gcStageManager::kNoMap;
    return map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL);
}

// The hardware matrix of a texture-matrix slot (the identity once the slots are used up).
uint32_t MatrixOf(uint32_t slot) {
    return slot == gcStageManager::kIdentitySlot ? uint32_t(gx::IDENTITY) : 30u + 3u * slot;
}

// Alpha passes the previous stage's.
void PassAlpha(gx::TevStageID tev) {
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

void SetWrap(KedoSurface* s, uint32_t wrap) {
    if (gcSurface* g = KedoCast<gcSurface>(s)) g->SetWrapMode(wrap, wrap);
}

} // namespace

// ---- Lightmap -----------------------------------------------------------------------------------

void gcLightmapMaterial::SetupRenderState(gcCamera* camera) {
    DefaultRenderStateSetup(camera);
    SetSurfaceStages(camera, sModulateWrap, sLightMap);
}

// ---- Splat --------------------------------------------------------------------------------------

void gcSplatMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sSplat);
}

void gcSplatMaterial::SetupRenderState(gcCamera* camera) {
    SetSurfaceStages(camera, sSplatBase, sSplatMask);
}

// ---- Detailed -----------------------------------------------------------------------------------

gcDetailedMaterial::gcDetailedMaterial(const KedoMaterialDesc& desc) : gcMaterial(desc) {
    const float s = float(ParamA());
    mtx::Scale(mDetailMatrix, s, s, s);
}

void gcDetailedMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sDetailed);
}

void gcDetailedMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    camera->SetTextureStages(0, GetSurface(0), sModulateWrap, false);
    KedoSurface* detail = GetSurface(1);
    // Without a detail texture the detail stage would multiply by an unbound map and blacken the
    // near ground: the base texture is drawn alone.
    if (!detail) return;
    KedoSurface* ramp = GrayRampSurface::GetSurface(KedoCamera::mVideo);
    if (!ramp) return;
    gcStageManager& sm = g_stageManager;

    // Entry 1: the detail texture, A repeats per repeat of the base texture, times the base x 2
    // into register 0.
    camera->SetTextureStages(1, detail, nullptr, true);
    sm.coords[1].spare = sm.TakeCoord();
    sm.coords[1].texMatrix = sm.TakeTexMatrix();
    const uint32_t hw1 = sm.coords[1].hwStage;
    if (hw1 < uint32_t(gcStageManager::kMaxStages)) {
        const gx::TevStageID tev = gx::TevStageID(hw1);
        gx::SetTevOrder(tev, CoordId(sm.coords[1].spare), MapOf(hw1), gx::COLOR0A0);
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_2, true, gx::TEVREG0);
        PassAlpha(tev);
    }
    SetWrap(detail, 1);
    const uint32_t detailMatrix = MatrixOf(sm.coords[1].texMatrix);
    if (sm.coords[1].spare < gcStageManager::kNoCoord) {
        const uint32_t source = sm.coords[0].spare < gcStageManager::kNoCoord ? sm.coords[0].spare : 0u;
        _GXSetTexCoordGen(sm.coords[1].spare, gx::TG_MTX2x4, gx::TG_TEX0 + source, detailMatrix);
    }
    if (detailMatrix != gx::IDENTITY) gx::LoadTexMtxImm(mDetailMatrix, detailMatrix, gx::MTX2x4);

    // The ramp coordinate from the view depth of each vertex. The hardware view looks down -z, so
    // the depth in front of the camera is minus the view z.
    const KedoMatrix m = gcGetLocalToWorldMatrix() * gcGetWorldToViewMatrix(camera);
    const float k = -kRampSlope;
    mtx::Mtx r = {
        {k * m(0, 2), k * m(1, 2), k * m(2, 2), k * m(3, 2) + kRampBase}, {0, 0, 0, 0}, {0, 0, 0, 0}};

    // Entry 2: the grey ramp blends register 0 over the previous colour.
    SetWrap(ramp, 0);
    camera->SetTextureStages(2, ramp, nullptr, true);
    ramp->Release();
    sm.coords[2].spare = sm.TakeCoord();
    sm.coords[2].texMatrix = sm.TakeTexMatrix();
    const uint32_t hw2 = sm.coords[2].hwStage;
    if (hw2 < uint32_t(gcStageManager::kMaxStages)) {
        const gx::TevStageID tev = gx::TevStageID(hw2);
        gx::SetTevOrder(tev, CoordId(sm.coords[2].spare), MapOf(hw2), gx::COLOR0A0);
        gx::SetTevColorIn(tev, gx::CC_CPREV, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        PassAlpha(tev);
    }
    const uint32_t rampMatrix = MatrixOf(sm.coords[2].texMatrix);
    if (sm.coords[2].spare < gcStageManager::kNoCoord)
        _GXSetTexCoordGen(sm.coords[2].spare, gx::TG_MTX2x4, gx::TG_POS, rampMatrix);
    if (rampMatrix != gx::IDENTITY) gx::LoadTexMtxImm(r, rampMatrix, gx::MTX2x4);
}

// ---- Gloss --------------------------------------------------------------------------------------

void gcGlossMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sGloss);
}

void gcGlossMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    camera->SetTextureStages(0, GetSurface(0), nullptr, true);
    camera->SetTextureStages(1, GetSurface(1), nullptr, true);
    gcStageManager& sm = g_stageManager;
    sm.engineStages = 3;
    if (sm.hwStages < gcStageManager::kMaxStages) sm.coords[2].hwStage = uint32_t(sm.hwStages++);
    _GXSetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(gx::TEXCOORD1, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    sm.coords[0].spare = sm.TakeCoord();
    sm.coords[1].spare = sm.TakeCoord();

    // Diffuse texture x diffuse light.
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    gx::SetTevColorIn(gx::TEVSTAGE0, gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO);
    gx::SetTevColorOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaIn(gx::TEVSTAGE0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_RASA);
    gx::SetTevAlphaOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    // Gloss map x specular light into register 0. Without a gloss map, map 1 still holds whatever an
    // earlier draw loaded there: no gloss is added then.
    gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD1, gx::TEXMAP1, gx::COLOR1A1);
    if (GetSurface(1))
        gx::SetTevColorIn(gx::TEVSTAGE1, gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO);
    else
        gx::SetTevColorIn(gx::TEVSTAGE1, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO);
    gx::SetTevColorOp(gx::TEVSTAGE1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
    PassAlpha(gx::TEVSTAGE1);
    // The sum.
    gx::SetTevOrder(gx::TEVSTAGE2, gx::TEXCOORD1, gx::TEXMAP1, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE2, gx::CC_ZERO, gx::CC_ONE, gx::CC_C0, gx::CC_CPREV);
    gx::SetTevColorOp(gx::TEVSTAGE2, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    PassAlpha(gx::TEVSTAGE2);
}

// ---- Factory ------------------------------------------------------------------------------------

namespace gcMaterials {

KedoMaterial* CreateMultiTextureMaterial(const KedoMaterialDesc& desc, unsigned int materialID) {
    switch (materialID) {
    case gcLightmapMaterial::kMaterialID:
        return new (false) gcLightmapMaterial(desc);
    case gcSplatMaterial::kMaterialID:
        return new (false) gcSplatMaterial(desc);
    case gcDetailedMaterial::kMaterialID:
        return new (false) gcDetailedMaterial(desc);
    case gcGlossMaterial::kMaterialID:
        return new (false) gcGlossMaterial(desc);
    default:
        return nullptr;
    }
}

} // namespace gcMaterials
