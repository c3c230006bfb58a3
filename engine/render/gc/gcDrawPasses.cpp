// The projected-shadow passes of a draw.
#include "engine/render/gc/gcDrawPasses.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "host/gx/GX.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

// A walk ends once this many stages, coordinates or maps are in use, leaving room for the stage
// that combines the maps.
constexpr int kStageLimit = 14;
constexpr int kCoordLimit = 7;
constexpr uint32_t kMapLimit = 7;

enum class Kind { Projected, Alpha };

// Row r of the hardware matrix is column r of the engine's row-vector matrix.
void ToHardware(const KedoMatrix& m, mtx::Mtx out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m(c, r);
}

int ShadowWalk(Kind kind, KedoCamera* camera, KedoCamera** shadows, int count, bool identityModel,
               bool onlyFlagged) {
    gcStageManager& sm = g_stageManager;
    if (!camera || !shadows || count <= 0) return 0;
    if (gcStageManager::kMaxStages - sm.hwStages < 2 || sm.texGens >= gcStageManager::kMaxCoords ||
        sm.nextMap >= gcStageManager::kNoMap || sm.spare >= gcStageManager::kMaxTexMatrices)
        return 0;
    int stage = sm.engineStages;
    if (stage < 0 || stage > gcStageManager::kMaxStages - 2) return 0;

    // The object's model matrix, shared by every shadow coordinate of the walk.
    const uint32_t slot = sm.TakeTexMatrix();
    sm.coords[stage].texMatrix = slot;
    const uint32_t modelMatrix = gx::TEXMTX0 + 3u * slot;
    mtx::Mtx model;
    if (identityModel)
        mtx::Identity(model);
    else
        ToHardware(gcGetLocalToWorldMatrix(), model);
    gx::LoadTexMtxImm(model, modelMatrix, gx::MTX3x4);

    int examined = 0;
    int used = 0;
    gx::TevStageID lastTev = gx::TEVSTAGE0;
    bool lastHalved = false;
    for (int i = 0; i < count; ++i) {
        ++examined;
        const bool last = i == count - 1;
        KedoCamera* c = shadows[i];
        gcShadowCamera* shadow = c ? KedoCast<gcShadowCamera>(c) : nullptr;
        if (!shadow || !shadow->GetShadowSurface() ||
            (onlyFlagged && !(c->GetFlags() & KedoCamera::kFlagShadowLight))) {
            if (last) break;
            continue;
        }
        shadow->GetShadowSurface()->SetWrapMode(0, 0);
        camera->SetTextureStages(stage, shadow->GetTexture(), nullptr, true);
        const gx::TevStageID tev = gx::TevStageID(sm.coords[stage].hwStage);
        const uint32_t coord = sm.TakeCoord();
        sm.coords[stage].spare = coord;
        const uint32_t map = sm.stageMap[tev];
        gx::SetTevOrder(tev, gx::TexCoordID(coord),
                        map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL), gx::COLOR_NULL);
        const bool first = used == 0;
        if (kind == Kind::Projected) {
            // Register 0 sums the maps; the colour and alpha pass through.
            if (first)
                gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
            else
                gx::SetTevColorIn(tev, gx::CC_TEXC, gx::CC_ZERO, gx::CC_ZERO, gx::CC_C0);
            gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, last ? gx::CS_DIVIDE_2 : gx::CS_SCALE_1, true,
                              gx::TEVREG0);
            gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
            gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
            lastHalved = last;
        } else {
            // Black, with the maps summed in alpha.
            gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO);
            gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
            if (first) {
                gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
            } else {
                gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_1);
                gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_APREV, gx::CA_KONST, gx::CA_TEXA);
            }
            gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        }
        _GXSetTexCoordGen2(coord, gx::TG_MTX3x4, gx::TG_POS, modelMatrix, false,
                           uint32_t(shadow->SetMapMatrix(stage)));
        lastTev = tev;
        ++used;
        ++stage;
        if (last || sm.hwStages >= kStageLimit || sm.texGens >= kCoordLimit || sm.nextMap >= kMapLimit) break;
    }
    if (used == 0) return 0;

    // The stage that applies the sum.
    if (kind == Kind::Projected && !lastHalved)
        gx::SetTevColorOp(lastTev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_DIVIDE_2, true, gx::TEVREG0);
    camera->SetTextureStages(stage, nullptr, nullptr, true);
    const gx::TevStageID tev = gx::TevStageID(sm.coords[stage].hwStage);
    gx::SetTevOrder(tev, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    if (kind == Kind::Projected) {
        // previous x (1 - register 0).
        gx::SetTevColorIn(tev, gx::CC_CPREV, gx::CC_ZERO, gx::CC_C0, gx::CC_ZERO);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    } else {
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_DIVIDE_2, true, gx::TEVPREV);
    }
    return examined;
}

} // namespace

int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other) {
    return ShadowWalk(Kind::Projected, camera, shadowCameras, count, weights, other);
}

int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other) {
    return ShadowWalk(Kind::Alpha, camera, shadowCameras, count, weights, other);
}
