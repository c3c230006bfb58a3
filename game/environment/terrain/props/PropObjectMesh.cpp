/*
 * Keeps the fixed pool of mesh props, places each one on the ground at its first Render within
 * reach, and draws its halo, sprite and mesh by distance from the camera. Placing comes before the
 * camera check because the collision shape is offered only once the prop is set up. Around the
 * mesh distance the sprite fades in before the mesh fades out, so the two overlap during the
 * change.
 */
#include "game/environment/terrain/props/PropObjectMesh.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/environment/particles/FlareFeature.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropModelMesh.h"

#include <cmath>

namespace {

PropObjectMesh gPool[PropObjectMesh::kPoolSize];
short gFree[PropObjectMesh::kPoolSize];
// Negative until the first Take or ClearCache makes the list; FreeCount then reports the whole
// pool.
short gFreeCount = -1;

void MakeFreeList() {
    for (short i = 0; i < PropObjectMesh::kPoolSize; ++i) gFree[i] = i;
    gFreeCount = PropObjectMesh::kPoolSize;
}

} // namespace

PropObjectMesh* PropObjectMesh::Take(PropModelMesh* model, float x, float z, float yaw) {
    if (gFreeCount < 0) MakeFreeList();
    if (gFreeCount == 0) return nullptr;
    const short index = gFree[--gFreeCount];
    PropObjectMesh& prop = gPool[index];
    prop.mPoolIndex = index;
    prop.mModel = model;
    // Clears the turn and scale of the slot's last use; the height and axes stay unset until
    // Setup.
    prop.mMatrix = KedoMatrix();
    prop.mMatrix.position.x = x;
    prop.mMatrix.position.z = z;
    prop.mYaw = yaw;
    prop.mSetUp = 0;
    return &prop;
}

void PropObjectMesh::ClearCache() {
    MakeFreeList();
}

int PropObjectMesh::FreeCount() {
    return gFreeCount < 0 ? kPoolSize : gFreeCount;
}

void PropObjectMesh::Release() {
    if (gFreeCount < 0 || gFreeCount >= kPoolSize) return;
    gFree[gFreeCount++] = mPoolIndex;
}

float PropObjectMesh::GetDist() const {
    return mModel ? mModel->mMaxDist : 0.0f;
}

KedoCollision* PropObjectMesh::GetCollisionObject() const {
    // Held back until Setup has run, since before that the matrix has neither ground height nor
    // turn.
    return mSetUp && mModel ? mModel->mCollision : nullptr;
}

bool PropObjectMesh::MayCollide() const {
    return mModel && mModel->mCollision;
}

void PropObjectMesh::Setup() {
    const float x = mMatrix.position.x, z = mMatrix.position.z;
    float y = 0.0f;
    KedoVector3 n(0.0f, -1.0f, 0.0f);
    PropGenerator::GetYAndNormal(x, z, y, n);
    const float u = mModel ? mModel->mUpright : 0.0f;
    // At 0 the prop leans with the ground, at 1 it stands straight: a normal of (0.6, 0.8, 0) with
    // 0.5 becomes (0.3, 0.9, 0).
    if (u > 0.0f) n = n * (1.0f - u) + KedoVector3(0.0f, 1.0f, 0.0f) * u;
    const float sink = mModel ? mModel->mSinkDepth : 0.0f;
    // A negative sink, as a sprite alone has, raises the prop instead.
    const KedoVector3 position = KedoVector3(x, y, z) - n * sink;
    const KedoVector3 f0(std::sin(mYaw), 0.0f, std::cos(mYaw));
    // On a slope the yaw direction is not square to the normal. Taking right from both and then
    // front from right and up keeps the three axes at right angles.
    const KedoVector3 right = Normalize(CrossProduct(n, f0));
    const KedoVector3 up = Normalize(n);
    const KedoVector3 front = CrossProduct(right, up);
    const float s = mModel ? mModel->mScale : 1.0f;
    // The scale sits in the axes, so the halo height, measured along up in Render, grows with it.
    mMatrix.right = KedoVector4(right * s, 0.0f);
    mMatrix.up = KedoVector4(up * s, 0.0f);
    mMatrix.front = KedoVector4(front * s, 0.0f);
    mMatrix.position = KedoVector4(position, 1.0f);
    mSetUp = 1;
}

// With a mesh distance of 100 and a sprite distance of 500, the sprite starts at 60, is half faded
// in at 80, full from 100 to 300 and half faded out at 400.
bool PropObjectMesh::SpriteAlpha(const PropModelMesh& model, float d, float& alpha) {
    if (!(0.6f * model.mMeshDist < d && d < model.mSpriteDist)) return false;
    alpha = 1.0f;
    if (d < model.mMeshDist) alpha = 1.0f - (model.mMeshDist - d) / (0.4f * model.mMeshDist);
    // Where both fades apply, this one replaces the fade-in rather than multiplying it.
    if (d > 0.6f * model.mSpriteDist)
        alpha = 1.0f - (d - 0.6f * model.mSpriteDist) / (0.4f * model.mSpriteDist);
    return true;
}

// With a mesh distance of 100 the mesh is opaque up to 100, at half alpha at 122.5 and gone past
// 145. A distance of zero or less means no limit and no fade.
bool PropObjectMesh::MeshAlpha(const PropModelMesh& model, float d, float& alpha) {
    if (!(model.mMeshDist <= 0.0f || d <= 1.45f * model.mMeshDist)) return false;
    alpha = 1.0f;
    if (model.mMeshDist > 0.0f && d > model.mMeshDist)
        alpha = 1.0f - (d - model.mMeshDist) / (0.45f * model.mMeshDist);
    return true;
}

void PropObjectMesh::Render(KedoCamera* camera, float depth) {
    if (!mModel || depth >= mModel->mMaxDist) return;
    if (!mSetUp) Setup();
    // Past its placing, which the collision proxies read, a prop only feeds the picture: its halo,
    // sprite and mesh hand the camera work that nothing else reads.
    if (!camera || !KedoVideo::Drawing()) return;
    const KedoMatrix eye = camera->GetWorldMatrix();
    const float dx = mMatrix.position.x - eye.position.x, dz = mMatrix.position.z - eye.position.z;
    // Height is left out: a camera straight above the prop is at distance 0.
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= mModel->mMaxDist) return;
    if (mModel->mHaloSize > 0.0f) {
        const KedoVector3 at = KedoVector3(mMatrix.position) + KedoVector3(mMatrix.up) * mModel->mHaloHeight;
        FlareFeature::Render(camera, at, mModel->mHaloColor, mModel->mHaloSize, 70.0f, mModel->mMaxDist,
                             false);
    }
    float alpha = 1.0f;
    if (mModel->mSprite && SpriteAlpha(*mModel, d, alpha)) {
        KedoMatrix placed = mMatrix;
        if (mModel->mSpritePull != 0.0f) {
            const KedoVector3 pulled =
                KedoVector3(placed.position) - KedoVector3(eye.front) * mModel->mSpritePull;
            // Only the copy moves, along the eye's front axis; the distance and the fade still
            // come from the prop's real place.
            placed.position = KedoVector4(pulled, 1.0f);
        }
        mModel->mSprite->Add(camera, placed, KedoVector3(0.0f, 0.0f, 0.0f), d, alpha);
    }
    if (mModel->mMesh && MeshAlpha(*mModel, d, alpha)) {
        KedoCameraSphere sphere(mModel->mMesh->GetVisTestSphere(nullptr));
        // Leaving here skips the mesh alone, as the halo and sprite have already been handed over.
        if (!sphere.VisibilityTest(camera, mMatrix)) return;
        KedoCamera::mRenderColor.a = alpha;
        mModel->mMesh->RenderAll(camera, mMatrix, 0);
        // The colour is shared by other drawing, so it must be opaque again or the fade would
        // carry over.
        KedoCamera::mRenderColor.a = 1.0f;
    }
}
