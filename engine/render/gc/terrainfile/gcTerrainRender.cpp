// Drawing the console terrain: nine copies (the terrain and its mirror images across its edges, so
// that the ground reaches the horizon), each walking the quad tree front to back and drawing every
// visible 16 x 16 patch as a near patch (a pass per texture layer, with a detail texture fading with
// distance and an optional specular glint) or a far patch (all layers in one pass). Patch vertices
// are 16-bit positions only, kept in a least-recently-used cache; every patch shares one strip
// display list; texture coordinates come from the positions and the lighting from the maps.
#include "engine/render/gc/terrainfile/gcTerrainRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcTextureOverlay.h"
#include "engine/render/gc/gcVTM.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/gx/GX.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace terrainrender {

namespace {

alignas(32) int16_t tvp[kVertexBuffers][kPatchVertices * 3];
alignas(32) uint8_t m_displaylist[8192];
bool sBuffersMade = false;
PatchObserver sObserver = nullptr;
void* sObserverUser = nullptr;

} // namespace

TerrainVertexBuffer tvb[kVertexBuffers];
TerrainVertexBuffer* tvbhead = nullptr;
TerrainVertexBuffer* tvbtail = nullptr;
uint32_t m_dlistsize = 0;

KedoCamera* s_camera = nullptr;
KedoVector3 vpos;
KedoVector3 minvv;
KedoVector3 maxvv;
ViewPlane_t vfrustrum[6];
mtx::Mtx flip_mirror = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
mtx::Mtx screenTexMtx = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
uint32_t RENDER_QUADRANT_LL = 1;
uint32_t RENDER_QUADRANT_LG = 2;
uint32_t RENDER_QUADRANT_GL = 4;
uint32_t RENDER_QUADRANT_GG = 8;
int s_currenttevstate = kTevNone;
int lastlayers = kMaxFarLayers;
bool swap_mode[16] = {};
int s_copy = -1;

void SetPatchObserver(PatchObserver observer, void* user) {
    sObserver = observer;
    sObserverUser = user;
}

bool PatchesObserved() {
    return sObserver != nullptr;
}

void NotifyPatch(const _QTreeNode* node, bool nearPatch) {
    if (sObserver) sObserver(sObserverUser, s_copy, node, nearPatch);
}

KedoVector3 Transform(const mtx::Mtx m, const KedoVector3& p) {
    return KedoVector3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                       m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                       m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

void SetViewVolume(const KedoVector3& eye, const KedoVector3& forward, const KedoVector3& right,
                   const KedoVector3& up, float nearDistance, float farDistance, float nearHalfWidth,
                   float nearHalfHeight) {
    const float grow = nearDistance != 0.0f ? farDistance / nearDistance : 1.0f;
    const KedoVector3 nc = eye + forward * nearDistance;
    const KedoVector3 fc = eye + forward * farDistance;
    const float sx[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float sy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    KedoVector3 corners[8];
    for (int i = 0; i < 4; ++i) {
        corners[i] = nc + right * (sx[i] * nearHalfWidth) + up * (sy[i] * nearHalfHeight);
        corners[4 + i] = fc + right * (sx[i] * nearHalfWidth * grow) + up * (sy[i] * nearHalfHeight * grow);
    }
    minvv = KedoVector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    maxvv = KedoVector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    for (const KedoVector3& c : corners) {
        minvv = KedoVector3(std::min(minvv.x, c.x), std::min(minvv.y, c.y), std::min(minvv.z, c.z));
        maxvv = KedoVector3(std::max(maxvv.x, c.x), std::max(maxvv.y, c.y), std::max(maxvv.z, c.z));
    }
    vfrustrum[0] = ViewPlane_t{nc, forward * -1.0f};
    vfrustrum[1] = ViewPlane_t{fc, forward};
    // Each side through two neighbouring near corners and the matching far corner; its normal turned
    // away from the volume's middle.
    const KedoVector3 middle = (nc + fc) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        const KedoVector3& a = corners[i];
        const KedoVector3& b = corners[(i + 1) % 4];
        const KedoVector3& c = corners[4 + i];
        KedoVector3 n = CrossProduct(b - a, c - a);
        if (DotProduct(n, middle - a) > 0.0f) n = n * -1.0f;
        vfrustrum[2 + i] = ViewPlane_t{a, n};
    }
    vpos = eye;
}

_QTreeNode* ChildOfBit(const _QTreeNode* node, uint32_t bit) {
    // Children sit in the slot order of bits 0x1, 0x4, 0x2, 0x8.
    switch (bit) {
    case 0x1:
        return node->children[0];
    case 0x4:
        return node->children[1];
    case 0x2:
        return node->children[2];
    case 0x8:
        return node->children[3];
    default:
        return nullptr;
    }
}

int QuadrantOrder(const KedoVector3& r, uint32_t order[4]) {
    const uint32_t LL = RENDER_QUADRANT_LL, LG = RENDER_QUADRANT_LG;
    const uint32_t GL = RENDER_QUADRANT_GL, GG = RENDER_QUADRANT_GG;
    // The quadrants that can meet the view bounds.
    uint32_t xs = LL | LG | GL | GG;
    if (r.x > maxvv.x)
        xs = LL | LG;
    else if (r.x < minvv.x)
        xs = GL | GG;
    uint32_t zs = LL | LG | GL | GG;
    if (r.z > maxvv.z)
        zs = LL | GL;
    else if (r.z < minvv.z)
        zs = LG | GG;
    const uint32_t visit = xs & zs;
    // Nearest to the eye first. In the mirrored copies the quadrant bits are swapped, so the order
    // follows the quadrants, not fixed bits.
    uint32_t nearest[4];
    if (vpos.x <= r.x && vpos.z <= r.z) {
        const uint32_t o[4] = {LL, LG, GL, GG};
        std::memcpy(nearest, o, sizeof o);
    } else if (vpos.x <= r.x) {
        const uint32_t o[4] = {LG, LL, GG, GL};
        std::memcpy(nearest, o, sizeof o);
    } else if (vpos.z <= r.z) {
        const uint32_t o[4] = {GL, LL, GG, LG};
        std::memcpy(nearest, o, sizeof o);
    } else {
        const uint32_t o[4] = {GG, GL, LG, LL};
        std::memcpy(nearest, o, sizeof o);
    }
    int count = 0;
    for (uint32_t bit : nearest)
        if (visit & bit) order[count++] = bit;
    return count;
}

void RestoreCulling() {
    const uint32_t cull = GetDefaultRenderState(kRenderStateCull);
    if (cull != kNoDefault) SetRenderState(kRenderStateCull, cull);
}

void SetPatchVertexFormat() {
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, 0);
}

void DrawPatch(const _QTreeNode* node) {
    if (node->indices && node->indexCount >= 3) {
        // A level-of-detail leaf: its own triangle list; a trailing partial triangle is left out.
        const uint32_t count = node->indexCount - node->indexCount % 3;
        gx::Begin(gx::TRIANGLES, gx::VTXFMT0, uint16_t(count));
        for (uint32_t i = 0; i < count; ++i) gx::Position1x16(node->indices[i]);
        gx::End();
        KedoCamera::AddPrimitivesDrawn(int(count / 3));
        return;
    }
    gx::CallDisplayList(m_displaylist, m_dlistsize);
    KedoCamera::AddPrimitivesDrawn(kStripPrimitives);
}

// Which buffers were filled for the shared list (tests reset them through VBuffer_Init's record).
bool BuffersMade() {
    return sBuffersMade;
}

void MakeBuffers() {
    for (int b = 0; b < kVertexBuffers; ++b) {
        TerrainVertexBuffer& r = tvb[b];
        r.index = b;
        r.owner = nullptr;
        r.vertices = tvp[b];
        r.prev = b > 0 ? &tvb[b - 1] : nullptr;
        r.next = b + 1 < kVertexBuffers ? &tvb[b + 1] : nullptr;
        for (int v = 0; v < kPatchVertices; ++v) {
            r.vertices[3 * v] = int16_t(v % kPatchSide);
            r.vertices[3 * v + 1] = 0;
            r.vertices[3 * v + 2] = int16_t(v / kPatchSide);
        }
    }
    tvbhead = &tvb[0];
    tvbtail = &tvb[kVertexBuffers - 1];

    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::INDEX16);
    SetPatchVertexFormat();
    gx::BeginDisplayList(m_displaylist, sizeof m_displaylist);
    gx::Begin(gx::TRIANGLESTRIP, gx::VTXFMT0, kStripIndices);
    for (int r = 0; r < kPatchSide - 1; ++r) {
        for (int c = 0; c < kPatchSide; ++c) {
            gx::Position1x16(uint16_t((r + 1) * kPatchSide + c));
            gx::Position1x16(uint16_t(r * kPatchSide + c));
        }
        if (r < kPatchSide - 2) {
            // Two repeated indices join the rows with degenerate triangles.
            gx::Position1x16(uint16_t(r * kPatchSide + kPatchSide - 1));
            gx::Position1x16(uint16_t((r + 2) * kPatchSide));
        }
    }
    gx::End();
    m_dlistsize = gx::EndDisplayList();
    sBuffersMade = true;
}

} // namespace terrainrender

using namespace terrainrender;

namespace {

alignas(32) uint8_t mtx_displaylist[1024];
uint32_t mtx_bytes = 0;

bool sStatesMade = false;
KedoRenderState terrainstate[11];

// Texture-matrix slots of the terrain.
constexpr uint32_t kRampMtx = gx::TEXMTX0;
constexpr uint32_t kModelMtx = gx::TEXMTX1;
constexpr uint32_t kDetailMtx = gx::TEXMTX2;
constexpr uint32_t kDetailMtx14 = gx::TEXMTX3;
constexpr uint32_t kDetailMtx15 = gx::TEXMTX4;
constexpr uint32_t kScreenMtx = gx::TEXMTX5;
constexpr uint32_t kTerrainMapMtx = gx::TEXMTX7;
constexpr uint32_t kOverlayPostMtx = gx::PTTEXMTX0 + 3 * 17;

uint32_t TilePostMtx(int tile) {
    return gx::PTTEXMTX0 + 3 * uint32_t(tile);
}

void FillStates() {
    if (sStatesMade) return;
    static const int32_t pairs[][2] = {{37, 0}, {1, 2}, {8, 0}, {16, 1}, {38, 0}, {10, 5},
                                       {11, 6}, {7, 1}, {3, 1}, {17, 1}, {0, 0}};
    for (int i = 0; i < 11; ++i)
        terrainstate[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    sStatesMade = true;
}

// What this drawing of the terrain loaded into each texture map last (null before it loads one): a
// layer without a surface of its own draws with what its map holds.
KedoSurface* sLoaded[8] = {};

// Loads a surface's colour texture into a texture map (nothing for a null surface).
void LoadMap(KedoSurface* surface, uint32_t map) {
    if (!surface) return;
    if (map < 8) sLoaded[map] = surface;
    gcVTMUse(surface);
    if (gcSurface* s = KedoCast<gcSurface>(surface))
        if (gx::TexObj* obj = s->GetColorTexObj()) gx::LoadTexObj(obj, gx::TexMapID(map));
}

void MakeIdentity(mtx::Mtx m) {
    mtx::Identity(m);
}

gx::TevStageID Stage(int s) {
    return gx::TevStageID(s);
}

// A stage whose alpha is the constant 1.
void AlphaOne(int s, gx::TevRegID out) {
    gx::SetTevKAlphaSel(Stage(s), gx::TEV_KASEL_8_8);
    gx::SetTevAlphaIn(Stage(s), gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
    gx::SetTevAlphaOp(Stage(s), gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, out);
}

void ColourOp(int s, gx::TevRegID out, bool clamp = true, gx::TevScale scale = gx::CS_SCALE_1) {
    gx::SetTevColorOp(Stage(s), gx::TEV_ADD, gx::TB_ZERO, scale, clamp, out);
}

// Far set-up: stage 2k - 1 takes layer k's texture into register 1.
void FarLayerTextureStage(int s) {
    gx::SetTevColorIn(Stage(s), gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    ColourOp(s, gx::TEVREG1);
    AlphaOne(s, gx::TEVPREV);
}

// Far set-up: stage 2k mixes previous and register 1 by the alpha map's channel.
void FarLayerBlendStage(int s) {
    gx::SetTevColorIn(Stage(s), gx::CC_CPREV, gx::CC_C1, gx::CC_TEXA, gx::CC_ZERO);
    ColourOp(s, gx::TEVPREV);
    AlphaOne(s, gx::TEVPREV);
}

// Far set-up: the last stage multiplies by the colour map.
void FarColourMapStage(int s) {
    gx::SetTevOrder(Stage(s), gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    gx::SetTevColorIn(Stage(s), gx::CC_ZERO, gx::CC_CPREV, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(s, gx::TEVPREV, true);
    AlphaOne(s, gx::TEVPREV);
}

// Stage 0: the first texture as it is.
void TextureStage0(bool clamp) {
    gx::SetTevColorIn(gx::TEVSTAGE0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    ColourOp(0, gx::TEVPREV, clamp);
    AlphaOne(0, gx::TEVPREV);
}

void RestoreAfterOverlay() {
    if (s_currenttevstate != kTevNearOverlay && s_currenttevstate != kTevFarOverlay) return;
    _GXSetTexCoordGen2(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_POS, kTerrainMapMtx, false, gx::PTIDENTITY);
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
}

// The overlay's multiplying pass over the patch just drawn.
void OverlayPass(const _QTreeNode* node, int state) {
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_ZERO, gx::BL_SRCCLR, gx::LO_CLEAR);
    gcTextureOverlay::TerrainDriverHook(gx::TEXCOORD0, kModelMtx, kOverlayPostMtx, gx::TEXMAP1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP1, gx::COLOR_NULL);
    TextureStage0(true);
    _GXSetNumTevStages(1);
    _GXSetNumTexGens(1);
    _GXSetNumChans(0);
    DrawPatch(node);
    s_currenttevstate = state;
}

bool OverlayOn() {
    return KedoTextureOverlay::m_Enabled && KedoTextureOverlay::m_Surface;
}

// A near patch's layers two to a pass. The near set-up's five stages leave a layer's colour in PREV
// and its weight in PREV's alpha; stage 5 keeps that first layer premultiplied by its weight in
// register 2, stages 6 to 10 make the second layer's colour and weight as 0 to 4 make the first's (its
// tile and detail from coordinates 4 and 5 and maps 5 and 6), and stage 11 lays the second over the
// first: colour c1·a1 + c0·a0·(1 − a1) and alpha 1 − (1 − a0)(1 − a1). Blended as a premultiplied
// colour (one, inverse source alpha) that is what the two layers' own passes, each blended by its
// weight, leave over what lies behind, but each pixel is shaded once.
void LayerPairStages(uint32_t alphaMap, int channel, bool rampAlpha) {
    gx::SetTevOrder(gx::TEVSTAGE5, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE5, gx::CC_ZERO, gx::CC_CPREV, gx::CC_APREV, gx::CC_ZERO);
    ColourOp(5, gx::TEVREG2);
    gx::SetTevAlphaIn(gx::TEVSTAGE5, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
    gx::SetTevAlphaOp(gx::TEVSTAGE5, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG2);
    // 6 to 9: the colour map, the tile, the detail and the ramp's fade, as stages 0 to 3.
    gx::SetTevOrder(gx::TEVSTAGE6, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE6, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC);
    ColourOp(6, gx::TEVPREV);
    AlphaOne(6, gx::TEVPREV);
    gx::SetTevOrder(gx::TEVSTAGE7, gx::TEXCOORD4, gx::TEXMAP5, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE7, gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO);
    ColourOp(7, gx::TEVREG0);
    AlphaOne(7, gx::TEVREG0);
    gx::SetTevOrder(gx::TEVSTAGE8, gx::TEXCOORD5, gx::TEXMAP6, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE8, gx::CC_ZERO, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(8, gx::TEVREG1, true, gx::CS_SCALE_2);
    AlphaOne(8, gx::TEVREG1);
    gx::SetTevOrder(gx::TEVSTAGE9, gx::TEXCOORD3, gx::TEXMAP4, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE9, gx::CC_C0, gx::CC_C1, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(9, gx::TEVPREV);
    if (rampAlpha) {
        gx::SetTevAlphaIn(gx::TEVSTAGE9, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
        gx::SetTevAlphaOp(gx::TEVSTAGE9, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    } else {
        AlphaOne(9, gx::TEVPREV);
    }
    // 10: the second layer's weight, as stage 4.
    gx::SetTevOrder(gx::TEVSTAGE10, gx::TEXCOORD0, alphaMap, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE10, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
    ColourOp(10, gx::TEVPREV);
    gx::SetTevAlphaIn(gx::TEVSTAGE10, gx::CA_ZERO, gx::CA_APREV, gx::CA_TEXA, gx::CA_ZERO);
    gx::SetTevAlphaOp(gx::TEVSTAGE10, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    // 11: the second over the first.
    gx::SetTevOrder(gx::TEVSTAGE11, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE11, gx::CC_C2, gx::CC_CPREV, gx::CC_APREV, gx::CC_ZERO);
    ColourOp(11, gx::TEVPREV);
    gx::SetTevKAlphaSel(gx::TEVSTAGE11, gx::TEV_KASEL_8_8);
    gx::SetTevAlphaIn(gx::TEVSTAGE11, gx::CA_A2, gx::CA_KONST, gx::CA_APREV, gx::CA_ZERO);
    gx::SetTevAlphaOp(gx::TEVSTAGE11, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    // Textures as they are, but for the ramp's red spread over its channels and the weight's channel.
    for (int st : {5, 6, 7, 8, 11}) gx::SetTevSwapMode(Stage(st), gx::TEV_SWAP0, gx::TEV_SWAP0);
    gx::SetTevSwapMode(gx::TEVSTAGE9, gx::TEV_SWAP0, gx::TEV_SWAP1);
    gx::SetTevSwapMode(gx::TEVSTAGE10, gx::TEV_SWAP0, gx::TevSwapSel(channel));
    swap_mode[9] = swap_mode[10] = true;
}

} // namespace

// ---- Vertex cache -------------------------------------------------------------------------------

void gcTerrainObj::VBuffer_Init() {
    if (!BuffersMade()) MakeBuffers();
}

void gcTerrainObj::VBuffer_GetBuffer(_QTreeNode* node) const {
    TerrainVertexBuffer* record = nullptr;
    if (node->vertexBuffer >= 0 && node->vertexBuffer < kVertexBuffers &&
        tvb[node->vertexBuffer].owner == node) {
        record = &tvb[node->vertexBuffer];
    } else {
        record = tvbhead;
        if (record->owner && record->owner != node) record->owner->vertexBuffer = -1;
        record->owner = node;
        node->vertexBuffer = record->index;
        const int m = int(mHeightMap.metersPerGrid);
        const int baseX = int(node->centre.x - node->half.x);
        const int baseZ = int(node->centre.z - node->half.z);
        int16_t* v = record->vertices;
        for (int row = 0; row < kPatchSide; ++row) {
            const int16_t* heights = mHeightRows[std::size_t(node->z0 + row)] + node->x0;
            for (int col = 0; col < kPatchSide; ++col) {
                *v++ = int16_t(baseX + col * m);
                *v++ = heights[col];
                *v++ = int16_t(baseZ + row * m);
            }
        }
        host::os::DCFlushRange(record->vertices, kPatchVertices * 3 * sizeof(int16_t));
        gx::InvalidateVtxCache();
    }
    // To the most recently used end.
    if (record != tvbtail) {
        if (record->prev) record->prev->next = record->next;
        if (record->next) record->next->prev = record->prev;
        if (tvbhead == record) tvbhead = record->next;
        record->prev = tvbtail;
        record->next = nullptr;
        tvbtail->next = record;
        tvbtail = record;
    }
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::INDEX16);
    SetPatchVertexFormat();
    gx::SetArray(gx::VA_POS, record->vertices, 6);
}

// ---- Texture-environment set-ups -----------------------------------------------------------------

void gcTerrainObj::TEVMAN_Init() {
    const float hg = mHeightMap.heightGranularity;
    gx::BeginDisplayList(mtx_displaylist, sizeof mtx_displaylist);
    for (int t = 0; t < kTiles; ++t) {
        const float s = mHeightMap.tileScales[t];
        mtx::Mtx m = {{s, 0, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}};
        if (t == 14) {
            const mtx::Mtx w = {{s, 0, 0, 0}, {0, s * hg, 0, 0}, {0, 0, 0, 1}};
            std::memcpy(m, w, sizeof m);
        } else if (t == 15) {
            const mtx::Mtx w = {{0, 0, s, 0}, {0, s * hg, 0, 0}, {0, 0, 0, 1}};
            std::memcpy(m, w, sizeof m);
        }
        gx::LoadTexMtxImm(m, TilePostMtx(t), gx::MTX3x4);
    }
    const float d = 1.0f / 16.0f;
    const mtx::Mtx detail = {{d, 0, 0, 0}, {0, 0, d, 0}, {0, 0, 0, 1}};
    const mtx::Mtx detail14 = {{d, 0, 0, 0}, {0, hg * d, 0, 0}, {0, 0, 0, 1}};
    const mtx::Mtx detail15 = {{0, 0, d, 0}, {0, hg * d, 0, 0}, {0, 0, 0, 1}};
    gx::LoadTexMtxImm(detail, kDetailMtx, gx::MTX2x4);
    gx::LoadTexMtxImm(detail14, kDetailMtx14, gx::MTX2x4);
    gx::LoadTexMtxImm(detail15, kDetailMtx15, gx::MTX2x4);
    mtx_bytes = gx::EndDisplayList();
}

void gcTerrainObj::TEVMAN_NearPatchSetup(int) {
    if (s_currenttevstate == kTevNear) return;
    if (s_currenttevstate == kTevNearOverlay) {
        gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
        return;
    }
    // 0: the colour map.
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    TextureStage0(true);
    // 1: the tile texture times the colour map, into register 0.
    gx::SetTevOrder(gx::TEVSTAGE1, gx::TEXCOORD2, gx::TEXMAP3, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE1, gx::CC_ZERO, gx::CC_TEXC, gx::CC_CPREV, gx::CC_ZERO);
    ColourOp(1, gx::TEVREG0);
    gx::SetTevKAlphaSel(gx::TEVSTAGE1, gx::TEV_KASEL_8_8);
    gx::SetTevAlphaIn(gx::TEVSTAGE1, gx::CA_ZERO, gx::CA_TEXA, gx::CA_APREV, gx::CA_KONST);
    gx::SetTevAlphaOp(gx::TEVSTAGE1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
    // 2: with the detail texture (doubled, so mid-grey detail keeps the colour), into register 1.
    gx::SetTevOrder(gx::TEVSTAGE2, gx::TEXCOORD1, gx::TEXMAP7, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE2, gx::CC_ZERO, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(2, gx::TEVREG1, true, gx::CS_SCALE_2);
    AlphaOne(2, gx::TEVREG1);
    // 3: detail faded out with distance through the grey ramp.
    gx::SetTevOrder(gx::TEVSTAGE3, gx::TEXCOORD3, gx::TEXMAP4, gx::COLOR_NULL);
    gx::SetTevSwapMode(gx::TEVSTAGE3, gx::TEV_SWAP0, gx::TEV_SWAP1);
    swap_mode[3] = true;
    gx::SetTevColorIn(gx::TEVSTAGE3, gx::CC_C0, gx::CC_C1, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(3, gx::TEVPREV);
    AlphaOne(3, gx::TEVPREV);
    // 4: the layer's weight from its alpha map's channel.
    gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, gx::TEXMAP1, gx::COLOR_NULL);
    gx::SetTevColorIn(gx::TEVSTAGE4, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
    ColourOp(4, gx::TEVPREV);
    gx::SetTevAlphaIn(gx::TEVSTAGE4, gx::CA_ZERO, gx::CA_APREV, gx::CA_TEXA, gx::CA_ZERO);
    gx::SetTevAlphaOp(gx::TEVSTAGE4, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

void gcTerrainObj::TEVMAN_FarPatchSetupNoOverlay(int layers) {
    layers = std::clamp(layers, 1, kMaxFarLayers);
    if (s_currenttevstate != kTevFar && s_currenttevstate != kTevFarOverlay) {
        gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD2, gx::TEXMAP3, gx::COLOR_NULL);
        TextureStage0(false);
        for (int k = 1; k < kMaxFarLayers; ++k) {
            FarLayerTextureStage(2 * k - 1);
            FarLayerBlendStage(2 * k);
        }
        FarColourMapStage(2 * kMaxFarLayers - 1);
        lastlayers = kMaxFarLayers;
    } else if (s_currenttevstate == kTevFarOverlay) {
        gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD2, gx::TEXMAP3, gx::COLOR_NULL);
        TextureStage0(false);
    }
    if (lastlayers != layers) {
        if (lastlayers < kMaxFarLayers) FarLayerTextureStage(2 * lastlayers - 1);
        FarColourMapStage(2 * layers - 1);
        lastlayers = layers;
    }
    _GXSetNumTevStages(uint8_t(2 * layers));
}

void gcTerrainObj::TEVMAN_SetSpecularPass(int stage, int coordinate, int map, float strength) {
    const uint8_t k = uint8_t(std::clamp(255.0f * strength, 0.0f, 255.0f));
    gx::SetTevKColor(gx::KCOLOR0, gx::Color{k, k, k, k});
    const auto c = gx::TexCoordID(coordinate);
    _GXSetTexCoordGen2(c, gx::TG_MTX2x4, gx::TG_POS, kDetailMtx, false, gx::PTIDENTITY);
    _GXSetTexCoordGen2(c + 1, gx::TG_MTX3x4, gx::TG_POS, kScreenMtx, false, gx::PTIDENTITY);
    for (int i = 0; i < 4; ++i) {
        const int s = stage + i;
        gx::SetTevAlphaIn(Stage(s), gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(Stage(s), gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    }
    // The mask scaled by the strength, the glint picture, the distance ramp, then added to the colour.
    gx::SetTevOrder(Stage(stage), c, uint32_t(map), gx::COLOR_NULL);
    gx::SetTevKColorSel(Stage(stage), gx::TEV_KCSEL_K0);
    gx::SetTevColorIn(Stage(stage), gx::CC_ZERO, gx::CC_KONST, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(stage, gx::TEVREG0);
    gx::SetTevOrder(Stage(stage + 1), gx::TexCoordID(c + 1), uint32_t(map + 1), gx::COLOR_NULL);
    gx::SetTevColorIn(Stage(stage + 1), gx::CC_ZERO, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(stage + 1, gx::TEVREG0);
    gx::SetTevOrder(Stage(stage + 2), gx::TEXCOORD3, gx::TEXMAP4, gx::COLOR_NULL);
    gx::SetTevSwapMode(Stage(stage + 2), gx::TEV_SWAP0, gx::TEV_SWAP1);
    swap_mode[stage + 2] = true;
    gx::SetTevColorIn(Stage(stage + 2), gx::CC_ZERO, gx::CC_C0, gx::CC_TEXC, gx::CC_ZERO);
    ColourOp(stage + 2, gx::TEVREG0);
    gx::SetTevOrder(Stage(stage + 3), gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    gx::SetTevColorIn(Stage(stage + 3), gx::CC_ZERO, gx::CC_C0, gx::CC_TEXC, gx::CC_CPREV);
    ColourOp(stage + 3, gx::TEVPREV);
}

// ---- Drawing -------------------------------------------------------------------------------------

void gcTerrainObj::Render(KedoCamera* camera, const KedoMatrix&, unsigned int) const {
    if (!mOk || !camera || !mRoot) return;
    // Past this point the walk sets the device's state and picks patches for it; nothing the game
    // reads comes out of it unless a patch observer listens.
    if (!KedoVideo::Drawing() && !PatchesObserved()) return;
    FillStates();
    s_camera = camera;
    for (KedoSurface*& loaded : sLoaded) loaded = nullptr;
    VBuffer_Init();

    // Swap table 0 as it is; 1 to 3 spread red, green or blue over all four channels.
    gx::SetTevSwapModeTable(gx::TEV_SWAP0, gx::CH_RED, gx::CH_GREEN, gx::CH_BLUE, gx::CH_ALPHA);
    gx::SetTevSwapModeTable(gx::TEV_SWAP1, gx::CH_RED, gx::CH_RED, gx::CH_RED, gx::CH_RED);
    gx::SetTevSwapModeTable(gx::TEV_SWAP2, gx::CH_GREEN, gx::CH_GREEN, gx::CH_GREEN, gx::CH_GREEN);
    gx::SetTevSwapModeTable(gx::TEV_SWAP3, gx::CH_BLUE, gx::CH_BLUE, gx::CH_BLUE, gx::CH_BLUE);
    for (bool& s : swap_mode) s = false;
    s_currenttevstate = kTevNone;
    if (mtx_bytes) gx::CallDisplayList(mtx_displaylist, mtx_bytes);

    // The near plane's size from the lens; the pane's sizes count both ends.
    const KedoRect& pane = camera->GetPane();
    const float paneW = float(pane.right - pane.left + 1);
    const float paneH = float(pane.bottom - pane.top + 1);
    const float f = paneW > 0.0f ? (640.0f * paneH) / (480.0f * paneW) : 1.0f;
    const float nearDistance = camera->GetNearPlane();
    const float farDistance = camera->GetFarPlane();
    const float nearHeight = 2.0f * nearDistance * std::tan(camera->GetFov() * 0.5f);
    const float aspect = f * camera->GetAspect();
    const float nearWidth = aspect > 0.0f ? nearHeight / aspect : nearHeight;
    const KedoMatrix cameraMatrix = camera->GetWorldMatrix();
    camera->SetProjectionMatrix();

    // The specular glint's strength from the first active light and its screen position.
    const KedoVector3 forward(cameraMatrix.front.x, cameraMatrix.front.y, cameraMatrix.front.z);
    mSpecularValue = 0.0f;
    float offsetS = 0.5f;
    const gcLight::ActiveList& lights = gcLight::GetActiveList();
    mtx::Mtx projection;
    mtx::LightFrustum(projection, -nearHeight * 0.5f, nearHeight * 0.5f, nearWidth * 0.5f, -nearWidth * 0.5f,
                      nearDistance > 0.0f ? nearDistance : 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    if (lights.count > 0 && lights.lights[0]) {
        const KedoVector4 d4 =
            lights.lights[0]->GetWorldMatrix().RotateVector(KedoVector4(0.0f, 0.0f, 1.0f, 0.0f));
        const KedoVector3 L(-d4.x, -d4.y, -d4.z);
        const KedoVector3 N(0.0f, 1.0f, 0.0f);
        const KedoVector3 R = N * (2.0f * DotProduct(N, L)) - L;
        const KedoVector3 V = forward * -1.0f;
        mSpecularValue = std::max(0.0f, DotProduct(R, V));
        // The light's direction in view space, far away against it, projected onto the near plane.
        mtx::Mtx view;
        gcBuildViewMatrix(camera, view);
        const mtx::Vec dir{d4.x * -1024.0f, d4.y * -1024.0f, d4.z * -1024.0f};
        mtx::Vec viewDir;
        mtx::MultVecSR(view, &dir, &viewDir);
        const KedoVector3 p = Transform(projection, KedoVector3(viewDir.x, viewDir.y, viewDir.z));
        if (p.z != 0.0f && std::isfinite(p.x / p.z)) offsetS = p.x / p.z;
    }
    std::memcpy(screenTexMtx, projection, sizeof screenTexMtx);
    // The s offset of a perspective texture projection lies in the column that -z multiplies.
    screenTexMtx[0][2] = -offsetS;

    _GXSetNumChans(0);
    _GXSetNumTevStages(1);
    _GXSetChanAmbColor(gx::COLOR0A0, KedoColor(255, 255, 255, 255));
    _GXSetChanCtrl(gx::COLOR0A0, false, gx::SRC_REG, gx::SRC_REG, 0, gx::DF_NONE, gx::AF_NONE);
    _GXSetChanCtrl(gx::COLOR1A1, false, gx::SRC_REG, gx::SRC_REG, 0, gx::DF_NONE, gx::AF_NONE);
    camera->SetRenderStates(terrainstate);

    LoadMap(mColorMap, gx::TEXMAP0);
    _GXSetTexCoordGen2(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_POS, kTerrainMapMtx, false, gx::PTIDENTITY);
    LoadMap(mAlphaMaps[0], gx::TEXMAP1);
    LoadMap(mAlphaMaps[1], gx::TEXMAP2);
    SetPatchVertexFormat();

    CRender(cameraMatrix, nearDistance, farDistance, nearWidth, nearHeight);

    // Clean-up.
    RestoreAfterOverlay();
    for (int s : {2, 3, 4, 6, 8}) gx::SetTevSwapMode(Stage(s), gx::TEV_SWAP0, gx::TEV_SWAP0);
    s_currenttevstate = kTevNone;
    for (int t = 0; t < 4; ++t)
        gx::SetTevSwapModeTable(gx::TevSwapSel(t), gx::CH_RED, gx::CH_GREEN, gx::CH_BLUE, gx::CH_ALPHA);
    for (int s = 0; s < 16; ++s)
        if (swap_mode[s]) gx::SetTevSwapMode(Stage(s), gx::TEV_SWAP0, gx::TEV_SWAP0);
    for (bool& s : swap_mode) s = false;
    // The copies' culling was set on the hardware directly: the default goes back through the state
    // record, so that record and hardware agree for the draws that follow.
    RestoreCulling();
}

void gcTerrainObj::CRender(const KedoMatrix& cameraMatrix, float nearDistance, float farDistance,
                           float nearWidth, float nearHeight) const {
    const KedoVector3 forward(cameraMatrix.front.x, cameraMatrix.front.y, cameraMatrix.front.z);
    const KedoVector3 up(cameraMatrix.up.x, cameraMatrix.up.y, cameraMatrix.up.z);
    const KedoVector3 eye(cameraMatrix.position.x, cameraMatrix.position.y, cameraMatrix.position.z);
    const KedoVector3 right = CrossProduct(forward, up);
    SetViewVolume(eye, forward, right, up, nearDistance, farDistance, nearWidth * 0.5f, nearHeight * 0.5f);

    mtx::Mtx view;
    {
        const mtx::Vec e{eye.x, eye.y, eye.z};
        const mtx::Vec u{up.x, up.y, up.z};
        const mtx::Vec target{eye.x + forward.x, eye.y + forward.y, eye.z + forward.z};
        mtx::LookAt(view, &e, &u, &target);
    }

    // World x, z onto the terrain's maps.
    const float sx = mExtentMin.x != 0.0f ? 1.0f / (-2.0f * mExtentMin.x) : 1.0f;
    const float sz = mExtentMin.z != 0.0f ? 1.0f / (-2.0f * mExtentMin.z) : 1.0f;
    const mtx::Mtx terrainMap = {{sx, 0, 0, 0.5f}, {0, 0, sz, 0.5f}, {0, 0, 0, 1}};
    gx::LoadTexMtxImm(terrainMap, kTerrainMapMtx, gx::MTX2x4);

    const float hg = mHeightMap.heightGranularity;
    const float mirrorX[3][2] = {{-1.0f, 2.0f * mExtentMin.x}, {1.0f, 0.0f}, {-1.0f, 2.0f * mExtentMax.x}};
    const float mirrorZ[3][2] = {{-1.0f, 2.0f * mExtentMin.z}, {1.0f, 0.0f}, {-1.0f, 2.0f * mExtentMax.z}};
    for (int j = 0; j < 3; ++j) {
        if (j == 1) {
            RENDER_QUADRANT_LL = 1, RENDER_QUADRANT_LG = 2, RENDER_QUADRANT_GL = 4, RENDER_QUADRANT_GG = 8;
        } else {
            RENDER_QUADRANT_LL = 2, RENDER_QUADRANT_LG = 1, RENDER_QUADRANT_GL = 8, RENDER_QUADRANT_GG = 4;
        }
        for (int i = 0; i < 3; ++i) {
            std::swap(RENDER_QUADRANT_LL, RENDER_QUADRANT_GL);
            std::swap(RENDER_QUADRANT_LG, RENDER_QUADRANT_GG);
            const int copy = 3 * j + i;
            s_copy = copy;
            const mtx::Mtx flip = {
                {mirrorX[i][0], 0, 0, mirrorX[i][1]}, {0, 1, 0, 0}, {0, 0, mirrorZ[j][0], mirrorZ[j][1]}};
            std::memcpy(flip_mirror, flip, sizeof flip_mirror);
            // Mirroring in one axis turns the triangles' winding round.
            gx::SetCullMode(copy % 2 == 0 ? gx::CULL_FRONT : gx::CULL_BACK);

            mtx::Mtx model;
            std::memcpy(model, flip, sizeof model);
            model[1][1] = hg;
            mtx::Mtx modelView;
            mtx::Concat(view, model, modelView);
            gx::LoadPosMtxImm(modelView, gx::PNMTX0);
            gx::SetCurrentMtx(gx::PNMTX0);
            gx::LoadTexMtxImm(model, kModelMtx, gx::MTX3x4);
            const mtx::Mtx ramp = {{0, 0, 0.01f, 2.0f}, {0, 0, 0, 0}, {0, 0, 0, 1}};
            mtx::Mtx rampView;
            mtx::Concat(ramp, modelView, rampView);
            gx::LoadTexMtxImm(rampView, kRampMtx, gx::MTX2x4);
            mtx::Mtx screen;
            mtx::Concat(screenTexMtx, modelView, screen);
            gx::LoadTexMtxImm(screen, kScreenMtx, gx::MTX3x4);

            RRender(mRoot);
        }
    }
    RENDER_QUADRANT_LL = 1, RENDER_QUADRANT_LG = 2, RENDER_QUADRANT_GL = 4, RENDER_QUADRANT_GG = 8;
    MakeIdentity(flip_mirror);
    s_copy = -1;
}

void gcTerrainObj::RRender(_QTreeNode* node) const {
    if (!node) return;
    const KedoVector3 c = Transform(flip_mirror, node->centre);
    const KedoVector3& h = node->half;
    if (c.x + h.x < minvv.x || c.x - h.x > maxvv.x || c.z + h.z < minvv.z || c.z - h.z > maxvv.z) return;
    if (node->IsLeaf()) {
        if (!FullyClipped(node)) RenderPatch(node);
        return;
    }
    uint32_t order[4];
    const int count = QuadrantOrder(Transform(flip_mirror, node->reference), order);
    for (int i = 0; i < count; ++i) RRender(ChildOfBit(node, order[i]));
}

bool gcTerrainObj::FullyClipped(const _QTreeNode* node) {
    const KedoVector3 c = Transform(flip_mirror, node->centre);
    const KedoVector3& h = node->half;
    for (const ViewPlane_t& plane : vfrustrum) {
        bool allOutside = true;
        for (int k = 0; k < 8 && allOutside; ++k) {
            const KedoVector3 corner(c.x + ((k & 1) ? h.x : -h.x), c.y + ((k & 2) ? h.y : -h.y),
                                     c.z + ((k & 4) ? h.z : -h.z));
            if (DotProduct(corner - plane.point, plane.normal) < 0.0f) allOutside = false;
        }
        if (allOutside) return true;
    }
    return false;
}

bool gcTerrainObj::RenderPatch(_QTreeNode* node) const {
    const KedoVector3 c = Transform(flip_mirror, node->centre);
    const KedoVector3& h = node->half;
    auto outside = [](float eye, float lo, float hi) {
        if (eye < lo) return lo - eye;
        if (eye > hi) return eye - hi;
        return 0.0f;
    };
    const float dx = outside(vpos.x, c.x - h.x, c.x + h.x);
    const float dz = outside(vpos.z, c.z - h.z, c.z + h.z);
    // Height counts only above the box: below it the camera looks at the ground from underneath.
    const float dy = vpos.y > c.y + h.y ? vpos.y - (c.y + h.y) : 0.0f;
    const bool nearPatch = mDetailEnabled && std::sqrt(dx * dx + dy * dy + dz * dz) < kNearPatchDistance;
    NotifyPatch(node, nearPatch);
    // Without drawing, the walk goes on for the patches' observers alone.
    if (!KedoVideo::Drawing()) return nearPatch;
    if (nearPatch)
        RenderNearPatch(node);
    else
        RenderFarPatch(node);
    return nearPatch;
}

void gcTerrainObj::RenderNearPatch(_QTreeNode* node) const {
    const int layers = int(std::min<uint32_t>(node->layerCount, 16));
    if (layers == 0) return;
    VBuffer_GetBuffer(node);
    RestoreAfterOverlay();
    TEVMAN_NearPatchSetup(layers);
    s_currenttevstate = kTevNear;
    _GXSetNumTevStages(5);
    _GXSetNumTexGens(5);
    _GXSetNumChans(0);
    _GXSetTexCoordGen2(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_POS, kTerrainMapMtx, false, gx::PTIDENTITY);
    _GXSetTexCoordGen2(gx::TEXCOORD1, gx::TG_MTX2x4, gx::TG_POS, kDetailMtx, false, gx::PTIDENTITY);
    _GXSetTexCoordGen2(gx::TEXCOORD3, gx::TG_MTX2x4, gx::TG_POS, kRampMtx, false, gx::PTIDENTITY);
    LoadMap(mGreyRamp, gx::TEXMAP4);

    const bool overlay = OverlayOn();
    const int limit = overlay ? 3 : 5;
    // Layers from the limit on fade with distance: the ramp's alpha scales their weight.
    const auto fades = [layers, limit](int k) { return layers > limit && k >= limit; };
    const auto specularOf = [this](int t) {
        return mSpecularEnabled && mSpecularMasks[t] && mSpecularTexture;
    };
    const auto weightMap = [this](int t) { return mAlphaLut[t] == 2 && mAlphaMaps[1] ? 2 : 1; };
    const auto weightChannel = [this](int t) {
        return mAlphaSwap[t] >= 1 && mAlphaSwap[t] <= 3 ? mAlphaSwap[t] : 1;
    };
    // The detail coordinates follow the last tile that took its own from the height.
    uint32_t detail = kDetailMtx;
    const auto detailOf = [&detail](int t) {
        if (t == 15)
            detail = kDetailMtx15;
        else if (t == 14)
            detail = kDetailMtx14;
        return detail;
    };
    for (int k = 0; k < layers; ++k) {
        const int t = node->layers[k] & 15;
        const uint32_t detailMtx = detailOf(t);
        _GXSetTexCoordGen2(gx::TEXCOORD1, gx::TG_MTX2x4, gx::TG_POS, detailMtx, false, gx::PTIDENTITY);
        const bool specular = specularOf(t);
        const int t1 = k + 1 < layers ? node->layers[k + 1] & 15 : -1;
        // The second layer's tile and detail: its own, or those its own pass would find in the maps
        // (the first's, or whatever was loaded before; not paired when that is not known).
        const auto inherited = [](KedoSurface* own, KedoSurface* first, uint32_t map) {
            return own ? own : first ? first : sLoaded[map];
        };
        KedoSurface* tile1 = t1 >= 0 ? inherited(mTileTextures[t1], mTileTextures[t], gx::TEXMAP3) : nullptr;
        KedoSurface* detail1 =
            t1 >= 0 ? inherited(mDetailTextures[t1], mDetailTextures[t], gx::TEXMAP7) : nullptr;
        if (tile1 && detail1 && !specular && !specularOf(t1) && fades(k) == fades(k + 1)) {
            // Two layers in one pass; the second's stages are set up after the first's.
            _GXSetTexCoordGen2(gx::TEXCOORD2, gx::TG_MTX3x4, gx::TG_POS, gx::IDENTITY, false, TilePostMtx(t));
            _GXSetTexCoordGen2(gx::TEXCOORD4, gx::TG_MTX3x4, gx::TG_POS, gx::IDENTITY, false,
                               TilePostMtx(t1));
            _GXSetTexCoordGen2(gx::TEXCOORD5, gx::TG_MTX2x4, gx::TG_POS, detailOf(t1), false, gx::PTIDENTITY);
            LoadMap(mDetailTextures[t], gx::TEXMAP7);
            LoadMap(mTileTextures[t], gx::TEXMAP3);
            LoadMap(detail1, gx::TEXMAP6);
            LoadMap(tile1, gx::TEXMAP5);
            gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, uint32_t(weightMap(t)), gx::COLOR_NULL);
            gx::SetTevSwapMode(gx::TEVSTAGE4, gx::TEV_SWAP0, gx::TevSwapSel(weightChannel(t)));
            swap_mode[4] = true;
            LayerPairStages(uint32_t(weightMap(t1)), weightChannel(t1), fades(k + 1));
            _GXSetNumTevStages(12);
            _GXSetNumTexGens(6);
            gx::SetBlendMode(gx::BM_BLEND, gx::BL_ONE, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
            DrawPatch(node);
            gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
            _GXSetNumTevStages(5);
            _GXSetNumTexGens(5);
            gx::SetTevSwapMode(gx::TEVSTAGE9, gx::TEV_SWAP0, gx::TEV_SWAP0);
            gx::SetTevSwapMode(gx::TEVSTAGE10, gx::TEV_SWAP0, gx::TEV_SWAP0);
            ++k;
            _GXSetTexCoordGen2(gx::TEXCOORD1, gx::TG_MTX2x4, gx::TG_POS, detail, false, gx::PTIDENTITY);
            if (k + 1 == limit && layers > limit)
                gx::SetTevAlphaIn(gx::TEVSTAGE3, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
            continue;
        }
        if (specular) {
            LoadMap(mSpecularMasks[t], gx::TEXMAP5);
            LoadMap(mSpecularTexture, gx::TEXMAP6);
            TEVMAN_SetSpecularPass(5, 4, 5, mSpecularValue);
            _GXSetNumTevStages(9);
            _GXSetNumTexGens(6);
        }
        _GXSetTexCoordGen2(gx::TEXCOORD2, gx::TG_MTX3x4, gx::TG_POS, gx::IDENTITY, false, TilePostMtx(t));
        LoadMap(mDetailTextures[t], gx::TEXMAP7);
        LoadMap(mTileTextures[t], gx::TEXMAP3);
        // A tile without a blend weight (no texture name) reads the first alpha map's red.
        gx::SetTevOrder(gx::TEVSTAGE4, gx::TEXCOORD0, uint32_t(weightMap(t)), gx::COLOR_NULL);
        gx::SetTevSwapMode(gx::TEVSTAGE4, gx::TEV_SWAP0, gx::TevSwapSel(weightChannel(t)));
        swap_mode[4] = true;
        DrawPatch(node);
        if (specular) {
            _GXSetNumTevStages(5);
            _GXSetNumTexGens(5);
        }
        if (k + 1 == limit && layers > limit)
            gx::SetTevAlphaIn(gx::TEVSTAGE3, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA);
    }
    if (layers > limit) gx::SetTevAlphaIn(gx::TEVSTAGE3, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_KONST);
    gx::SetTevSwapMode(gx::TEVSTAGE3, gx::TEV_SWAP0, gx::TEV_SWAP0);
    gx::SetTevSwapMode(gx::TEVSTAGE4, gx::TEV_SWAP0, gx::TEV_SWAP0);
    if (overlay) {
        OverlayPass(node, kTevNearOverlay);
        LoadMap(mAlphaMaps[0], gx::TEXMAP1);
    }
}

void gcTerrainObj::RenderFarPatch(_QTreeNode* node) const {
    const int layers = int(std::min<uint32_t>(node->layerCount, kMaxFarLayers));
    if (layers == 0) return;
    VBuffer_GetBuffer(node);
    RestoreAfterOverlay();
    TEVMAN_FarPatchSetupNoOverlay(layers);
    s_currenttevstate = kTevFar;
    _GXSetNumChans(0);
    LoadMap(mAlphaMaps[0], gx::TEXMAP1);
    LoadMap(mAlphaMaps[1], gx::TEXMAP2);
    _GXSetTexCoordGen2(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_POS, kTerrainMapMtx, false, gx::PTIDENTITY);

    int coordOf[kMaxFarLayers] = {};
    int tileOf[kMaxFarLayers] = {};
    int nextCoord = 3;
    for (int k = 0; k < layers; ++k) {
        const int t = node->layers[k] & 15;
        tileOf[k] = t;
        if (k == 0) {
            coordOf[0] = 2;
            _GXSetTexCoordGen2(gx::TEXCOORD2, gx::TG_MTX3x4, gx::TG_POS, gx::IDENTITY, false, TilePostMtx(t));
            LoadMap(mTileTextures[t], gx::TEXMAP3);
            continue;
        }
        int coord = -1;
        // Tiles of one scale share their coordinates. Tiles 14 and 15 take theirs from the height, so
        // they neither share nor lend theirs.
        if (t < 14)
            for (int e = 0; e < k && coord < 0; ++e)
                if (tileOf[e] < 14 && mHeightMap.tileScales[tileOf[e]] == mHeightMap.tileScales[t])
                    coord = coordOf[e];
        if (coord < 0) {
            coord = nextCoord++;
            _GXSetTexCoordGen2(uint32_t(coord), gx::TG_MTX3x4, gx::TG_POS, gx::IDENTITY, false,
                               TilePostMtx(t));
        }
        coordOf[k] = coord;
        const uint32_t map = uint32_t(std::min(3 + k, 7));
        LoadMap(mTileTextures[t], map);
        gx::SetTevOrder(Stage(2 * k - 1), gx::TexCoordID(coord), map, gx::COLOR_NULL);
        const int alphaMap = mAlphaLut[t] == 2 && mAlphaMaps[1] ? 2 : 1;
        const int channel = mAlphaSwap[t] >= 1 && mAlphaSwap[t] <= 3 ? mAlphaSwap[t] : 1;
        gx::SetTevOrder(Stage(2 * k), gx::TEXCOORD0, uint32_t(alphaMap), gx::COLOR_NULL);
        gx::SetTevSwapMode(Stage(2 * k), gx::TEV_SWAP0, gx::TevSwapSel(channel));
        swap_mode[2 * k] = true;
    }
    _GXSetNumTexGens(uint8_t(nextCoord));
    DrawPatch(node);
    if (OverlayOn()) {
        OverlayPass(node, kTevFarOverlay);
        LoadMap(mAlphaMaps[0], gx::TEXMAP1);
    }
}
