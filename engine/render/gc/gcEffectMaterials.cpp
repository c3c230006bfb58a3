// The bump and screen-effect kinds (Emboss, IceReflection, IceRefraction, Energy, Heat, Water).
//
// Each kind lets the camera bind its surfaces without state, then programs coordinates, matrices
// and TEV stages with fixed numbers from 0. The textures are looked up in the maps the camera
// actually bound for each surface, so a surface with a separate alpha image (which takes a map of
// its own) does not shift the others. Afterwards the stage manager's counters are set to what the
// kind uses, so the camera's own passes go behind its stages.
#include "engine/render/gc/gcEffectMaterials.h"

#include <cmath>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcScrollingMaterials.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GX.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

KEDO_TYPE_DEFINE(gcEmbossMaterial);
KEDO_TYPE_DEFINE(gcIceReflectionMaterial);
KEDO_TYPE_DEFINE(gcIceRefractionMaterial);
KEDO_TYPE_DEFINE(gcEnergyMaterial);
KEDO_TYPE_DEFINE(gcHeatMaterial);
KEDO_TYPE_DEFINE(gcWaterMaterial);

namespace {

KedoRenderState sEmbossStates[] = {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {18, 0}, {}};
KedoRenderState sIceReflectionStates[] = {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {18, 0}, {}};
KedoRenderState sIceRefractionStates[] = {{16, 1}, {18, 0}, {1, 1}, {}};
KedoRenderState sEnergyStates[] = {{16, 1}, {10, 5}, {11, 6}, {38, 0}, {18, 0}, {1, 1}, {}};
KedoRenderState sHeatStates[] = {{16, 1}, {10, 5}, {11, 6}, {18, 0}, {7, 0}, {}};
KedoRenderState sWaterStates[] = {{16, 1}, {10, 5}, {11, 6}, {38, 0}, {18, 0}, {}};

void SetWrap(KedoSurface* surface, uint32_t mode) {
    if (surface && surface->IsTypeID(gcSurface::rtti))
        static_cast<gcSurface*>(surface)->SetWrapMode(mode, mode);
}

// The maps the camera bound for a stage entry: the colour image's and, when it bound one, the
// separate alpha image's (TEXMAP_NULL for none).
struct BoundMaps {
    uint32_t color = gx::TEXMAP_NULL;
    uint32_t alpha = gx::TEXMAP_NULL;
    // The alpha image's map when there is one, else the colour image's (whose alpha it then is).
    uint32_t AlphaOrColor() const { return alpha != gx::TEXMAP_NULL ? alpha : color; }
};

uint32_t MapAt(uint32_t tevStage) {
    if (tevStage >= uint32_t(gcStageManager::kMaxStages)) return gx::TEXMAP_NULL;
    const uint32_t map = g_stageManager.stageMap[tevStage];
    return map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL);
}

// Binds a surface as stage `entry` (binding only) and reports the maps it took.
BoundMaps Bind(gcCamera* camera, int entry, KedoSurface* surface) {
    gcStageManager& sm = g_stageManager;
    const int before = sm.hwStages;
    camera->SetTextureStages(entry, surface, nullptr, true);
    BoundMaps maps;
    if (!surface) return maps;
    const uint32_t hw = sm.coords[entry].hwStage;
    maps.color = MapAt(hw);
    if (sm.hwStages - before >= 2) maps.alpha = MapAt(hw + 1);
    return maps;
}

// A lookup that only feeds the indirect unit: the map's size still scales the coordinates.
uint32_t Off(uint32_t map) {
    return map | gx::TEX_DISABLE;
}

// Extra stage entries take the next TEV stages; the counters then hold exactly what the kind uses.
void TakeEntries(int first, int last) {
    gcStageManager& sm = g_stageManager;
    for (int e = first; e <= last && e < gcStageManager::kMaxStages; ++e) {
        const int tev = sm.TakeTevStage();
        if (tev >= 0) sm.coords[e].hwStage = uint32_t(tev);
    }
}
void Settle(int entries, int tevStages, int coords, int slots) {
    gcStageManager& sm = g_stageManager;
    sm.engineStages = entries;
    sm.hwStages = tevStages;
    sm.texGens = coords;
    sm.spare = slots;
    for (int e = 0; e < coords; ++e) sm.coords[e].spare = uint32_t(e);
    for (int e = 0; e < slots; ++e) sm.coords[e].texMatrix = uint32_t(e);
}

// Engine rows become the columns of a console 3 x 4 matrix.
void ToHardware(const KedoMatrix& m, mtx::Mtx out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m(c, r);
}

// The matrices the bump kinds share.
struct ViewMatrices {
    mtx::Mtx v;  // the camera's view
    mtx::Mtx mv; // view x the object's local-to-world
    mtx::Mtx n;  // inverse transpose of mv
    mtx::Mtx a;  // environment lookup from normals
    mtx::Mtx b;  // tangent-frame vectors into the lookup's scale
};

void BuildViewMatrices(gcCamera* camera, ViewMatrices& m) {
    gcBuildViewMatrix(camera, m.v);
    mtx::Mtx model;
    ToHardware(gcGetLocalToWorldMatrix(), model);
    mtx::Concat(m.v, model, m.mv);
    mtx::Identity(m.n);
    mtx::InvXpose(m.mv, m.n);
    mtx::Mtx t, s, t4;
    mtx::Trans(t, 0.5f, 0.5f, 0.0f);
    mtx::Scale(s, 0.4f, 0.4f, 0.0f);
    mtx::Concat(t, s, t4);
    mtx::Concat(t4, m.n, m.a);
    mtx::Mtx rotation;
    mtx::Copy(m.mv, rotation);
    rotation[0][3] = rotation[1][3] = rotation[2][3] = 0.0f;
    mtx::Concat(t4, rotation, m.b);
}

// The screen position of a vertex as texture coordinates: the camera's frustum, in the frame
// buffer's orientation (rows run downward, as in a captured picture), times mv.
void ScreenMatrix(gcCamera* camera, const mtx::Mtx mv, mtx::Mtx out) {
    const host::mtx::Mtx44& p = camera->GetHardwareProjection();
    const float n = camera->GetNearPlane();
    const float sx = p[0][0] != 0.0f ? p[0][0] : 1.0f;
    const float sy = p[1][1] != 0.0f ? p[1][1] : 1.0f;
    mtx::Mtx frustum;
    mtx::LightFrustum(frustum, -n / sy, n / sy, -n / sx, n / sx, n, 0.5f, 0.5f, 0.5f, 0.5f);
    mtx::Concat(frustum, mv, out);
}

void SetIndirectMatrix() {
    static const float kHalf[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    gx::SetIndTexMtx(gx::ITM_0, kHalf, 0);
}

// The three stages of a bump-perturbed lookup at stage `first`: s and t offsets through the
// dynamic matrices of the tangent-frame coordinates, then the lookup at `coord` adds them.
void ScreenBumpStages(uint32_t first, gx::TexCoordID binormal, gx::TexCoordID tangent, gx::TexCoordID coord,
                      uint32_t map, gx::ChannelID channel) {
    const gx::TevStageID s0 = gx::TevStageID(first), s1 = gx::TevStageID(first + 1),
                         s2 = gx::TevStageID(first + 2);
    gx::SetTevOrder(s0, binormal, Off(map), gx::COLOR_NULL);
    gx::SetTevOp(s0, gx::PASSCLR);
    gx::SetTevIndirect(s0, gx::INDTEXSTAGE0, gx::ITF_8, gx::ITB_ST, gx::ITM_S0, gx::ITW_0, gx::ITW_0, false,
                       false, gx::ITBA_OFF);
    gx::SetTevOrder(s1, tangent, Off(map), gx::COLOR_NULL);
    gx::SetTevOp(s1, gx::PASSCLR);
    gx::SetTevIndirect(s1, gx::INDTEXSTAGE0, gx::ITF_8, gx::ITB_ST, gx::ITM_T0, gx::ITW_0, gx::ITW_0, true,
                       false, gx::ITBA_OFF);
    gx::SetTevOrder(s2, coord, map, channel);
    gx::SetTevIndirect(s2, gx::INDTEXSTAGE0, gx::ITF_8, gx::ITB_NONE, gx::ITM_OFF, gx::ITW_OFF, gx::ITW_OFF,
                       true, false, gx::ITBA_OFF);
}

void ColorIn(uint32_t stage, gx::TevColorArg a, gx::TevColorArg b, gx::TevColorArg c, gx::TevColorArg d,
             gx::TevRegID out = gx::TEVPREV, gx::TevScale scale = gx::CS_SCALE_1, bool clamp = true,
             gx::TevOp op = gx::TEV_ADD, gx::TevBias bias = gx::TB_ZERO) {
    gx::SetTevColorIn(gx::TevStageID(stage), a, b, c, d);
    gx::SetTevColorOp(gx::TevStageID(stage), op, bias, scale, clamp, out);
}

void AlphaIn(uint32_t stage, gx::TevAlphaArg a, gx::TevAlphaArg b, gx::TevAlphaArg c, gx::TevAlphaArg d,
             gx::TevScale scale = gx::CS_SCALE_1, bool clamp = true) {
    gx::SetTevAlphaIn(gx::TevStageID(stage), a, b, c, d);
    gx::SetTevAlphaOp(gx::TevStageID(stage), gx::TEV_ADD, gx::TB_ZERO, scale, clamp, gx::TEVPREV);
}

// v at length 1 (0 stays 0).
KedoVector3 Unit(const KedoVector3& v) {
    const float length = std::sqrt(DotProduct(v, v));
    return length > 0.0f ? v * (1.0f / length) : v;
}

// After each item: no indirect stage stays on, and the next draw starts from one TEV stage.
void IndirectCleanup(int lastStage) {
    gx::SetNumIndStages(0);
    _GXSetNumTevStages(1);
    for (int s = 0; s <= lastStage; ++s) gx::SetTevDirect(gx::TevStageID(s));
}

} // namespace

namespace gcMaterials {

KedoMaterial* CreateEffectMaterial(const KedoMaterialDesc& desc, unsigned int materialID) {
    switch (materialID) {
    case gcEmbossMaterial::kMaterialID:
        return new (false) gcEmbossMaterial(desc);
    case gcIceReflectionMaterial::kMaterialID:
        return new (false) gcIceReflectionMaterial(desc);
    case gcIceRefractionMaterial::kMaterialID:
        return new (false) gcIceRefractionMaterial(desc);
    case gcEnergyMaterial::kMaterialID:
        return new (false) gcEnergyMaterial(desc);
    case gcHeatMaterial::kMaterialID:
        return new (false) gcHeatMaterial(desc);
    case gcWaterMaterial::kMaterialID:
        return new (false) gcWaterMaterial(desc);
    default:
        return nullptr;
    }
}

} // namespace gcMaterials

// ---- Emboss -------------------------------------------------------------------------------------

void gcEmbossMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sEmbossStates);
    KedoTxLight::s_enable = false;
}

void gcEmbossMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    // The normal matrix of the object's model-view, the space the hardware lights are in, scaled
    // down for the emboss shift (the camera loads none for this kind).
    mtx::Mtx view, model, m, n, scale;
    gcBuildViewMatrix(camera, view);
    ToHardware(gcGetLocalToWorldMatrix(), model);
    mtx::Concat(view, model, m);
    mtx::Identity(n);
    mtx::InvXpose(m, n);
    mtx::Scale(scale, 0.00390625f, 0.00390625f, 0.00390625f);
    mtx::Concat(n, scale, n);
    gx::LoadNrmMtxImm(n, gx::PNMTX0);

    SetWrap(GetSurface(0), 1);
    SetWrap(GetSurface(1), 1);
    SetWrap(GetSurface(2), 0);
    const BoundMaps base = Bind(camera, 0, GetSurface(0));
    const BoundMaps height = Bind(camera, 1, GetSurface(1));
    Bind(camera, 2, GetSurface(2));
    TakeEntries(3, 4);
    Settle(5, 5, 2, 0);

    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(1, gx::TG_BUMP0, gx::TG_TEXCOORD0, gx::IDENTITY);

    // The height, less the height shifted towards the light, plus a half into reg0: flat ground
    // reads a half there, which the lit stage doubles back, so only slopes brighten or darken.
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, height.color, gx::COLOR_NULL);
    ColorIn(0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC, gx::TEVPREV, gx::CS_SCALE_1, false);
    AlphaIn(0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CS_SCALE_1, false);
    gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD1, height.color, gx::COLOR_NULL);
    ColorIn(1, gx::CC_ZERO, gx::CC_TEXC, gx::CC_ONE, gx::CC_CPREV, gx::TEVREG0, gx::CS_SCALE_1, true,
            gx::TEV_SUB, gx::TB_ADDHALF);
    AlphaIn(1, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CS_SCALE_1, false);
    // Lit colour x reg0 x 2, times the base.
    gx::SetTevOrder(gx::TEVSTAGE2, gx::TEXCOORD0, base.color, gx::COLOR0A0);
    ColorIn(2, gx::CC_ZERO, gx::CC_RASC, gx::CC_C0, gx::CC_ZERO, gx::TEVPREV, gx::CS_SCALE_2);
    AlphaIn(2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO);
    gx::SetTevOrder(gx::TEVSTAGE3, gx::TEXCOORD0, base.color, gx::COLOR_NULL);
    ColorIn(3, gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO);
    AlphaIn(3, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO);
    // Plus the gloss lit by the specular channel; opaque.
    gx::SetTevKAlphaSel(gx::TEVSTAGE4, gx::TEV_KASEL_1);
    gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, height.color, gx::COLOR1A1);
    ColorIn(4, gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_CPREV);
    AlphaIn(4, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
}

// ---- IceReflection ------------------------------------------------------------------------------

void gcIceReflectionMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sIceReflectionStates);
}

void gcIceReflectionMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    ViewMatrices m;
    BuildViewMatrices(camera, m);
    SetIndirectMatrix();

    const BoundMaps bump = Bind(camera, 0, GetSurface(2));
    const BoundMaps env = Bind(camera, 1, GetSurface(1));
    const BoundMaps base = Bind(camera, 2, GetSurface(0));
    const bool baseAlpha = base.alpha != gx::TEXMAP_NULL;
    Settle(4, baseAlpha ? 5 : 4, 4, 2);

    gx::LoadTexMtxImm(m.a, gx::TEXMTX0, gx::MTX2x4);
    gx::LoadTexMtxImm(m.b, gx::TEXMTX1, gx::MTX2x4);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(1, gx::TG_MTX2x4, gx::TG_BINRM, gx::TEXMTX1);
    _GXSetTexCoordGen(2, gx::TG_MTX2x4, gx::TG_TANGENT, gx::TEXMTX1);
    _GXSetTexCoordGen(3, gx::TG_MTX2x4, gx::TG_NRM, gx::TEXMTX0);

    gx::SetNumIndStages(1);
    gx::SetIndTexOrder(gx::INDTEXSTAGE0, gx::TEXCOORD0, gx::TexMapID(bump.color < 8 ? bump.color : 0));
    gx::SetIndTexCoordScale(gx::INDTEXSTAGE0, gx::ITS_1, gx::ITS_1);
    gx::SetTevIndBumpST(gx::TEVSTAGE0, gx::INDTEXSTAGE0, gx::ITM_0);

    // The environment map, looked up by the bumped normal.
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD1, Off(env.color), gx::COLOR_NULL);
    gx::SetTevOp(gx::TEVSTAGE0, gx::PASSCLR);
    gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD2, Off(env.color), gx::COLOR_NULL);
    gx::SetTevOp(gx::TEVSTAGE1, gx::PASSCLR);
    gx::SetTevOrder(gx::TEVSTAGE2, gx::TEXCOORD3, env.color, gx::COLOR_NULL);
    gx::SetTevKAlphaSel(gx::TEVSTAGE2, gx::TEV_KASEL_1);
    ColorIn(2, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    AlphaIn(2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
    // Times the base.
    gx::SetTevDirect(gx::TEVSTAGE3);
    gx::SetTevOrder(gx::TEVSTAGE3, gx::TEXCOORD0, base.color, gx::COLOR_NULL);
    gx::SetTevOp(gx::TEVSTAGE3, gx::MODULATE);
    if (baseAlpha) {
        gx::SetTevDirect(gx::TEVSTAGE4);
        gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, base.alpha, gx::COLOR_NULL);
        if (mAttributes & kMaterialTransparent) {
            ColorIn(4, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
            AlphaIn(4, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
        } else {
            gx::SetTevOp(gx::TEVSTAGE4, gx::PASSCLR);
        }
    }
}

void gcIceReflectionMaterial::CleanupRenderState(gcCamera*) {
    IndirectCleanup(8);
}

// ---- IceRefraction and Energy -------------------------------------------------------------------

namespace {

// What IceRefraction and Energy share: returns the maps of the base surface and of the environment.
struct RefractionMaps {
    BoundMaps base, env, screen;
};

RefractionMaps SetupRefraction(gcCamera* camera, gcMaterial* material, bool energy) {
    ViewMatrices m;
    BuildViewMatrices(camera, m);
    mtx::Mtx p;
    ScreenMatrix(camera, m.mv, p);
    SetIndirectMatrix();

    KedoFrameBufferTexture* capture = KedoFrameBufferTexture::sInstance;
    KedoSurface* screen = capture ? capture->DriverGetSurface(1) : nullptr;
    RefractionMaps maps;
    const BoundMaps bump = Bind(camera, 0, material->GetSurface(2));
    maps.env = Bind(camera, 1, material->GetSurface(1));
    maps.screen = Bind(camera, 2, screen);
    maps.base = Bind(camera, 3, material->GetSurface(0));
    const bool two = g_stageManager.hwStages < 6;
    TakeEntries(4, two ? 5 : 4);
    // Energy's scroll matrix takes a fourth slot, so that later passes do not load over it.
    Settle(two ? 6 : 5, 7, 5, energy ? 4 : 3);

    gx::LoadTexMtxImm(m.a, gx::TEXMTX0, gx::MTX2x4);
    gx::LoadTexMtxImm(m.b, gx::TEXMTX1, gx::MTX2x4);
    gx::LoadTexMtxImm(p, gx::TEXMTX2, gx::MTX3x4);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, energy ? gx::TEXMTX3 : gx::IDENTITY);
    _GXSetTexCoordGen(1, gx::TG_MTX2x4, gx::TG_BINRM, gx::TEXMTX1);
    _GXSetTexCoordGen(2, gx::TG_MTX2x4, gx::TG_TANGENT, gx::TEXMTX1);
    _GXSetTexCoordGen(3, gx::TG_MTX2x4, gx::TG_NRM, gx::TEXMTX0);
    _GXSetTexCoordGen(4, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX2);

    gx::SetNumIndStages(1);
    gx::SetIndTexOrder(gx::INDTEXSTAGE0, gx::TEXCOORD0, gx::TexMapID(bump.color < 8 ? bump.color : 0));
    gx::SetIndTexCoordScale(gx::INDTEXSTAGE0, gx::ITS_1, gx::ITS_1);

    // The capture at the bumped screen position, into reg2.
    ScreenBumpStages(0, gx::TEXCOORD1, gx::TEXCOORD2, gx::TEXCOORD4, maps.screen.color, gx::COLOR_NULL);
    ColorIn(2, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC, gx::TEVREG2);
    AlphaIn(2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    // The environment at the bumped normal.
    gx::SetTevIndBumpST(gx::TEVSTAGE3, gx::INDTEXSTAGE0, gx::ITM_0);
    gx::SetTevOrder(gx::TEVSTAGE3, gx::TEXCOORD1, Off(maps.env.color), gx::COLOR_NULL);
    gx::SetTevOp(gx::TEVSTAGE3, gx::PASSCLR);
    gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD2, Off(maps.env.color), gx::COLOR_NULL);
    gx::SetTevOp(gx::TEVSTAGE4, gx::PASSCLR);
    gx::SetTevOrder(gx::TEVSTAGE5, gx::TEXCOORD3, maps.env.color, gx::COLOR_NULL);
    AlphaIn(5, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    gx::SetTevDirect(gx::TEVSTAGE6);
    return maps;
}

} // namespace

void gcIceRefractionMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sIceRefractionStates);
    KedoTxLight::s_enable = false;
}

void gcIceRefractionMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    const RefractionMaps maps = SetupRefraction(camera, this, false);
    ColorIn(5, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC, gx::TEVREG0);
    // The base times the capture, opaque.
    gx::SetTevKAlphaSel(gx::TEVSTAGE6, gx::TEV_KASEL_1);
    gx::SetTevOrder(gx::TEVSTAGE6, gx::TEXCOORD0, maps.base.color, gx::COLOR_NULL);
    ColorIn(6, gx::CC_ZERO, gx::CC_TEXC, gx::CC_C2, gx::CC_ZERO);
    AlphaIn(6, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
}

void gcIceRefractionMaterial::CleanupRenderState(gcCamera*) {
    IndirectCleanup(8);
}

void gcEnergyMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sEnergyStates);
    KedoTxLight::s_enable = false;
    gx::SetTevSwapModeTable(gx::TEV_SWAP1, gx::CH_RED, gx::CH_GREEN, gx::CH_BLUE, gx::CH_RED);
}

void gcEnergyMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    // The clean-up after each item puts the usual table back; every item of a run needs this one.
    gx::SetTevSwapModeTable(gx::TEV_SWAP1, gx::CH_RED, gx::CH_GREEN, gx::CH_BLUE, gx::CH_RED);
    const RefractionMaps maps = SetupRefraction(camera, this, true);
    // The bump map scrolls by parameters A and B.
    const float t = KedoTime::GetTime();
    mtx::Mtx q;
    mtx::Identity(q);
    q[0][2] = gcScrollOffset(ParamA(), t);
    q[1][2] = gcScrollOffset(ParamB(), t);
    gx::LoadTexMtxImm(q, gx::TEXMTX3, gx::MTX2x4);
    // reg2 x environment x 2, then x base x 2; alpha is the lit red.
    ColorIn(5, gx::CC_ZERO, gx::CC_C2, gx::CC_TEXC, gx::CC_ZERO, gx::TEVPREV, gx::CS_SCALE_2);
    gx::SetTevSwapMode(gx::TEVSTAGE6, gx::TEV_SWAP1, gx::TEV_SWAP0);
    gx::SetTevOrder(gx::TEVSTAGE6, gx::TEXCOORD0, maps.base.color, gx::COLOR0A0);
    ColorIn(6, gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO, gx::TEVPREV, gx::CS_SCALE_2);
    AlphaIn(6, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_RASA);
}

void gcEnergyMaterial::CleanupRenderState(gcCamera*) {
    IndirectCleanup(6);
    gx::SetTevSwapModeTable(gx::TEV_SWAP1, gx::CH_RED, gx::CH_RED, gx::CH_RED, gx::CH_ALPHA);
    // Stage 6 would otherwise keep reading the rasterised colour through table 1.
    gx::SetTevSwapMode(gx::TEVSTAGE6, gx::TEV_SWAP0, gx::TEV_SWAP0);
}

// ---- Heat ---------------------------------------------------------------------------------------

void gcHeatMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sHeatStates);
}

void gcHeatMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    ViewMatrices m;
    BuildViewMatrices(camera, m);
    mtx::Mtx half, bumpScale, p;
    mtx::Scale(half, 0.5f, 0.5f, 0.5f);
    mtx::Concat(m.mv, half, bumpScale);
    ScreenMatrix(camera, m.mv, p);
    SetIndirectMatrix();

    SetWrap(GetSurface(0), 1);
    SetWrap(GetSurface(1), 0);
    const BoundMaps image = Bind(camera, 0, GetSurface(1));
    const BoundMaps distortion = Bind(camera, 1, GetSurface(0));
    TakeEntries(2, 2);
    Settle(4, 3, 4, 2);

    gx::SetNumIndStages(1);
    gx::LoadTexMtxImm(bumpScale, gx::TEXMTX0, gx::MTX2x4);
    gx::LoadTexMtxImm(p, gx::TEXMTX1, gx::MTX3x4);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(1, gx::TG_MTX2x4, gx::TG_BINRM, gx::TEXMTX0);
    _GXSetTexCoordGen(2, gx::TG_MTX2x4, gx::TG_TANGENT, gx::TEXMTX0);
    _GXSetTexCoordGen(3, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX1);
    gx::SetIndTexOrder(gx::INDTEXSTAGE0, gx::TEXCOORD0,
                       gx::TexMapID(distortion.color < 8 ? distortion.color : 0));
    gx::SetIndTexCoordScale(gx::INDTEXSTAGE0, gx::ITS_1, gx::ITS_1);

    ScreenBumpStages(0, gx::TEXCOORD1, gx::TEXCOORD2, gx::TEXCOORD3, image.color, gx::COLOR0A0);
    ColorIn(2, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    AlphaIn(2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_RASA);
}

void gcHeatMaterial::CleanupRenderState(gcCamera*) {
    IndirectCleanup(2);
}

// ---- Water --------------------------------------------------------------------------------------

void gcWaterMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sWaterStates);
}

uint8_t gcWaterMaterial::HighlightLevel(const KedoCamera* camera) {
    const gcLight::ActiveList& lights = gcLight::GetActiveList();
    // No light, no highlight.
    if (lights.count <= 0 || !lights.lights[0] || !camera) return 0;
    // Unit directions, so that a scaled light or camera cannot move s off its cosine.
    const KedoVector3 l = Unit(-lights.lights[0]->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f)));
    const KedoVector3 e = Unit(-camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f)));
    // The light reflected about the water's up axis.
    const KedoVector3 r(-l.x, l.y, -l.z);
    float s = DotProduct(r, e);
    if (!(s > 0.0f)) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    return uint8_t(255.0f * s);
}

void gcWaterMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    const float u = gcScrollOffset(ParamA(), KedoTime::GetTime());
    mtx::Mtx first, second;
    mtx::Identity(first);
    mtx::Identity(second);
    first[0][3] = first[1][3] = u;
    second[0][3] = second[1][3] = -u;

    SetWrap(GetSurface(0), 1);
    const BoundMaps water = Bind(camera, 0, GetSurface(0));
    TakeEntries(1, 3);
    Settle(4, 5, 2, 2);
    gx::LoadTexMtxImm(first, gx::TEXMTX0, gx::MTX2x4);
    gx::LoadTexMtxImm(second, gx::TEXMTX1, gx::MTX2x4);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::TEXMTX0);
    _GXSetTexCoordGen(1, gx::TG_MTX2x4, gx::TG_TEX0, gx::TEXMTX1);

    const uint8_t k = HighlightLevel(camera);
    gx::SetTevKColor(gx::KCOLOR0, gx::Color{k, k, k, k});
    const uint32_t alphaMap = water.AlphaOrColor();

    // The texture into reg1.
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, water.color, gx::COLOR_NULL);
    gx::SetTevKAlphaSel(gx::TEVSTAGE0, gx::TEV_KASEL_1);
    ColorIn(0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC, gx::TEVREG1);
    AlphaIn(0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
    // The two layers' alphas, averaged.
    gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD0, alphaMap, gx::COLOR_NULL);
    ColorIn(1, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
    AlphaIn(1, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA, gx::CS_SCALE_1, false);
    gx::SetTevOrder(gx::TEVSTAGE2, gx::TEXCOORD1, alphaMap, gx::COLOR_NULL);
    gx::SetTevKAlphaSel(gx::TEVSTAGE2, gx::TEV_KASEL_1);
    ColorIn(2, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    AlphaIn(2, gx::CA_ZERO, gx::CA_TEXA, gx::CA_KONST, gx::CA_APREV, gx::CS_DIVIDE_2, false);
    // The highlight weighted by that alpha, into reg0.
    gx::SetTevOrder(gx::TEVSTAGE3, gx::TEXCOORD0, alphaMap, gx::COLOR_NULL);
    gx::SetTevKColorSel(gx::TEVSTAGE3, gx::TEV_KCSEL_K0);
    gx::SetTevKAlphaSel(gx::TEVSTAGE3, gx::TEV_KASEL_1);
    ColorIn(3, gx::CC_ZERO, gx::CC_KONST, gx::CC_APREV, gx::CC_ZERO, gx::TEVREG0);
    AlphaIn(3, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    // reg0 + alpha x texture, at 5/8 opacity.
    gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, water.color, gx::COLOR_NULL);
    gx::SetTevKAlphaSel(gx::TEVSTAGE4, gx::TEV_KASEL_5_8);
    ColorIn(4, gx::CC_ZERO, gx::CC_APREV, gx::CC_C1, gx::CC_C0);
    AlphaIn(4, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
}
