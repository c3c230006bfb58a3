/*
 * Keeps the fixed pool of grass squares and draws each one as a stack of shells. Take marks a slot
 * for setup, the first Render within reach lays its corners on the ground, and each drawing Render
 * queues an item that leads to DrawShells later. DrawShells relies on the corners, model and view
 * depth stored in the prop, so these must stay as they are until the queue is drawn.
 */
#include "game/environment/terrain/props/PropObjectGrass.h"

#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropModelGrass.h"

#include <cmath>

namespace {

PropObjectGrass gPool[PropObjectGrass::kPoolSize];
short gFree[PropObjectGrass::kPoolSize];
short gFreeCount = -1; // -1: the free list is not made yet

void MakeFreeList() {
    for (short i = 0; i < PropObjectGrass::kPoolSize; ++i) gFree[i] = i;
    gFreeCount = PropObjectGrass::kPoolSize;
}

} // namespace

PropObjectGrass* PropObjectGrass::Take(PropModelGrass* model, float x, float z, float yaw) {
    if (gFreeCount < 0) MakeFreeList();
    if (gFreeCount == 0) return nullptr;
    // The free list is a stack: a new list gives slot 99 first, and later the slot released last
    // is the next one out.
    const short index = gFree[--gFreeCount];
    PropObjectGrass& prop = gPool[index];
    prop.mPoolIndex = index;
    prop.mPos = KedoVector3(x, 0.0f, z);
    prop.mYaw = yaw;
    // The corners still belong to the slot's previous use; this flag makes Render lay them anew
    // before anything is drawn.
    prop.mNeedsSetup = 1;
    prop.mFailed = 0;
    prop.mModel = model;
    return &prop;
}

void PropObjectGrass::ClearCache() {
    // Slots are not reset, so holders must forget the props they took earlier: releasing one after
    // new ones are taken could list its slot twice.
    MakeFreeList();
}

int PropObjectGrass::FreeCount() {
    return gFreeCount < 0 ? kPoolSize : gFreeCount;
}

void PropObjectGrass::Release() {
    // With no list yet, or a full one as after ClearCache, there is nothing to give back, and the
    // index stays inside gFree.
    if (gFreeCount < 0 || gFreeCount >= kPoolSize) return;
    gFree[gFreeCount++] = mPoolIndex;
}

float PropObjectGrass::GetDist() const {
    return mModel ? mModel->mMaxDist : 0.0f;
}

bool PropObjectGrass::ShellLayout(float viewDepth, float maxDist, int& alpha, int& shells) {
    if (!(maxDist > 0.0f)) return false;
    const float t = viewDepth / maxDist;
    if (t > 1.0f) return false;
    const float f = 1.0f - t;
    // Opaque until the last tenth of the range, then fading: at 95 of 100, f is 0.05, the scale
    // 0.5 and the alpha 127.
    const float scale = f < 0.1f ? 10.0f * f : 1.0f;
    alpha = int(255.0f * scale);
    // Gives 6 shells at depth 0, 4 halfway and 2 at the limit.
    shells = int(4.0f * f) + 2;
    return true;
}

int PropObjectGrass::ShellGrey(int i, int n) {
    // The step is a whole number: 6 shells rise by 47 to exactly 255, 5 shells by 58 to 252. A
    // single shell avoids the division by zero.
    return n > 1 ? 20 + i * (235 / (n - 1)) : 20;
}

bool PropObjectGrass::Setup() {
    const float size = mModel ? mModel->mSize : 1.0f;
    const float h = 0.5f * size;
    const float c = std::cos(mYaw), s = std::sin(mYaw);
    const float x = mPos.x, z = mPos.z;
    // The corners run round the square, so k and k + 1 share an edge and 0 and 2 are opposite. The
    // evenness test, the centre height and the triangles in DrawShells all depend on this order.
    mCorners[0] = KedoVector3(x + c * h + s * h, 0.0f, z + s * h - c * h);
    mCorners[1] = KedoVector3(x + c * h - s * h, 0.0f, z + s * h + c * h);
    mCorners[2] = KedoVector3(x - c * h - s * h, 0.0f, z - s * h + c * h);
    mCorners[3] = KedoVector3(x - c * h + s * h, 0.0f, z - s * h - c * h);
    for (int k = 0; k < 4; ++k) {
        mNormals[k] = KedoVector3(0.0f, 1.0f, 0.0f);
        PropGenerator::GetYAndNormal(mCorners[k].x, mCorners[k].z, mCorners[k].y, mNormals[k]);
        // For a unit normal this refuses slopes steeper than about 18 degrees.
        if (mNormals[k].y < 0.95f) return false;
    }
    // An edge may rise by at most half the side: for size 2, a difference above 1 refuses the
    // place.
    for (int k = 0; k < 4; ++k)
        if (std::fabs(mCorners[k].y - mCorners[(k + 1) % 4].y) > h) return false;
    mPos.y = 0.5f * (mCorners[0].y + mCorners[2].y);
    mNeedsSetup = 0;
    return true;
}

void PropObjectGrass::Render(KedoCamera* camera, float depth) {
    // A model whose textures did not both load has no material: nothing of it is drawn.
    if (mFailed || !mModel || !mModel->mMaterial || depth >= mModel->mMaxDist) return;
    if (mNeedsSetup && !Setup()) {
        // The refusal lasts until the slot is taken again, so the ground is not queried on each
        // visit.
        mFailed = 1;
        return;
    }
    // The view depth and the queued item serve the drawing alone.
    if (!camera || !KedoVideo::Drawing()) return;
    // The depth passed in belongs to the whole cluster; this is the square's own, which may lie
    // beyond the reach although the cluster does not.
    mViewDepth = camera->GetViewMatrix().TransformVector(KedoVector4(mPos, 1.0f)).z;
    if (mViewDepth >= mModel->mMaxDist) return;
    KedoMaterial* material = mModel->mMaterial;
    const unsigned int key = material->GetPrio(camera, mPos);
    KedoRenderItem* item = camera->GetRenderItem(key);
    item->segment = &mSegment;
    item->object = nullptr;
    item->shader = nullptr;
    item->matrix = KedoMatrix();
    item->matrix.position = KedoVector4(mPos, 1.0f);
    item->immediate = 0;
    item->terrainColor = KedoCamera::mTerrainColor;
    item->flags = 0;
}

void PropObjectGrass::DrawShells(KedoCamera* camera) {
    int alpha = 0, shells = 0;
    if (!ShellLayout(mViewDepth, mModel->mMaxDist, alpha, shells)) return;
    // The corners are already world positions, so the world matrix must not move them again.
    const KedoMatrix identity;
    const KedoMatrix* placed = &identity;
    camera->SetWorldMatrix(1, &placed);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX2;
    d.material = mModel->mMaterial;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = 4 * shells;
    d.indexCount = 6 * shells;
    camera->Lock(d, true);
    // The grass tiles six times across the square; the alpha mask stretches once over it.
    constexpr float kTiled[4][2] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    constexpr float kStretched[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The stack thins with distance: 6 shells lie 0.1 apart from 0.25 to 0.75 above the ground, 2
    // shells 0.3 apart up to 0.55.
    const float spacing = 0.6f / float(shells);
    for (int i = 0; i < shells; ++i) {
        const uint8_t grey = uint8_t(ShellGrey(i, shells));
        const KedoColor colour(grey, grey, grey, uint8_t(alpha));
        const float lift = float(i) * spacing + 0.25f;
        for (int k = 0; k < 4; ++k) {
            d.vertexRecord.Position(mCorners[k].x, mCorners[k].y + lift, mCorners[k].z);
            d.vertexRecord.Normal(mNormals[k].x, mNormals[k].y, mNormals[k].z);
            d.vertexRecord.Color(colour);
            d.vertexRecord.UV(kTiled[k][0], kTiled[k][1]);
            d.vertexRecord.SecondUV(kStretched[k][0], kStretched[k][1]);
        }
        if (d.indices) {
            // Shells share no vertices, so shell i starts at vertex 4 * i.
            const uint16_t b = uint16_t(4 * i);
            const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                     b, uint16_t(b + 2), uint16_t(b + 3)};
            for (int t = 0; t < 6; ++t) d.indices[6 * i + t] = tri[t];
        }
    }
    camera->Unlock(d);
    const bool lights = KedoTxLight::s_enable;
    // Switched off for this draw alone; the former value is put back for whatever is drawn next.
    KedoTxLight::s_enable = false;
    camera->Render(d);
    KedoTxLight::s_enable = lights;
}
