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
#include "host/gx/GXState.h"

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

// The frame's shadow texture darkens only where the map projects inside it: everywhere else the
// clamped coordinates read its black border, whose alpha leaves the ground as it was. So each
// patch is drawn with the scissor cut to the screen box of the part of the map's pyramid that
// crosses the patch's heights; pixels outside that box would have blended nothing.
struct Footprint {
    bool known = false;        // the pyramid below: else patches draw with the scissor as it was
    KedoVector3 apex;          // where the map's projection starts
    KedoVector3 edges[4];      // towards the map's corners, each downwards
    mtx::Mtx view;             // world to the camera's view
    gx::State const* hardware; // the projection, viewport and scissor the patches draw with
    uint32_t scissor[4];       // the scissor before the pass, restored after it
} sFootprint;

// The world point of the map's projection space (s, t, q) = m x (p, 1), solved for p.
bool SolveMap(const mtx::Mtx m, const KedoVector3& stq, KedoVector3& out) {
    const float a[3][3] = {
        {m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
    const float b[3] = {stq.x - m[0][3], stq.y - m[1][3], stq.z - m[2][3]};
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!(std::fabs(det) > 1e-12f)) return false;
    // Cramer's rule, one column replaced by b at a time.
    float x[3];
    for (int c = 0; c < 3; ++c) {
        float t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) t[r][k] = k == c ? b[r] : a[r][k];
        x[c] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
               det;
    }
    out = KedoVector3(x[0], x[1], x[2]);
    return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

// The map's pyramid: its apex (q = 0 with s = t = 0) and the directions of its four corner edges
// (s / q and t / q at 0 or 1, q growing). Unknown unless every edge runs downwards, so that the
// slab of a patch's heights below the apex holds only the pyramid's front part.
void MakeFootprint(const mtx::Mtx map) {
    Footprint& f = sFootprint;
    f.known = false;
    if (!SolveMap(map, KedoVector3(0.0f, 0.0f, 0.0f), f.apex)) return;
    for (int k = 0; k < 4; ++k) {
        KedoVector3 p;
        if (!SolveMap(map, KedoVector3(float(k & 1), float(k >> 1), 1.0f), p)) return;
        f.edges[k] = p - f.apex;
        if (!(f.edges[k].y < 0.0f)) return;
    }
    f.known = true;
}

// The screen box of world points, as the patches are projected.
struct ScreenBox {
    float x0 = 3.4028235e38f, y0 = 3.4028235e38f, x1 = -3.4028235e38f, y1 = -3.4028235e38f;

    // False for a point not in front of the camera: the box can then not be told.
    bool Add(const KedoVector3& w) {
        const Footprint& f = sFootprint;
        const gx::State& hw = *f.hardware;
        float v[3];
        for (int r = 0; r < 3; ++r)
            v[r] = f.view[r][0] * w.x + f.view[r][1] * w.y + f.view[r][2] * w.z + f.view[r][3];
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = hw.projection[r][0] * v[0] + hw.projection[r][1] * v[1] + hw.projection[r][2] * v[2] +
                      hw.projection[r][3];
        if (!(clip[3] > 1e-3f)) return false;
        const float sx = hw.viewport[0] + 0.5f * (clip[0] / clip[3] + 1.0f) * hw.viewport[2];
        const float sy = hw.viewport[1] + 0.5f * (1.0f - clip[1] / clip[3]) * hw.viewport[3];
        if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
        x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        return true;
    }
};

// The eight corners of the pyramid's part between heights lo and hi (below the apex).
void PyramidSlab(float lo, float hi, KedoVector3 out[8]) {
    const Footprint& f = sFootprint;
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = f.apex + f.edges[k] * ((lo - f.apex.y) / f.edges[k].y);
        out[2 * k + 1] = f.apex + f.edges[k] * ((hi - f.apex.y) / f.edges[k].y);
    }
}

} // namespace

// The scissor one patch of the pass draws with: the screen box where the map can darken it, with
// two pixels to spare, inside the scissor before the pass. The part of the pyramid between the
// patch's heights bounds the ground it reaches; the patch's cells under that part, with their
// own heights when the patch is drawn at full detail, bound it again. False when the patch has
// nothing under the pyramid; the scissor before the pass when the box cannot be told (the apex
// within the patch's heights, or a point behind the camera).
bool gcTerrainObj::ShadowScissor(const _QTreeNode* node, uint32_t out[4]) const {
    const Footprint& f = sFootprint;
    std::copy(f.scissor, f.scissor + 4, out);
    // The node's middle height is rounded to a whole height step: a step more either side.
    const float hg = mHeightMap.heightGranularity;
    const float lo = node->centre.y - node->half.y - std::fabs(hg);
    const float hi = node->centre.y + node->half.y + std::fabs(hg);
    if (!f.known || !(f.apex.y > hi)) return true;

    // The cells under the pyramid's part, in the patch's vertex grid (as its buffer places them).
    KedoVector3 corners[8];
    PyramidSlab(lo, hi, corners);
    float ax0 = corners[0].x, ax1 = ax0, az0 = corners[0].z, az1 = az0;
    for (const KedoVector3& c : corners) {
        ax0 = std::min(ax0, c.x), ax1 = std::max(ax1, c.x), az0 = std::min(az0, c.z),
        az1 = std::max(az1, c.z);
    }
    const int m = int(mHeightMap.metersPerGrid);
    if (m <= 0 || !std::isfinite(ax0) || !std::isfinite(ax1) || !std::isfinite(az0) || !std::isfinite(az1))
        return true;
    const float baseX = float(int(node->centre.x - node->half.x));
    const float baseZ = float(int(node->centre.z - node->half.z));
    const float last = float(kPatchSide - 1);
    const float c0 = std::floor((ax0 - baseX) / float(m)), c1 = std::ceil((ax1 - baseX) / float(m));
    const float r0 = std::floor((az0 - baseZ) / float(m)), r1 = std::ceil((az1 - baseZ) / float(m));
    if (c1 < 0.0f || r1 < 0.0f || c0 > last || r0 > last) return false;
    const int col0 = int(std::max(c0, 0.0f)), col1 = int(std::min(c1, last));
    const int row0 = int(std::max(r0, 0.0f)), row1 = int(std::min(r1, last));

    // A full-detail patch's triangles over those cells lie between their own corner heights.
    float lo2 = lo, hi2 = hi;
    if (!(node->indices && node->indexCount >= 3) && !mHeightRows.empty()) {
        int hmin = 32767, hmax = -32768;
        for (int row = row0; row <= row1; ++row) {
            const int16_t* heights = mHeightRows[std::size_t(node->z0 + row)] + node->x0;
            for (int col = col0; col <= col1; ++col)
                hmin = std::min<int>(hmin, heights[col]), hmax = std::max<int>(hmax, heights[col]);
        }
        lo2 = std::min(float(hmin) * hg, float(hmax) * hg);
        hi2 = std::max(float(hmin) * hg, float(hmax) * hg);
    }

    ScreenBox pyramid, cells;
    PyramidSlab(lo2, hi2, corners);
    for (const KedoVector3& c : corners)
        if (!pyramid.Add(c)) return true;
    const float x0 = baseX + float(col0 * m), x1 = baseX + float(col1 * m);
    const float z0 = baseZ + float(row0 * m), z1 = baseZ + float(row1 * m);
    bool cellsKnown = true;
    for (int k = 0; k < 8 && cellsKnown; ++k)
        cellsKnown = cells.Add(KedoVector3((k & 1) ? x1 : x0, (k & 2) ? hi2 : lo2, (k & 4) ? z1 : z0));
    float l = pyramid.x0, t = pyramid.y0, r = pyramid.x1, b = pyramid.y1;
    if (cellsKnown)
        l = std::max(l, cells.x0), t = std::max(t, cells.y0), r = std::min(r, cells.x1),
        b = std::min(b, cells.y1);
    l = std::max(std::floor(l) - 2.0f, float(f.scissor[0]));
    t = std::max(std::floor(t) - 2.0f, float(f.scissor[1]));
    r = std::min(std::ceil(r) + 2.0f, float(f.scissor[0]) + float(f.scissor[2]));
    b = std::min(std::ceil(b) + 2.0f, float(f.scissor[1]) + float(f.scissor[3]));
    if (!(l < r) || !(t < b)) return false;
    out[0] = uint32_t(l), out[1] = uint32_t(t), out[2] = uint32_t(r - l), out[3] = uint32_t(b - t);
    return true;
}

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

    Footprint& f = sFootprint;
    f.known = false;
    if (shadow) MakeFootprint(shadow->GetMapMatrix());
    std::memcpy(f.view, view, sizeof(f.view));
    f.hardware = &gx::GetState();
    std::copy(f.hardware->scissor, f.hardware->scissor + 4, f.scissor);
    if (f.hardware->projectionType != gx::PERSPECTIVE) f.known = false;

    s_camera = camera;
    s_copy = -1;
    VBuffer_Init();
    SetPatchVertexFormat();
    Shadow_RRender(mRoot);
    gx::SetScissor(f.scissor[0], f.scissor[1], f.scissor[2], f.scissor[3]);
    RestoreCulling();
}

void gcTerrainObj::Shadow_RRender(_QTreeNode* node) const {
    if (!node) return;
    if (node->IsLeaf()) {
        if (FullyClipped(node) || node->layerCount == 0) return;
        NotifyPatch(node, false);
        if (!KedoVideo::Drawing()) return;
        uint32_t scissor[4];
        if (!ShadowScissor(node, scissor)) return;
        gx::SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        VBuffer_GetBuffer(node);
        DrawPatch(node);
        return;
    }
    uint32_t order[4];
    const int count = QuadrantOrder(node->reference, order);
    for (int i = 0; i < count; ++i) Shadow_RRender(ChildOfBit(node, order[i]));
}
