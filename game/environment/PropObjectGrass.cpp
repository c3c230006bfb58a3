/*
 * Lends grass patches from a fixed pool and fits each to the ground when it is first drawn. Take
 * marks a patch as not set up, Render runs Setup once the patch is near enough, and a failed fit
 * hides it until its slot is taken again. The free list is a stack of slot numbers.
 */
#include "game/environment/PropObjectGrass.h"

#include "engine/render/KedoCamera.h"
#include "game/environment/PropGenerator.h"
#include "game/environment/PropModelGrass.h"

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
    const short index = gFree[--gFreeCount];
    PropObjectGrass& prop = gPool[index];
    prop.mPoolIndex = index;
    prop.mPos = KedoVector3(x, 0.0f, z);
    prop.mYaw = yaw;
    prop.mNeedsSetup = 1;
    prop.mFailed = 0;
    prop.mModel = model;
    return &prop;
}

void PropObjectGrass::ClearCache() {
    // Every slot becomes free at once, so pointers handed out earlier must not be used after this.
    MakeFreeList();
}

int PropObjectGrass::FreeCount() {
    return gFreeCount < 0 ? kPoolSize : gFreeCount;
}

void PropObjectGrass::Release() {
    // A full list takes no more numbers, which keeps the write inside gFree.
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
    // Opacity fades over the last tenth of the range while the shell count falls with distance: at
    // depth 95 of 100 alpha is 127 with 2 shells, at depth 50 it is 255 with 4.
    const float f = 1.0f - t;
    const float scale = f < 0.1f ? 10.0f * f : 1.0f;
    alpha = int(255.0f * scale);
    shells = int(4.0f * f) + 2;
    return true;
}

int PropObjectGrass::ShellGrey(int i, int n) {
    // The step is a whole number: 6 shells run 20, 67 and on to 255, while 4 shells end at 254.
    return n > 1 ? 20 + i * (235 / (n - 1)) : 20;
}

bool PropObjectGrass::Setup() {
    const float size = mModel ? mModel->mSize : 1.0f;
    const float h = 0.5f * size;
    const float c = std::cos(mYaw), s = std::sin(mYaw);
    const float x = mPos.x, z = mPos.z;
    // The corners go round the turned square in order, so array neighbours share an edge, and 0
    // and 2 are opposite.
    mCorners[0] = KedoVector3(x + c * h + s * h, 0.0f, z + s * h - c * h);
    mCorners[1] = KedoVector3(x + c * h - s * h, 0.0f, z + s * h + c * h);
    mCorners[2] = KedoVector3(x - c * h - s * h, 0.0f, z - s * h + c * h);
    mCorners[3] = KedoVector3(x - c * h + s * h, 0.0f, z - s * h - c * h);
    for (int k = 0; k < 4; ++k) {
        mNormals[k] = KedoVector3(0.0f, 1.0f, 0.0f);
        PropGenerator::GetYAndNormal(mCorners[k].x, mCorners[k].z, mCorners[k].y, mNormals[k]);
        // For a unit normal this refuses slopes beyond about 18 degrees.
        if (mNormals[k].y < 0.95f) return false;
    }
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
        mFailed = 1;
        return;
    }
    if (!camera) return;
    // Setup has to come before this, as it gives mPos its height.
    mViewDepth = camera->GetViewMatrix().TransformVector(KedoVector4(mPos, 1.0f)).z;
    if (mViewDepth >= mModel->mMaxDist) return;
    int alpha = 0, shells = 0;
    if (!ShellLayout(mViewDepth, mModel->mMaxDist, alpha, shells)) return;
    // The shells are queued by the renderer's grass pass (not drawn by this build yet).
}
