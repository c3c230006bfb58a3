// The portable camera: lens, frustum and the world-space view volume.
#include "engine/render/KedoCamera.h"

#include <cmath>

#include "host/os/OS.h"

namespace {

// The limits keep the sine and cosine of half the angle above 0; SetFrustrum divides by the sine
// and by scales built from the cosine.
constexpr float kMinFov = 0.0001f;
constexpr float kMaxFov = 3.1384511f; // 0.999 pi
constexpr float kMinZoom = 0.25f;
constexpr float kMaxZoom = 8.0f;

// A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A plane through point with the normal n scaled to unit length; normals point into the volume.
KedoPlane MakePlane(const KedoVector3& n, const KedoVector3& point) {
    // n must not have length 0. Dividing d by the same length makes n.p + d a true distance, 0 at
    // point.
    const float length = std::sqrt(DotProduct(n, n));
    KedoPlane p;
    p.x = n.x / length;
    p.y = n.y / length;
    p.z = n.z / length;
    p.d = -DotProduct(n, point) / length;
    return p;
}

} // namespace

// Centre, half sizes and mRatio must be set before SetZoom, which rebuilds the viewport and
// frustum from them. Virtual calls made here reach this class's versions, not a derived camera's
// overrides.
KedoCamera::KedoCamera(int width, int height, float nearPlane, float farPlane, float fov, float zoom)
    : KedoObject("camera") {
    mRatio = 0.75f * float(width) / float(height);
    mPane = {0, 0, width - 1, height - 1};
    mCentreX = float(width) / 2.0f;
    mCentreY = float(height) / 2.0f;
    mHalfWidth = float(width) / 2.0f - 0.01f;
    mHalfHeight = float(height) / 2.0f - 0.01f;
    GetSortArray();
    SetZoom(fov, nearPlane, farPlane, zoom);
    UpdatePosition(0.0f);
}

// Copies the lens and rebuilds what follows from it. Flags and the shadow-camera list are not
// copied: they start at 0 and empty.
KedoCamera::KedoCamera(const KedoCamera& source)
    : KedoObject(source), mRatio(source.mRatio), mAspect(source.mAspect), mPane(source.mPane),
      mHalfWidth(source.mHalfWidth), mHalfHeight(source.mHalfHeight), mCentreX(source.mCentreX),
      mCentreY(source.mCentreY), mFov(source.mFov), mScaleX(source.mScaleX), mScaleY(source.mScaleY),
      mDepthScale(source.mDepthScale), mDepthOffset(source.mDepthOffset), mNear(source.mNear),
      mFar(source.mFar), mZoom(source.mZoom) {
    SetZoom(mFov, mNear, mFar, mZoom);
    UpdatePosition(0.0f);
}

KedoUnknown* KedoCamera::CreateClone(bool side) {
    return new (side) KedoCamera(*this);
}

void KedoCamera::CloneFixUp(const KedoBaseNode& source) {
    KedoObject::CloneFixUp(source);
    // Must follow the base fix-up, so that the view data match the world matrix the node has by
    // then.
    UpdatePosition(0.0f);
}

void KedoCamera::SetZoom(float fov, float nearPlane, float farPlane, float zoom) {
    mFov = Clamp(std::fabs(fov), kMinFov, kMaxFov);
    mNear = std::fabs(nearPlane);
    mFar = std::fabs(farPlane);
    mZoom = Clamp(std::fabs(zoom), kMinZoom, kMaxZoom);
    // A near plane at 0 has no face (its normal has length 0) and far at near divides the depth terms
    // by 0: such lenses are moved to the nearest one that gives a frustum.
    if (!(mNear >= kMinNear)) {
        host::os::Report("KedoCamera: near plane %g moved to %g\n", double(mNear), double(kMinNear));
        mNear = kMinNear;
    }
    // Negating >= sends a NaN down this branch too, as in the near test. Near is settled first
    // because far is measured from it: near 10 with far 5 gives far 10.001.
    if (!(mFar - mNear >= kMinDepth)) {
        host::os::Report("KedoCamera: far plane %g moved beyond the near plane %g\n", double(mFar),
                         double(mNear));
        mFar = mNear + kMinDepth;
    }
    // The 0.01 taken off the half sizes makes truncation land on the inclusive edges: for width
    // 640, int(320 - 319.99) is 0 and int(320 + 319.99) is 639. Once mHalfHeight is negative, top
    // and bottom arrive exchanged and SetViewport swaps them back.
    SetViewport(int(mCentreX - mHalfWidth), int(mCentreY - mHalfHeight), int(mCentreX + mHalfWidth),
                int(mCentreY + mHalfHeight));
}

void KedoCamera::SetViewport(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    SetBufferPane(KedoRect{left, top, right, bottom});
    mCentreX = float(left + right + 1) / 2.0f;
    mCentreY = float(top + bottom + 1) / 2.0f;
    mHalfWidth = float(right - left + 1) / 2.0f - 0.01f;
    // Negative by convention; SetFrustrum negates the quotient of the half sizes to get a positive
    // shape.
    mHalfHeight = -(float(bottom - top + 1) / 2.0f - 0.01f);
    SetFrustrum();
}

void KedoCamera::SetAspectRatio(float aspect) {
    mAspect = aspect;
    // Aspect 0.75 on a 640 by 480 pane gives 1. SetViewport does not recompute this ratio.
    mRatio = aspect * float(mPane.right - mPane.left + 1) / float(mPane.bottom - mPane.top + 1);
    SetFrustrum();
}

void KedoCamera::SetFrustrum() {
    const float s = std::sin(mFov / 2.0f);
    const float c = std::cos(mFov / 2.0f);
    // A field of view of 90 degrees at zoom 1 gives 1; zoom 2 doubles it. On a 640 by 480 viewport
    // with ratio 1, mScaleX is then 0.75.
    mScaleY = (c / s) * mZoom;
    mScaleX = mScaleY / ((-mHalfWidth / mHalfHeight) / mRatio);
    // After division by z these map near to 0 and far to 1: near 1 and far 101 give 1.01 and
    // -1.01, so z = 101 yields (102.01 - 1.01) / 101 = 1.
    mDepthScale = mFar / (mFar - mNear);
    mDepthOffset = mFar * mNear / (mNear - mFar);

    mProjection(0, 0) = mScaleX;
    mProjection(1, 1) = mScaleY;
    mProjection(2, 2) = mDepthScale;
    mProjection(2, 3) = 1.0f;
    mProjection(3, 2) = mDepthOffset;
    mProjection(3, 3) = 0.0f;

    const float xn = mNear / mScaleX, yn = mNear / mScaleY;
    const float xf = mFar / mScaleX, yf = mFar / mScaleY;
    mCorners[0] = {-xn, -yn, mNear};
    mCorners[1] = {xn, -yn, mNear};
    mCorners[2] = {xn, yn, mNear};
    mCorners[3] = {-xn, yn, mNear};
    mCorners[4] = {-xf, -yf, mFar};
    mCorners[5] = {xf, -yf, mFar};
    mCorners[6] = {xf, yf, mFar};
    mCorners[7] = {-xf, yf, mFar};

    const KedoVector3 eye(0.0f, 0.0f, 0.0f);
    const KedoVector3* k = mCorners;
    // The order of the factors turns each normal inward; exchanging them would flip the plane.
    // Side planes pass through the eye, so their d is 0, which KedoCameraSphere's tests rely on.
    mPlanes[kLeft] = MakePlane(CrossProduct(k[7], k[4]), eye);
    mPlanes[kRight] = MakePlane(CrossProduct(k[5], k[6]), eye);
    mPlanes[kBottom] = MakePlane(CrossProduct(k[4], k[5]), eye);
    mPlanes[kTop] = MakePlane(CrossProduct(k[6], k[7]), eye);
    mPlanes[kFar] = MakePlane(CrossProduct(k[6] - k[4], k[5] - k[4]), k[4]);
    mPlanes[kNear] = MakePlane(CrossProduct(k[1] - k[0], k[2] - k[0]), k[0]);
    // The planes were written directly, not through SetPlane, so the column form must be renewed
    // here or culling would use the old lens.
    mPlaneColumns = MakePlaneColumns(mPlanes);

    SetProjectionMatrix();
}

KedoCamera::PlaneColumns KedoCamera::MakePlaneColumns(const KedoPlane* p) {
    const KedoPlane &l = p[kLeft], &r = p[kRight], &t = p[kTop], &b = p[kBottom];
    // Lanes run left, right, top, bottom, unlike the enum, where bottom precedes top;
    // KedoCameraSphere's result bits depend on this order.
    return {{l.x, r.x, t.y, b.y},
            {l.z, r.z, t.z, b.z},
            {l.d, r.d, t.d, b.d},
            {p[kNear].z, p[kFar].z, p[kNear].d, p[kFar].d}};
}

// Needed after a change of lens as well as of placement, since the world points come from
// mCorners.
void KedoCamera::UpdatePosition(float) {
    const KedoMatrix world = GetWorldMatrix();
    mWorldPoints[0] = KedoVector3(world.position.x, world.position.y, world.position.z);
    world.TransformVectors(&mWorldPoints[1], sizeof(KedoVector3), &mCorners[4], sizeof(KedoVector3), 4, 0);
    mView = world.Inverse();
    // The near corners lie between the eye and the far corners, so these five points bound the
    // whole frustum.
    GetMinMax(mBoxMin, mBoxMax, &mWorldPoints[0].x, sizeof(KedoVector3), 5);
}

bool KedoCamera::PointInFrustrum(KedoVector3& p) {
    const KedoVector4 q = mView.TransformVector(KedoVector4(p.x, p.y, p.z, 1.0f));
    if (q.z < mNear || q.z > mFar) return false;
    // Relies on the enum listing the four side planes first; depth was settled above. A point
    // exactly on a plane counts as inside.
    for (int i = kLeft; i <= kTop; ++i) {
        const KedoPlane& pl = mPlanes[i];
        if (pl.x * q.x + pl.y * q.y + pl.z * q.z + pl.d < 0.0f) return false;
    }
    return true;
}
