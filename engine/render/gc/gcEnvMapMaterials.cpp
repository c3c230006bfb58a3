// The environment-mapped kinds (PlanarReflective, CurvedReflective, NormalMapFade, NormalMapInvFade).
#include "engine/render/gc/gcEnvMapMaterials.h"

#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GX.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

KEDO_TYPE_DEFINE(gcEnvMapMaterial);
KEDO_TYPE_DEFINE(gcPlanarReflectiveMaterial);
KEDO_TYPE_DEFINE(gcCurvedReflectiveMaterial);
KEDO_TYPE_DEFINE(gcNormalMapFadeMaterial);
KEDO_TYPE_DEFINE(gcNormalMapInvFadeMaterial);

namespace {

// The empty last entry closes the table; Begin passes the array without a count.
KedoRenderState sEnvMapStates[] = {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {}};

// Wrap codes of the console surfaces: 0 clamp, 1 repeat.
void SetWrap(KedoSurface* surface, uint32_t mode) {
    // The type test guards the static_cast; a null surface or one of another kind keeps the wrap
    // mode it has.
    if (surface && surface->IsTypeID(gcSurface::rtti))
        static_cast<gcSurface*>(surface)->SetWrapMode(mode, mode);
}

// The texture map the camera bound to a TEV stage; none when it bound nothing there.
uint32_t MapOf(uint32_t tevStage) {
    // Tested before indexing stageMap, so an out-of-range stage yields the null map rather than a
    // read past the table.
    if (tevStage >= uint32_t(gcStageManager::kMaxStages)) return gx::TEXMAP_NULL;
    const uint32_t map = g_stageManager.stageMap[tevStage];
    return map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL);
}

// Turns the manager's "no coordinate" value into the one GX expects, so a stage can still be
// ordered when no coordinate was available.
gx::TexCoordID CoordId(uint32_t coord) {
    return coord < gcStageManager::kNoCoord ? gx::TexCoordID(coord) : gx::TEXCOORD_NULL;
}

// Takes a texture coordinate and a matrix slot for a stage entry; returns the coordinate.
uint32_t TakeCoordAndSlot(int entry) {
    // Both are claimed even by stages that generate their coordinate through IDENTITY, which keeps
    // the manager's bookkeeping uniform. The coordinate is also left in spare, where the
    // SetupRenderState methods pick it up for entry 1.
    gcStageManager& sm = g_stageManager;
    const uint32_t coord = sm.TakeCoord();
    sm.coords[entry].spare = coord;
    sm.coords[entry].texMatrix = sm.TakeTexMatrix();
    return coord;
}

// Loads the environment lookup of v into texture matrix 30 and generates coordinate `coord` from the
// vertex normal through it.
void LoadLookup(const mtx::Mtx v, uint32_t coord) {
    mtx::Mtx e;
    gcMaterials::EnvironmentMatrix(v, e);
    // The matrix always goes to TEXMTX0, not to the slot recorded in the stage entry, so a later
    // call replaces the lookup loaded here.
    gx::LoadTexMtxImm(e, gx::TEXMTX0, gx::MTX3x4);
    if (coord < gcStageManager::kNoCoord) _GXSetTexCoordGen(coord, gx::TG_MTX3x4, gx::TG_NRM, gx::TEXMTX0);
}

// The camera's world matrix taken row for row as a 3 x 4 matrix.
void WorldRows(const KedoCamera* camera, mtx::Mtx out) {
    const KedoMatrix w = camera->GetWorldMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = w(r, c);
}

} // namespace

namespace gcMaterials {

void EnvironmentMatrix(const mtx::Mtx v, mtx::Mtx out) {
    mtx::Mtx n;
    // Gives n a defined value should InvXpose find v singular and leave its output unwritten.
    mtx::Identity(n);
    mtx::InvXpose(v, n);
    mtx::Mtx s, t;
    // The zero z scale and the z translation of 1 make the third row a constant 1, so the
    // projective divide of a 3x4 coordinate changes nothing. A unit normal (0, 0, 1) lands on the
    // map's centre (0.5, 0.5), (1, 0, 0) on (1, 0.5) and (0, 1, 0) on (0.5, 0).
    mtx::Scale(s, 0.5f, -0.5f, 0.0f);
    mtx::Trans(t, 0.5f, 0.5f, 1.0f);
    mtx::Concat(s, n, out);
    mtx::Concat(t, out, out);
}

// A new kind needs a case here besides its type definition, or its ID falls through to nullptr.
KedoMaterial* CreateEnvMapMaterial(const KedoMaterialDesc& desc, unsigned int materialID) {
    switch (materialID) {
    case gcPlanarReflectiveMaterial::kMaterialID:
        return new (false) gcPlanarReflectiveMaterial(desc);
    case gcCurvedReflectiveMaterial::kMaterialID:
        return new (false) gcCurvedReflectiveMaterial(desc);
    case gcNormalMapFadeMaterial::kMaterialID:
        return new (false) gcNormalMapFadeMaterial(desc);
    case gcNormalMapInvFadeMaterial::kMaterialID:
        return new (false) gcNormalMapInvFadeMaterial(desc);
    default:
        return nullptr;
    }
}

} // namespace gcMaterials

// ---- Shared -------------------------------------------------------------------------------------

void gcEnvMapMaterial::Begin(gcCamera* camera) {
    if (camera) camera->SetRenderStates(sEnvMapStates);
}

// Callers check camera for null first; it is dereferenced here unchecked. This must run before
// BindReflection, whose stage combines with or passes on the result left in TEVPREV.
void gcEnvMapMaterial::SetupBaseStage(gcCamera* camera, bool decal, bool lit) {
    // Wrap modes go to the texture object before the camera loads it.
    SetWrap(GetSurface(0), 1);
    camera->SetTextureStages(0, GetSurface(0), nullptr, true);
    const uint32_t coord = TakeCoordAndSlot(0);
    // Read after SetTextureStages, since the TEV stage belongs to the binding just made.
    const uint32_t hw = g_stageManager.coords[0].hwStage;
    const gx::TevStageID tev = gx::TevStageID(hw);
    gx::SetTevOrder(tev, CoordId(coord), MapOf(hw), lit ? gx::COLOR0A0 : gx::COLOR_NULL);
    // DECAL mixes the lit colour and the texel by texel alpha and keeps the lit alpha. REPLACE
    // outputs the texel's colour and alpha alone, whichever colour channel is ordered.
    gx::SetTevOp(tev, decal ? gx::DECAL : gx::REPLACE);
    if (coord < gcStageManager::kNoCoord) _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
}

uint32_t gcEnvMapMaterial::BindReflection(gcCamera* camera) {
    // Clamped because the lookup of a unit normal stays within 0 to 1, and repeating would let
    // filtering at one edge pick up texels from the opposite one.
    SetWrap(GetSurface(1), 0);
    camera->SetTextureStages(1, GetSurface(1), nullptr, true);
    TakeCoordAndSlot(1);
    return g_stageManager.coords[1].hwStage;
}

// ---- PlanarReflective ---------------------------------------------------------------------------

void gcPlanarReflectiveMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    SetupBaseStage(camera, true, true);
    const uint32_t hw = BindReflection(camera);
    // BindReflection returns only the TEV stage; the coordinate it took is valid in spare only
    // after that call.
    const uint32_t coord = g_stageManager.coords[1].spare;
    gx::SetTevOrder(gx::TevStageID(hw), CoordId(coord), MapOf(hw), gx::COLOR0A0);
    gx::SetTevOp(gx::TevStageID(hw), gx::MODULATE);
    if (coord < gcStageManager::kNoCoord) _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX1, gx::IDENTITY);
}

// ---- CurvedReflective ---------------------------------------------------------------------------

void gcCurvedReflectiveMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    SetupBaseStage(camera, false, true);
    const uint32_t hw = BindReflection(camera);
    const uint32_t coord = g_stageManager.coords[1].spare;
    gx::SetTevOrder(gx::TevStageID(hw), CoordId(coord), MapOf(hw), gx::COLOR_NULL);
    gx::SetTevOp(gx::TevStageID(hw), gx::MODULATE);
    mtx::Mtx w;
    WorldRows(camera, w);
    // Must follow BindReflection, which supplies the coordinate that the generator is set up for.
    LoadLookup(w, coord);
}

// ---- NormalMapInvFade ---------------------------------------------------------------------------

void gcNormalMapInvFadeMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    SetupBaseStage(camera, false, true);
    const uint32_t hw = BindReflection(camera);
    const uint32_t coord = g_stageManager.coords[1].spare;
    const gx::TevStageID tev = gx::TevStageID(hw);
    gx::SetTevOrder(tev, CoordId(coord), MapOf(hw), gx::COLOR0A0);
    mtx::Mtx w;
    WorldRows(camera, w);
    LoadLookup(w, coord);
    // prev x (1 - tex alpha) + tex x tex alpha; the alpha is the map's.
    gx::SetTevColorIn(tev, gx::CC_CPREV, gx::CC_TEXC, gx::CC_TEXA, gx::CC_ZERO);
    // The map's alpha replaces the base's, so it is also the source alpha that leaves this stage.
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
    gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

// ---- NormalMapFade ------------------------------------------------------------------------------

void gcNormalMapFadeMaterial::SetupRenderState(gcCamera* camera) {
    if (!camera) return;
    SetupBaseStage(camera, false, false);
    const gcStageManager& sm = g_stageManager;
    // Taken after the base stage and before the reflection is bound, so the difference counts the
    // reflection's stages alone. sm is a reference, so the later read sees the updated count:
    // going from 1 to 3 means an alpha image is present.
    const int tevBefore = sm.hwStages;
    const uint32_t hw = BindReflection(camera);
    const uint32_t coord = sm.coords[1].spare;
    // The camera took a second TEV stage when it bound the surface's separate alpha image.
    const bool alphaImage = sm.hwStages - tevBefore >= 2;
    const gx::TevStageID tev = gx::TevStageID(hw);
    gx::SetTevOrder(tev, CoordId(coord), MapOf(hw), gx::COLOR_NULL);
    // Only the d input is used, so the base colour passes through and the map contributes nothing
    // but alpha.
    gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
    gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    // Without a separate alpha image the map's own alpha is the fade.
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, alphaImage ? gx::CA_APREV : gx::CA_TEXA);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    // The second stage reads the alpha image at the same coordinate and puts its alpha in place of
    // the one forwarded by the first. Its index is checked because hw + 1 may lie past the last
    // TEV stage.
    if (alphaImage && hw + 1 < uint32_t(gcStageManager::kMaxStages)) {
        const gx::TevStageID next = gx::TevStageID(hw + 1);
        gx::SetTevOrder(next, CoordId(coord), MapOf(hw + 1), gx::COLOR_NULL);
        gx::SetTevColorIn(next, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
        gx::SetTevAlphaIn(next, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
        gx::SetTevColorOp(next, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaOp(next, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    }
    // The lookup aims from the camera at the object.
    const KedoMatrix w = camera->GetWorldMatrix();
    const KedoMatrix object = gcGetLocalToWorldMatrix();
    const mtx::Vec eye{w.position.x, w.position.y, w.position.z};
    const mtx::Vec up{w.up.x, w.up.y, w.up.z};
    const mtx::Vec target{object.position.x, object.position.y, object.position.z};
    mtx::Mtx l;
    // LookAt's z axis points from the object back to the eye, so a normal along it samples the
    // map's centre. The translation drops out in the inverse transpose; only the viewing direction
    // and the camera's up vector shape the lookup.
    mtx::LookAt(l, &eye, &up, &target);
    LoadLookup(l, coord);
}
