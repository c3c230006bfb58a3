// The render camera as the scene library sees it: a scene object that hands out queued render items,
// draws items, takes the world matrix of a draw, and keeps the view matrix and frustum planes that
// visibility tests read. Everything the scene calls is virtual or inline, so the scene library never
// links the renderer; the renderer's camera supplies the queue, the lens and the driver.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoPlane.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/scene/KedoObject.h"

class KedoSurface;
class KedoVideo;
struct KedoRenderState;
struct KedoSurfaceStage;

class KedoCamera : public KedoObject {
public:
    // Frustum planes in camera space; a point is inside a plane when n.p + d >= 0.
    enum Plane { kLeft, kRight, kBottom, kTop, kFar, kNear, kPlaneCount };

    // The colour stamped on every new item, and the terrain colour of the item being drawn. Shared
    // by every camera, as the queue is.
    static inline KedoColorValue mRenderColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline KedoColor mTerrainColor{0, 0, 0, 255};

    // Every camera renders through this device: the one constructed last.
    static inline KedoVideo* mVideo = nullptr;
    static void SetVideo(KedoVideo* video) { mVideo = video; }

    KedoCamera() : KedoObject("camera") {}

    // The next free item of the shared queue, queued under key with the render colour stamped on it;
    // the caller fills the rest.
    virtual KedoRenderItem* GetRenderItem(unsigned int key) = 0;
    // Draws one item at once through its segment (also for immediate items that were never queued).
    virtual void RenderItem(const KedoRenderItem& item, unsigned int key) = 0;
    virtual void SetWorldMatrix(int, const KedoMatrix**) {}
    // A material's states and texture stages; a null surface and stage list clear the stage.
    virtual void SetRenderStates(KedoRenderState*) {}
    virtual void SetTextureStages(int, KedoSurface*, KedoSurfaceStage*, bool) {}
    virtual void SetTextureMatrix(int, const KedoMatrix&) const {}
    // The scene bracket and the queue's two flushes: FlushSolid draws the opaque items queued so
    // far, Flush all that are left; ending a scene flushes it.
    virtual void BeginScene() {}
    virtual void EndScene() { Flush(); }
    virtual void Flush() {}
    virtual void FlushSolid() {}
    // Whether the frame-buffer picture is to be copied after the opaque pass.
    virtual bool NeedScreenCapture() { return false; }

    // World to camera.
    const KedoMatrix& GetViewMatrix() const { return mView; }
    const KedoPlane* GetPlanes() const { return mPlanes; }
    // Clip distance along camera +z.
    float GetFarPlane() const { return mFar; }

protected:
    KedoMatrix mView;
    KedoMatrix mProjection;
    KedoPlane mPlanes[kPlaneCount];
    float mFar = 0.0f;
};
