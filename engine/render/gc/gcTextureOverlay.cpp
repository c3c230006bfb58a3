// The console texture overlay: one texture projected over the world in world space, multiplied
// into whatever is drawn.
#include "engine/render/gc/gcTextureOverlay.h"

#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcVTM.h"
#include "engine/render/gc/gcVideo.h"

namespace gx = host::gx;

gcTextureOverlay driverdarkmap;

namespace {

// Repeat in both directions, made resident and loaded into `map`.
void BindOverlayTexture(uint32_t map) {
    KedoSurface* surface = KedoTextureOverlay::m_Surface;
    if (gcSurface* console = KedoCast<gcSurface>(surface)) console->SetWrapMode(1, 1);
    gcVTMUse(surface);
    if (map >= gcStageManager::kNoMap) return;
    if (gx::TexObj* obj = gcSurfaceTexObj ? gcSurfaceTexObj(surface, false) : nullptr)
        _GXLoadTexObj(obj, map);
}

// Enabled with a texture to project: an overlay switched on before its texture is set has nothing
// to draw and changes no state.
bool Active() {
    return KedoTextureOverlay::m_Enabled && KedoTextureOverlay::m_Surface != nullptr;
}

} // namespace

void gcTextureOverlay::DriverSetTransform(KedoMatrix& m) {
    KedoTextureOverlay::DriverSetTransform(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m_GXTransform[r][c] = m(c, r);
}

void gcTextureOverlay::DriverSetTexture(KedoSurface* s) {
    KedoTextureOverlay::DriverSetTexture(s);
}

void gcTextureOverlay::DriverHook(float (&model)[3][4]) {
    if (!Active()) return;
    gcStageManager& sm = g_stageManager;
    if (sm.hwStages >= gcStageManager::kMaxStages || sm.spare >= gcStageManager::kMaxTexMatrices ||
        sm.nextMap >= gcStageManager::kNoMap || sm.texGens >= gcStageManager::kMaxCoords)
        return;

    const int T = sm.TakeTevStage();
    const uint32_t C = sm.TakeCoord();
    const uint32_t n = sm.TakeTexMatrix();
    const uint32_t X = gx::TEXMTX0 + 3 * n;
    const uint32_t M = sm.TakeMap();
    // The entry table has one slot per stage; passes that take two entries for one stage can leave
    // no slot while a stage is still free, and the stage is used all the same.
    const int entry = sm.engineStages;
    if (entry < gcStageManager::kMaxStages) {
        sm.coords[entry] = gcStageManager::Coord{uint32_t(T), n, C};
        sm.engineStages = entry + 1;
    }
    sm.stageMap[T] = M;

    gx::LoadTexMtxImm(model, X, gx::MTX3x4);
    gx::LoadTexMtxImm(m_GXTransform, gx::PTTEXMTX0, gx::MTX3x4);
    // The overlay transform applied to the vertex's world position.
    _GXSetTexCoordGen2(C, gx::TG_MTX3x4, gx::TG_POS, X, false, gx::PTTEXMTX0);
    BindOverlayTexture(M);

    const gx::TevStageID tev = gx::TevStageID(T);
    gx::SetTevOrder(tev, gx::TexCoordID(C), M, gx::COLOR_NULL);
    gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_CPREV, gx::CC_TEXC, gx::CC_ZERO);
    gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

void gcTextureOverlay::TerrainDriverHook(gx::TexCoordID coordinate, uint32_t matrix, uint32_t postMatrix,
                                         gx::TexMapID map) {
    if (!Active()) return;
    gx::LoadTexMtxImm(m_GXTransform, postMatrix, gx::MTX3x4);
    _GXSetTexCoordGen2(coordinate, gx::TG_MTX3x4, gx::TG_POS, matrix, false, postMatrix);
    BindOverlayTexture(map);
}
