// The portable render camera: a scene object whose world matrix places the view, with its lens
// (field of view, near and far distances, zoom, aspect, viewport), the view and projection matrices,
// the camera-space frustum planes and corners, and the front of the render-item queue that every
// camera shares. The console camera derives from it and overrides the hardware-facing operations,
// which do nothing here.
//
// The scene library calls cameras only through virtual operations and inline members, so it never
// links the renderer; that is why the queue's entry points are virtual here.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoHeap.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoPlane.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/scene/objects/KedoObject.h"

class KedoSurface;
class KedoVideo;
class KedoRenderDescriptor;
struct KedoRenderState;
struct KedoSurfaceStage;

// A rectangle of screen pixels, both ends inclusive.
struct KedoRect {
    int32_t left, top, right, bottom;
};

class KedoCamera : public KedoObject {
public:
    // Frustum planes in camera space, in this order; a point is inside a plane when n.p + d >= 0.
    enum Plane { kLeft, kRight, kBottom, kTop, kFar, kNear, kPlaneCount };
    static constexpr int kMaxShadowCameras = 25;
    // Flag bits: the camera renders into a shadow texture and sets up no hardware lights; set per
    // view from the shadow manager's light; cleared at construction.
    static constexpr uint8_t kFlagShadowTexture = 0x80;
    static constexpr uint8_t kFlagShadowLight = 0x40;
    static constexpr uint8_t kFlagCleared = 0x20;
    // The queue's sort heap holds this many items before it grows.
    static constexpr int kQueueCapacity = 4096;

    using HeapSort = KedoHeap<KedoRenderItem*, unsigned int>;

    // The colour stamped on every new item, and the terrain colour of the item being drawn. Shared
    // by every camera, as the queue is.
    static inline KedoColorValue mRenderColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline KedoColor mTerrainColor{0, 0, 0, 255};
    // The key of the last drawn item whose top byte changed; all ones when a scene begins.
    static inline unsigned int mCurPriority = 0xFFFFFFFFu;

    // Every camera renders through this device: the one constructed last.
    static inline KedoVideo* mVideo = nullptr;
    static void SetVideo(KedoVideo* video) { mVideo = video; }
    static inline int primitivesDrawn = 0;
    // A running count that wraps: readers take differences, and a long run passes 2^31.
    static void AddPrimitivesDrawn(int n) { primitivesDrawn = int(unsigned(primitivesDrawn) + unsigned(n)); }

    KedoCamera(int width, int height, float nearPlane, float farPlane, float fov, float zoom);
    KedoCamera(const KedoCamera& source);
    KedoUnknown* CreateClone(bool side) override;
    void CloneFixUp(const KedoBaseNode& source) override;

    // ---- Lens --------------------------------------------------------------------------------
    // Builds the projection, corners and planes from the lens, then SetProjectionMatrix.
    virtual void SetFrustrum();
    virtual void SetBufferPane(const KedoRect&) {}
    // Key bits that mark opaque items.
    virtual unsigned int GetSolidMask() { return 0x04000000u; }
    virtual void SetCommonRenderStates(unsigned int, const KedoRenderItem&) {}
    // fov, near, far and zoom taken as absolute values; fov clamped to [0.0001, 0.999 pi], zoom to
    // [0.25, 8]; then the viewport is set again from the stored centre and half sizes.
    virtual void SetZoom(float fov, float nearPlane, float farPlane, float zoom);
    virtual void SetViewport(int left, int top, int right, int bottom);
    void SetAspectRatio(float aspect);
    // The view matrix, world eye point, far corners and world box from the node's world matrix.
    // The argument is not used.
    void UpdatePosition(float);

    // ---- The render-item queue (shared by every camera) --------------------------------------
    virtual void FreeAll();
    virtual void BeginScene();
    virtual void EndScene() { Flush(); }
    virtual void DrawFog() {}
    virtual void SetProjectionMatrix() {}
    virtual void SetViewMatrix() {}
    virtual void SetWorldMatrix(int, const KedoMatrix**) {}
    virtual void Lock(KedoRenderDescriptor&, bool) {}
    virtual void Unlock(KedoRenderDescriptor&) {}
    virtual void Render(const KedoRenderDescriptor&) {}
    // A camera is also a scene object, drawn like any other.
    using KedoObject::Render;
    // A material's states and texture stages; a null surface and stage list clear the stage.
    virtual void SetRenderStates(KedoRenderState*) {}
    virtual void SetTextureStages(int, KedoSurface*, KedoSurfaceStage*, bool) {}
    virtual void SetTextureMatrix(int, const KedoMatrix&) const {}
    virtual void* GetDynamicBuffer(const KedoRenderDescriptor&) { return nullptr; }
    virtual void* GetStaticBuffer(const KedoRenderDescriptor&) { return nullptr; }
    virtual void* CreateVertexBuffer(const KedoRenderDescriptor&) { return nullptr; }
    virtual void AddToStaticVertexBuffer(const KedoRenderDescriptor&, unsigned int*, unsigned int*) {}
    // The next free item of the shared queue, queued under key with the render colour stamped on it;
    // the caller fills the rest.
    virtual KedoRenderItem* GetRenderItem(unsigned int key);
    // Draws one item at once through its segment (also for immediate items that were never queued).
    virtual void RenderItem(const KedoRenderItem& item, unsigned int key);
    // Draws every queued item, largest key first, and empties the queue.
    virtual void Flush();
    // Draws the queued items from the top while their keys carry a bit of the solid mask.
    virtual void FlushSolid();
    virtual bool PointInFrustrum(KedoVector3& p);
    // Whether the frame-buffer picture is to be copied after the opaque pass.
    virtual bool NeedScreenCapture() { return false; }

    // The queue's heap and the pool of items (tests and tools read them).
    static HeapSort& GetSortArray();
    static int QueuedCount();

    // ---- State -------------------------------------------------------------------------------
    const KedoMatrix& GetViewMatrix() const { return mView; }
    const KedoMatrix& GetProjection() const { return mProjection; }
    const KedoPlane* GetPlanes() const { return mPlanes; }
    // The planes laid out for testing the four side planes at once: x (y for top and bottom), z
    // and d of left, right, top and bottom, then near z, far z, near d and far d.
    struct PlaneColumns {
        alignas(16) float a[4];
        alignas(16) float c[4];
        alignas(16) float d[4];
        alignas(16) float zd[4];
    };
    const PlaneColumns& GetPlaneColumns() const { return mPlaneColumns; }
    static PlaneColumns MakePlaneColumns(const KedoPlane* planes);
    const KedoVector3* GetCorners() const { return mCorners; }
    // The world eye point, then the four far corners in world space.
    const KedoVector3* GetWorldPoints() const { return mWorldPoints; }
    const KedoVector3& GetBoxMin() const { return mBoxMin; }
    const KedoVector3& GetBoxMax() const { return mBoxMax; }
    const KedoRect& GetPane() const { return mPane; }
    float GetHalfWidth() const { return mHalfWidth; }
    float GetHalfHeight() const { return mHalfHeight; }
    float GetCentreX() const { return mCentreX; }
    float GetCentreY() const { return mCentreY; }
    float GetFov() const { return mFov; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }
    float GetDepthScale() const { return mDepthScale; }
    float GetDepthOffset() const { return mDepthOffset; }
    float GetNearPlane() const { return mNear; }
    float GetFarPlane() const { return mFar; }
    float GetZoom() const { return mZoom; }
    float GetAspect() const { return mAspect; }
    float GetRatio() const { return mRatio; }
    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }

    // Shadow cameras whose maps were made for this view this frame.
    int mShadowCameraCount = 0;
    KedoCamera* mShadowCameras[kMaxShadowCameras] = {};

    // Lenses that cannot give a frustum are kept apart: near at least this, far above near by at
    // least this much.
    static constexpr float kMinNear = 0.001f;
    static constexpr float kMinDepth = 0.001f;

protected:
    // Planes are written through this so that their column form stays in step.
    void SetPlane(int i, const KedoPlane& plane) {
        mPlanes[i] = plane;
        mPlaneColumns = MakePlaneColumns(mPlanes);
    }

    KedoMatrix mView;
    KedoMatrix mProjection;
    KedoPlane mPlanes[kPlaneCount];  // written through SetPlane
    PlaneColumns mPlaneColumns = {}; // mPlanes again, kept with them
    KedoVector3 mWorldPoints[5];
    KedoVector3 mCorners[8];
    KedoVector3 mBoxMin, mBoxMax;
    float mRatio = 0.0f;
    float mAspect = 0.75f;
    uint8_t mFlags = 0;
    KedoRect mPane{0, 0, 0, 0};
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
    float mCentreX = 0.0f;
    float mCentreY = 0.0f;
    float mFov = 0.0f;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
    float mDepthScale = 0.0f;
    float mDepthOffset = 0.0f;
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mZoom = 1.0f;
};

// The colour multiplier of the item being drawn; materials read it.
inline KedoColorValue gMaterialColorMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
