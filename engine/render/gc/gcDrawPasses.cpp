// The passes a draw adds on the stages its material leaves free: colour, texture lights, specular
// and projected shadows.
#include "engine/render/gc/gcDrawPasses.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoTxLightShape.h"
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

// Projected writes the sum of the maps to register 0 and leaves the previous colour for the final
// stage to darken. Alpha has no colour to keep, so it sums straight into the previous alpha.
enum class Kind { Projected, Alpha };

// Row r of the hardware matrix is column r of the engine's row-vector matrix.
void ToHardware(const KedoMatrix& m, mtx::Mtx out) {
    // The engine keeps its translation in row 3, which lands here in column 3. The engine's own
    // column 3 is not copied, so the matrix must be affine.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m(c, r);
}

// Builds one summing stage per usable camera, then one stage that applies the sum. It tracks free
// resources through g_stageManager, so its result depends on what earlier passes of the same draw
// have taken.
int ShadowWalk(Kind kind, KedoCamera* camera, KedoCamera** shadows, int count, bool identityModel,
               bool onlyFlagged) {
    gcStageManager& sm = g_stageManager;
    if (!camera || !shadows || count <= 0) return 0;
    // Two stages are the minimum, one for a map and one to apply it. These tests come before
    // anything is taken, so a refused walk leaves the stage counts as they were.
    if (gcStageManager::kMaxStages - sm.hwStages < 2 || sm.texGens >= gcStageManager::kMaxCoords ||
        sm.nextMap >= gcStageManager::kNoMap || sm.spare >= gcStageManager::kMaxTexMatrices)
        return 0;
    int stage = sm.engineStages;
    if (stage < 0 || stage > gcStageManager::kMaxStages - 2) return 0;

    // The object's model matrix, shared by every shadow coordinate of the walk.
    const uint32_t slot = sm.TakeTexMatrix();
    sm.coords[stage].texMatrix = slot;
    // A texture matrix fills three rows of matrix memory, so slot 2 is TEXMTX0 + 6.
    const uint32_t modelMatrix = gx::TEXMTX0 + 3u * slot;
    mtx::Mtx model;
    if (identityModel)
        mtx::Identity(model);
    else
        ToHardware(gcGetLocalToWorldMatrix(), model);
    gx::LoadTexMtxImm(model, modelMatrix, gx::MTX3x4);

    // Counts skipped cameras as well as used ones, so the caller can resume at shadows + examined.
    // If the second of five is null and the walk stops after the fourth, the result is 4 although
    // three were used.
    int examined = 0;
    int used = 0;
    gx::TevStageID lastTev = gx::TEVSTAGE0;
    bool lastHalved = false;
    for (int i = 0; i < count; ++i) {
        ++examined;
        const bool last = i == count - 1;
        KedoCamera* c = shadows[i];
        gcShadowCamera* shadow = c ? KedoCast<gcShadowCamera>(c) : nullptr;
        // A camera that is null, of another type, without a surface or lacking the required flag
        // takes no stage. If it is the last one, no stage has been halved yet, and that is made
        // good after the loop.
        if (!shadow || !shadow->GetShadowSurface() ||
            (onlyFlagged && !(c->GetFlags() & KedoCamera::kFlagShadowLight))) {
            if (last) break;
            continue;
        }
        shadow->GetShadowSurface()->SetWrapMode(0, 0);
        // The hardware stage and its map are read back from sm below, so this call has to stay
        // ahead of those reads.
        camera->SetTextureStages(stage, shadow->GetTexture(), nullptr, true);
        const gx::TevStageID tev = gx::TevStageID(sm.coords[stage].hwStage);
        const uint32_t coord = sm.TakeCoord();
        sm.coords[stage].spare = coord;
        const uint32_t map = sm.stageMap[tev];
        // The order is set again so that the map is sampled with the coordinate just taken. No
        // lighting channel is needed, because the inputs use only the texture and registers.
        gx::SetTevOrder(tev, gx::TexCoordID(coord),
                        map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL), gx::COLOR_NULL);
        // A stage computes d + (1 - c) x a + c x b, with inputs given in the order a, b, c, d. The
        // first map is copied alone, since register 0 still holds whatever an earlier stage or
        // draw left there.
        const bool first = used == 0;
        if (kind == Kind::Projected) {
            // Register 0 sums the maps; the colour and alpha pass through.
            if (first)
                gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
            else
                gx::SetTevColorIn(tev, gx::CC_TEXC, gx::CC_ZERO, gx::CC_ZERO, gx::CC_C0);
            // The hardware scales before it clamps, so halving in the last summing stage keeps
            // sums above 1: maps of 0.8 and 0.4 give 1.2, stored as 0.6.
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
                // With c at constant 1 the previous alpha passes through b in full and the new map
                // is added through d. Without this selection the stage would use whatever constant
                // was chosen for it before.
                gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_1);
                gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_APREV, gx::CA_KONST, gx::CA_TEXA);
            }
            gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        }
        // The position goes through the model matrix into world space, then through the camera's
        // map matrix as the second transform. That split lets one model matrix serve all cameras
        // of the walk.
        _GXSetTexCoordGen2(coord, gx::TG_MTX3x4, gx::TG_POS, modelMatrix, false,
                           uint32_t(shadow->SetMapMatrix(stage)));
        lastTev = tev;
        ++used;
        ++stage;
        // Tested after a camera is added, so a walk that starts at a limit but passes the entry
        // checks still takes one camera.
        if (last || sm.hwStages >= kStageLimit || sm.texGens >= kCoordLimit || sm.nextMap >= kMapLimit) break;
    }
    // With no map there is no sum to apply, so no final stage is added. Otherwise, when the walk
    // stopped early or skipped the last camera, the last stage used has its colour operation set
    // again with the halving.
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
        // With register 0 at 0.6 the colour keeps 0.4 of its value. A single map of 1.0 is halved
        // to 0.5, so one camera alone darkens by half at most.
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    } else {
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        // Here the halving comes a stage after the sum, which was already clamped to 1, so the
        // alpha ends at 0.5 at most.
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_DIVIDE_2, true, gx::TEVPREV);
    }
    return examined;
}

} // namespace

void SetColorPass(KedoColorValue colour, bool add) {
    gcStageManager& sm = g_stageManager;
    if (sm.hwStages >= gcStageManager::kMaxStages) return;
    const int next = sm.engineStages;
    // Two engine stages are used up for one hardware stage, which is recorded under the second:
    // from 3 the count goes to 5 and coords[4] gets T.
    sm.engineStages += 2;
    const int T = sm.TakeTevStage();
    if (next + 1 < gcStageManager::kMaxStages) sm.coords[next + 1].hwStage = uint32_t(T);
    // Clamps to 0..255 and drops the fraction, so 0.5 becomes 127.
    const auto byte = [](float v) { return uint8_t(v <= 0.0f ? 0.0f : v >= 1.0f ? 255.0f : v * 255.0f); };
    const gx::TevStageID tev = gx::TevStageID(T);
    gcCountRenderStateCall();
    // Constant registers hold for the whole draw. The texture lights use KCOLOR2 and KCOLOR3, so
    // this colour does not disturb theirs.
    gx::SetTevKColor(gx::KCOLOR0, gx::Color{byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)});
    gx::SetTevKColorSel(tev, gx::TEV_KCSEL_K0);
    gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_K0_A);
    gx::SetTevOrder(tev, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    if (add)
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ONE, gx::CC_CPREV, gx::CC_KONST);
    else
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_KONST, gx::CC_CPREV, gx::CC_ZERO);
    // Alpha is multiplied by the constant alpha in both modes, so an added colour needs alpha 1 to
    // leave the previous alpha unchanged.
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_KONST, gx::CA_APREV, gx::CA_ZERO);
    gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

void SetTextureLights(KedoCamera* camera) {
    static KedoSurfaceStage kLightStages[] = {{24u, 1}, {11u, 0x20000}, {13u, 3}, {14u, 3}, {}};
    if (!camera) return;
    gcStageManager& sm = g_stageManager;
    int done = 0;
    // Lights without a shape are passed over and do not count towards the two.
    for (auto* node = KedoTxLight::GetActiveList().GetFirst(); node && done < 2; node = node->GetNext()) {
        KedoTxLight* light = node->GetValue();
        KedoTxLightShape* shape = light ? light->GetShape() : nullptr;
        if (!shape) continue;
        // Room for the whole light is checked at once, so that a light map is not set up without
        // its fall-off and the stage that applies them.
        if (gcStageManager::kMaxStages - sm.hwStages < 3 || gcStageManager::kMaxTexMatrices - sm.spare < 2 ||
            gcStageManager::kMaxCoords - sm.texGens < 3 || int(gcStageManager::kNoMap - sm.nextMap) < 2)
            break;
        // Row vectors multiply from the left, so this takes a position from object to world space
        // and then into the light's space.
        const KedoMatrix m = gcGetLocalToWorldMatrix() * light->GetWorldMatrix().Inverse();
        const KedoVector3 scale = light->GetScale();
        // Texture matrices go to the camera as engine matrices whose columns 0 and 1 are the rows of
        // the 2 x 4 matrix; the rows built here are columns of m with 0.5 added to the translation.
        KedoMatrix projection, falloff;
        for (int r = 0; r < 4; ++r) {
            // The offset moves the light's origin to the middle of the map. With scale.x at 0.25,
            // a light-space x of 2 gives 0.25 x 2 + 0.5 = 1, one edge, and -2 gives 0, the other.
            const float half = r == 3 ? 0.5f : 0.0f;
            projection(r, 0) = half + scale.x * m(r, 0);
            projection(r, 1) = half + scale.y * m(r, 1);
            projection(r, 2) = 0.0f;
            projection(r, 3) = 0.0f;
            // The fall-off depends only on depth along the light's z axis, so the second
            // coordinate stays 0.
            falloff(r, 0) = half + scale.z * m(r, 2);
            falloff(r, 1) = 0.0f;
            falloff(r, 2) = 0.0f;
            falloff(r, 3) = 0.0f;
        }
        const KedoColor c = light->GetColor();
        // Both lights are evaluated in the same draw, so each needs its own register; with a
        // shared one the first light would take the second's colour.
        const gx::TevKColorID reg = done == 0 ? gx::KCOLOR2 : gx::KCOLOR3;
        const gx::TevKColorSel sel = done == 0 ? gx::TEV_KCSEL_K2 : gx::TEV_KCSEL_K3;
        gcCountRenderStateCall();
        gx::SetTevKColor(reg, gx::Color{c.r, c.g, c.b, c.a});

        const int n = sm.engineStages;
        // Engine stages are numbered apart from hardware stages, so the third index of this light
        // needs its own bound check.
        if (n + 2 >= gcStageManager::kMaxStages) break;
        // The light map: its alpha into register 0.
        camera->SetTextureStages(n, shape->GetLightMap(), kLightStages, false);
        camera->SetTextureMatrix(n, projection);
        const gx::TevStageID s0 = gx::TevStageID(sm.coords[n].hwStage);
        // Only register 0 is written, which keeps the colour built so far in the previous register
        // until the third stage.
        gx::SetTevColorIn(s0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXA);
        gx::SetTevColorOp(s0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
        gx::SetTevAlphaIn(s0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        // The fall-off: its alpha added to register 0.
        camera->SetTextureStages(n + 1, shape->GetAttenuationMap(), kLightStages, false);
        camera->SetTextureMatrix(n + 1, falloff);
        const gx::TevStageID s1 = gx::TevStageID(sm.coords[n + 1].hwStage);
        gx::SetTevColorIn(s1, gx::CC_C0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXA);
        // The clamp holds the sum at 1, where the light adds nothing. Alphas of 0.25 and 0.25 give
        // 0.5, which adds half the light colour.
        gx::SetTevColorOp(s1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
        gx::SetTevAlphaIn(s1, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        // previous + light colour x (1 - register 0).
        camera->SetTextureStages(n + 2, nullptr, nullptr, false);
        const gx::TevStageID s2 = gx::TevStageID(sm.coords[n + 2].hwStage);
        gx::SetTevKColorSel(s2, sel);
        gx::SetTevColorIn(s2, gx::CC_KONST, gx::CC_ZERO, gx::CC_C0, gx::CC_CPREV);
        gx::SetTevColorOp(s2, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(s2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s2, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        ++done;
    }
}

void SetSpecularPass(KedoCamera* camera) {
    static KedoSurfaceStage kSpecular[] = {{1u, 7}, {2u, 1}, {3u, 4}, {4u, 2}, {5u, 1}, {}};
    if (!camera) return;
    // Starts at the first free engine stage with no texture; the state table alone describes the
    // pass.
    camera->SetTextureStages(g_stageManager.engineStages, nullptr, kSpecular, false);
}

int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other) {
    // Here weights selects the identity model matrix and other restricts the walk to flagged
    // cameras.
    return ShadowWalk(Kind::Projected, camera, shadowCameras, count, weights, other);
}

int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other) {
    return ShadowWalk(Kind::Alpha, camera, shadowCameras, count, weights, other);
}
