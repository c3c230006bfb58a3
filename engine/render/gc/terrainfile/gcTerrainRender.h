// The terrain renderer's program-wide state (one terrain is drawn at a time): the patch vertex
// cache, the shared patch display list, the view volume and the copy being drawn, and the loaded
// texture-environment set-up. The terrain's drawing and shadow pass share it; tests and the terrain
// viewer read it.
#pragma once

#include <cstdint>

#include "engine/core/KedoVector.h"
#include "host/mtx/MTX.h"

struct _QTreeNode;
class KedoCamera;

// A plane of the view volume: a point on it and its outward normal.
struct ViewPlane_t {
    KedoVector3 point;
    KedoVector3 normal;
};

// One buffer of the patch vertex cache, in the least-recently-used chain.
struct TerrainVertexBuffer {
    int index = 0;
    _QTreeNode* owner = nullptr;
    int16_t* vertices = nullptr; // 256 vertices of three signed 16-bit values (x, height, z)
    TerrainVertexBuffer* prev = nullptr;
    TerrainVertexBuffer* next = nullptr;
};

namespace terrainrender {

constexpr int kVertexBuffers = 560;
constexpr int kPatchSide = 16;
constexpr int kPatchVertices = kPatchSide * kPatchSide;
constexpr int kStripIndices = 508;
constexpr int kStripPrimitives = 492;
constexpr float kNearPatchDistance = 200.0f;
constexpr int kMaxFarLayers = 6;
// Set-ups of the texture environment (s_currenttevstate).
enum : int { kTevNone = 0, kTevNear = 1, kTevFar = 2, kTevNearOverlay = 4, kTevFarOverlay = 5 };

extern TerrainVertexBuffer tvb[kVertexBuffers];
extern TerrainVertexBuffer* tvbhead; // least recently used
extern TerrainVertexBuffer* tvbtail; // most recently used
extern uint32_t m_dlistsize;

extern KedoCamera* s_camera;
extern KedoVector3 vpos;
extern KedoVector3 minvv;
extern KedoVector3 maxvv;
extern ViewPlane_t vfrustrum[6];
extern host::mtx::Mtx flip_mirror;
extern host::mtx::Mtx screenTexMtx;
extern uint32_t RENDER_QUADRANT_LL;
extern uint32_t RENDER_QUADRANT_LG;
extern uint32_t RENDER_QUADRANT_GL;
extern uint32_t RENDER_QUADRANT_GG;
extern int s_currenttevstate;
extern int lastlayers;
extern bool swap_mode[16];

// The copy being drawn (0 to 8, 3 z + x; 4 is the terrain itself); -1 in the shadow pass.
extern int s_copy;

// Told about every patch drawn: the copy, the leaf and whether it is drawn near.
using PatchObserver = void (*)(void* user, int copy, const _QTreeNode* node, bool nearPatch);
void SetPatchObserver(PatchObserver observer, void* user);
// Whether anyone is told about patches: a run that draws nothing need not walk the patches otherwise.
bool PatchesObserved();
void NotifyPatch(const _QTreeNode* node, bool nearPatch);

// The view volume from an eye along `forward` with the given side and up directions: the near and
// far rectangles (half sizes at the near distance; the far ones scaled by far / near) give minvv and
// maxvv, the six planes (near, far, then the four sides, normals pointing out) and vpos = eye.
void SetViewVolume(const KedoVector3& eye, const KedoVector3& forward, const KedoVector3& right,
                   const KedoVector3& up, float nearDistance, float farDistance, float nearHalfWidth,
                   float nearHalfHeight);

// The child of an inner node in a quadrant bit (0x1, 0x2, 0x4, 0x8), or null.
_QTreeNode* ChildOfBit(const _QTreeNode* node, uint32_t bit);
// The quadrant bits to visit of an inner node whose reference point (as placed) is r, nearest to
// vpos first; returns how many of the four entries of `order` hold bits.
int QuadrantOrder(const KedoVector3& r, uint32_t order[4]);

// Draws the current patch from the shared display list (or the leaf's own index list) and counts
// its primitives.
void DrawPatch(const _QTreeNode* node);
// The copies' and the shadow pass's culling is set on the hardware directly; this puts the default
// back through the render-state record, so that record and hardware agree for later draws.
void RestoreCulling();
// Position-only indexed 16-bit vertices in vertex format 0.
void SetPatchVertexFormat();

// The shadow pass's light frame: the world axis the side axis is made from (x or y only where the
// light direction is strictly smallest along it, else z), and the spread of a box seen from the eye
// along d: the largest |x / z| and |y / z| of its corners, depths below the near plane (1) counted
// as 1.
KedoVector3 ShadowFrameAxis(const KedoVector3& d);
void ShadowSpread(const KedoVector3& eye, const KedoVector3& s, const KedoVector3& u, const KedoVector3& d,
                  const KedoVector3& boxMin, const KedoVector3& boxMax, float& hx, float& hy);

// p placed by a 3 x 4 matrix.
KedoVector3 Transform(const host::mtx::Mtx m, const KedoVector3& p);

} // namespace terrainrender
