// The terrain's shadow pass: the ground under one object drawn once more, darkened by the object's
// shadow texture projected from the light. Only the patches inside a narrow volume from the light
// through the object are drawn, and only of the terrain itself (not its mirrored copies).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/render/gc/terrainfile/gcTerrainRender.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/gx/GX.h"

namespace gx = host::gx;
namespace mtx = host::mtx;
using namespace terrainrender;

namespace {

bool sShadowStatesMade = false;
KedoRenderState shadowstate[11];
bool sAxesMade = false;
KedoVector3 x_axis, y_axis, z_axis;

// The eye stands this far behind the object along the light; the volume reaches this far.
constexpr float kEyeDistance = 100.0f;
constexpr float kFarDistance = 2000.0f;
// Light-space depths are taken as at least the near plane's, so that corners behind it cannot
// divide by zero or turn the volume inside out.
constexpr float kNearDepth = 1.0f;

void FillShadowStates() {
    if (sShadowStatesMade) return;
    static const int32_t pairs[][2] = {{37, 0}, {1, 2}, {8, 0}, {16, 1}, {38, 0}, {10, 5},
                                       {11, 6}, {7, 1}, {3, 1}, {17, 1}, {0, 0}};
    for (int i = 0; i < 11; ++i)
        shadowstate[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    sShadowStatesMade = true;
}

KedoVector3 Unit(const KedoVector3& v) {
    const float length = std::sqrt(DotProduct(v, v));
    return length > 0.0f ? v * (1.0f / length) : v;
}

} // namespace

namespace terrainrender {

// The light frame's side axis: the world axis along which the light direction is smallest (x or y
// only when strictly smallest, else z).
KedoVector3 ShadowFrameAxis(const KedoVector3& d) {
    if (!sAxesMade) {
        x_axis = KedoVector3(1.0f, 0.0f, 0.0f);
        y_axis = KedoVector3(0.0f, 1.0f, 0.0f);
        z_axis = KedoVector3(0.0f, 0.0f, 1.0f);
        sAxesMade = true;
    }
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax < ay && ax < az) return x_axis;
    if (ay < ax && ay < az) return y_axis;
    return z_axis;
}

// The largest |x / z| and |y / z| of box corners in a light frame (rows s, u, d at eye); depths
// below the near plane count as the near plane's.
void ShadowSpread(const KedoVector3& eye, const KedoVector3& s, const KedoVector3& u, const KedoVector3& d,
                  const KedoVector3& boxMin, const KedoVector3& boxMax, float& hx, float& hy) {
    hx = hy = 0.0f;
    for (int k = 0; k < 8; ++k) {
        const KedoVector3 corner((k & 1) ? boxMax.x : boxMin.x, (k & 2) ? boxMax.y : boxMin.y,
                                 (k & 4) ? boxMax.z : boxMin.z);
        const KedoVector3 p = corner - eye;
        const float z = std::max(DotProduct(p, d), kNearDepth);
        hx = std::max(hx, std::fabs(DotProduct(p, s) / z));
        hy = std::max(hy, std::fabs(DotProduct(p, u) / z));
    }
}

} // namespace terrainrender

void gcTerrainObj::ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* object,
                                    KedoLight* light) {
    if (!mOk || !mRoot || !camera || !object || !light) return;
    // The shadow's pass only feeds the device, and the patch observer when one listens.
    if (!KedoVideo::Drawing() && !PatchesObserved()) return;
    FillShadowStates();
    mtx::Identity(flip_mirror);
    camera->SetRenderStates(shadowstate);

    // The terrain's model matrix in view: heights scaled by the granularity.
    const float hg = mHeightMap.heightGranularity;
    mtx::Mtx view;
    gcBuildViewMatrix(camera, view);
    const mtx::Mtx model = {{1, 0, 0, 0}, {0, hg, 0, 0}, {0, 0, 1, 0}};
    mtx::Mtx local_view;
    mtx::Concat(view, model, local_view);
    camera->SetProjectionMatrix();

    // The object's world box; a box without volume casts nothing.
    const KedoSphere sphere = object->GetVisTestSphere(nullptr);
    const float sx = std::fabs(sphere.size.x), sy = std::fabs(sphere.size.y), sz = std::fabs(sphere.size.z);
    const KedoVector4 &ax = sphere.right, &ay = sphere.up, &az = sphere.front;
    const KedoVector3 extent(std::fabs(ax.x) * sx + std::fabs(ay.x) * sy + std::fabs(az.x) * sz,
                             std::fabs(ax.y) * sx + std::fabs(ay.y) * sy + std::fabs(az.y) * sz,
                             std::fabs(ax.z) * sx + std::fabs(ay.z) * sy + std::fabs(az.z) * sz);
    if (!(extent.x > 0.0f) || !(extent.y > 0.0f) || !(extent.z > 0.0f)) return;
    const KedoVector3 centre(sphere.position.x, sphere.position.y, sphere.position.z);
    const KedoVector3 boxMin = centre - extent;
    const KedoVector3 boxMax = centre + extent;

    // The light frame behind the object.
    const KedoVector3 p = object->GetWorldPosition();
    const KedoVector4 d4 = light->GetWorldMatrix().RotateVector(KedoVector4(0.0f, 0.0f, 1.0f, 0.0f));
    const KedoVector3 d = Unit(KedoVector3(d4.x, d4.y, d4.z));
    if (!(DotProduct(d, d) > 0.5f)) return;
    const KedoVector3 eye = p - d * kEyeDistance;
    const KedoVector3 a = ShadowFrameAxis(d);
    KedoVector3 s = Unit(CrossProduct(a, d));
    const KedoVector3 u = Unit(CrossProduct(d, s));
    s = Unit(CrossProduct(d, u));

    float hx = 0.0f, hy = 0.0f;
    ShadowSpread(eye, s, u, d, boxMin, boxMax, hx, hy);
    if (!std::isfinite(hx) || !std::isfinite(hy)) return;
    SetViewVolume(eye, d, s, u, 1.0f, kFarDistance, hx, hy);

    // One stage: black, with half the shadow texture's alpha, blended over the ground.
    _GXSetNumChans(0);
    _GXSetNumTevStages(1);
    _GXSetNumTexGens(1);
    KedoSurface* texture = nullptr;
    gcShadowCamera* shadow = KedoCast<gcShadowCamera>(shadowCamera);
    if (shadow) texture = shadow->GetTexture();
    if (gcSurface* t = KedoCast<gcSurface>(texture)) t->SetWrapMode(0, 0);
    camera->SetTextureStages(0, texture, nullptr, true);
    gx::SetTevKColor(gx::KCOLOR0, gx::Color{0, 0, 0, 255});
    gx::SetTevColor(gx::TEVREG1, gx::Color{127, 127, 127, 127});
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    gx::SetTevSwapMode(gx::TEVSTAGE0, gx::TEV_SWAP0, gx::TEV_SWAP0);
    gx::SetTevKColorSel(gx::TEVSTAGE0, gx::TEV_KCSEL_K0);
    gx::SetTevColorIn(gx::TEVSTAGE0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_KONST);
    gx::SetTevColorOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, false, gx::TEVPREV);
    gx::SetTevAlphaIn(gx::TEVSTAGE0, gx::CA_ZERO, gx::CA_TEXA, gx::CA_A1, gx::CA_ZERO);
    gx::SetTevAlphaOp(gx::TEVSTAGE0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, false, gx::TEVPREV);

    // Positions to the view; through the terrain's model to world, then the shadow camera's map
    // matrix (its view and projection) to the texture.
    gx::LoadPosMtxImm(local_view, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    uint32_t post = gx::PTIDENTITY;
    if (shadow) {
        const int id = shadow->SetMapMatrix(0);
        if (id >= 0) post = uint32_t(id);
    }
    gx::LoadTexMtxImm(model, gx::TEXMTX1, gx::MTX3x4);
    _GXSetTexCoordGen2(gx::TEXCOORD0, gx::TG_MTX3x4, gx::TG_POS, gx::TEXMTX1, false, post);
    // Front faces culled, as the render-state list says (the hardware may still hold a mirrored
    // copy's culling).
    gx::SetCullMode(gx::CULL_FRONT);

    s_camera = camera;
    s_copy = -1;
    VBuffer_Init();
    SetPatchVertexFormat();
    Shadow_RRender(mRoot);
    RestoreCulling();
}

void gcTerrainObj::Shadow_RRender(_QTreeNode* node) const {
    if (!node) return;
    if (node->IsLeaf()) {
        if (FullyClipped(node) || node->layerCount == 0) return;
        NotifyPatch(node, false);
        if (!KedoVideo::Drawing()) return;
        VBuffer_GetBuffer(node);
        DrawPatch(node);
        return;
    }
    uint32_t order[4];
    const int count = QuadrantOrder(node->reference, order);
    for (int i = 0; i < count; ++i) Shadow_RRender(ChildOfBit(node, order[i]));
}
