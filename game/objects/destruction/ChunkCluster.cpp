/*
 * Runs one burst of debris as a single scene object. AddChunk fills the list of owned pieces,
 * Update ages and moves them, and Render draws them. The two passes talk through mDrawn and
 * mVisibilityTimer: Render sets both, and Update consumes the mark and counts the timer down, so
 * an unseen burst costs almost nothing and in the end removes itself. The bounding size is worked
 * out again only when something may have changed it.
 */
#include "game/objects/destruction/ChunkCluster.h"

#include <cmath>
#include <cstring>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "game/objects/destruction/ChunkClusterObject.h"
#include "game/objects/destruction/ChunkModel.h"

KEDO_TYPE_DEFINE(ChunkCluster);

ChunkCluster::ChunkCluster() : KedoObject("ChunkCluster") {}

ChunkCluster::~ChunkCluster() {
    // The list holds plain pointers, so each piece is deleted here before its node goes.
    while (auto* node = mPieces.GetFirst()) {
        delete node->GetValue();
        mPieces.Remove(node);
    }
}

KedoVisList<ChunkClusterObject*>::KedoListNode* ChunkCluster::AddChunk(const KedoQuaternion& orientation,
                                                                       const KedoVector3& position,
                                                                       const KedoVector3& velocity,
                                                                       ChunkModel* model, float scale) {
    if (mPieces.GetCount() == 0) {
        SetRotation(orientation);
        SetPosition(position);
    }
    auto* piece = new ChunkClusterObject(orientation, position, velocity, model, scale);
    // The new piece may lie outside the size worked out earlier, so the next moving update has to
    // measure again.
    mSizeKnown = false;
    return mPieces.Append(piece);
}

bool ChunkCluster::Update(float dt) {
    mVisibilityTimer -= dt;
    if (mVisibilityTimer < 0.0f) {
        Kill();
        return false;
    }
    // Unseen pieces neither move nor age; the time is saved instead. After three unseen updates of
    // 0.1 s and a draw, the next update of 0.1 s moves them by 0.4 s in one step.
    if (!mDrawn) {
        mPendingTime += dt;
        return true;
    }
    const float t = dt + mPendingTime;
    mPendingTime = 0.0f;
    const KedoVector3 centre = GetPosition();
    // The size is worked out from the pieces' places: when every piece lay still and none went,
    // it is the one worked out last time.
    bool moved = !mSizeKnown || std::memcmp(&centre, &mSizeCentre, sizeof(KedoVector3)) != 0;
    for (auto* node = mPieces.GetFirst(); node;) {
        // Taken before the update, because the node may be removed below.
        auto* next = node->GetNext();
        ChunkClusterObject* piece = node->GetValue();
        // Asked before the piece's update, so the step in which a piece comes to rest still counts
        // as movement and its final place is measured.
        moved = moved || !piece->resting;
        if (!piece->Update(t)) {
            delete piece;
            mPieces.Remove(node);
            moved = true;
        }
        node = next;
    }
    if (mPieces.GetCount() == 0) {
        Kill();
        return false;
    }
    if (moved) {
        float radius = 0.0f;
        for (auto* node = mPieces.GetFirst(); node; node = node->GetNext()) {
            const ChunkClusterObject* piece = node->GetValue();
            const KedoVector3 d = piece->position - centre;
            const KedoObject* mesh = piece->model ? piece->model->GetModel() : nullptr;
            const float extent = mesh ? mesh->GetDimensions().z : 0.0f;
            radius = std::fmax(radius, std::sqrt(DotProduct(d, d)) + extent);
        }
        SetDimensions(KedoVector4(radius, radius, radius, radius));
        // These two lines must follow SetDimensions, which clears mSizeKnown.
        mSizeCentre = centre;
        mSizeKnown = true;
    }
    // Clears the mark, so the pieces wait until Render runs again.
    mDrawn = 0;
    return true;
}

void ChunkCluster::Render(KedoCamera* camera, const KedoMatrix&, unsigned int) const {
    // Drawing restarts the full timer, which also undoes earlier calls of ReduceVisibilityTimer.
    // Both fields are mutable because Render is const.
    mVisibilityTimer = kVisibleTime;
    mDrawn = 1;
    const bool drawing = KedoVideo::Drawing();
    for (auto* node = mPieces.GetFirst(); node; node = node->GetNext()) {
        const ChunkClusterObject* piece = node->GetValue();
        if (piece->life <= 0.0f) continue;
        const KedoObject* mesh = piece->model ? piece->model->GetModel() : nullptr;
        if (!mesh) continue;
        // Without drawing, a model that only draws does nothing when walked: all that is left of
        // the piece is the render alpha it leaves at 1.
        if (!drawing && mesh->SubtreeOnlyDraws()) {
            KedoCamera::mRenderColor.a = 1.0f;
            continue;
        }
        // Starts at full alpha without a jump: a life of 2 s gives 1, and a life of 1 s gives 0.5.
        if (piece->life < kFadeTime) KedoCamera::mRenderColor.a = 0.5f * piece->life;
        KedoMatrix m(piece->orientation, piece->position);
        // Only the 3 by 3 part is scaled, so the piece grows about its own position and is not
        // shifted.
        for (int r = 0; r < 3; ++r) {
            m.Row(r).x *= piece->scale;
            m.Row(r).y *= piece->scale;
            m.Row(r).z *= piece->scale;
        }
        mesh->RenderAll(camera, m, 1);
        // The render colour is shared, so the alpha is put back or the fade would carry over to
        // whatever is drawn next.
        KedoCamera::mRenderColor.a = 1.0f;
    }
}
