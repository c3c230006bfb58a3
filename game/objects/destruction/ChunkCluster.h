// One burst of debris: a scene object that owns its pieces and draws them in world coordinates. The
// physics manager updates it once per physics update; it moves its pieces only when it has been
// drawn since the previous update (all the time gathered meanwhile in one step) and kills itself
// when its last piece is gone or when nobody has drawn it for kVisibleTime seconds.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/scene/objects/KedoObject.h"

class ChunkClusterObject;
class ChunkModel;

class ChunkCluster : public KedoObject {
public:
    KEDO_TYPE(ChunkCluster, KedoObject)

    static constexpr float kVisibleTime = 10.0f;
    static constexpr float kFadeTime = 2.0f;

    ChunkCluster();
    ~ChunkCluster() override;
    ChunkCluster(const ChunkCluster&) = delete;
    ChunkCluster& operator=(const ChunkCluster&) = delete;

    // Appends a piece; the first one also places the cluster.
    KedoVisList<ChunkClusterObject*>::KedoListNode* AddChunk(const KedoQuaternion& orientation,
                                                             const KedoVector3& position,
                                                             const KedoVector3& velocity, ChunkModel* model,
                                                             float scale);
    // False once the cluster is finished (it has then killed itself).
    bool Update(float dt);
    // Draws every live piece, fading those in their last seconds; marks the cluster as seen.
    void Render(KedoCamera* camera, const KedoMatrix& matrix, unsigned int flags) const override;
    void SetDimensions(const KedoVector4& d) override {
        mDimensions = d;
        mSizeKnown = false;
    }
    const KedoVector4& GetDimensions() const override { return mDimensions; }

    const KedoVisList<ChunkClusterObject*>& GetPieces() const { return mPieces; }
    float GetVisibilityTimer() const { return mVisibilityTimer; }
    // The physics manager drains the timer faster while too many clusters exist.
    void ReduceVisibilityTimer(float seconds) { mVisibilityTimer -= seconds; }
    float GetPendingTime() const { return mPendingTime; }
    bool WasDrawn() const { return mDrawn != 0; }

private:
    mutable float mVisibilityTimer = kVisibleTime;
    KedoVisList<ChunkClusterObject*> mPieces;
    KedoVector4 mDimensions{50.0f, 50.0f, 50.0f, 50.0f};
    float mPendingTime = 0.0f;
    mutable unsigned char mDrawn = 1;
    // The size was last worked out about this centre, from the pieces there are now where they are
    // now: until a piece moves, goes or comes, or something else sets the size.
    KedoVector3 mSizeCentre{0.0f, 0.0f, 0.0f};
    bool mSizeKnown = false;
};
