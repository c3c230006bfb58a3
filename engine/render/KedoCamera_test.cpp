/*
 * Pins down the camera's lens and frustum arithmetic with values that can be worked out by hand.
 * Each test takes a fresh camera from MakeTestCamera, changes its lens, viewport or position, and
 * reads back the derived projection, planes, corners or world box. SetZoom and SetViewport are
 * tested together because both feed the same screen rectangle and projection. A move is read back
 * only after SetPosition and then UpdatePosition.
 */
#include "engine/render/KedoCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/KedoQuaternion.h"
#include "engine/render/RenderFakes_test.h"
#include "host/os/OS.h"

namespace {

class CameraTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    // The null test covers a test body that ends before it has made its camera.
    void TearDown() override {
        if (camera) camera->Release();
    }
    KedoCamera* camera = nullptr;
};

// Out-of-range lenses are corrected, not refused. A field of view of 0 becomes 0.0001 and 4
// becomes 3.1384511, just below pi; negative values lose their sign, so near -2 and far -50 give 2
// and 50; zoom stays within 0.25 to 8.
TEST_F(CameraTest, ZoomClampsItsLens) {
    struct Case {
        float fov, nearPlane, farPlane, zoom;
        float wantFov, wantNear, wantFar, wantZoom;
    } cases[] = {
        {0.0f, 1.0f, 100.0f, 1.0f, 0.0001f, 1.0f, 100.0f, 1.0f},
        {4.0f, 1.0f, 100.0f, 1.0f, 3.1384511f, 1.0f, 100.0f, 1.0f},
        {-1.0f, -2.0f, -50.0f, -2.0f, 1.0f, 2.0f, 50.0f, 2.0f},
        {1.0f, 1.0f, 100.0f, 0.1f, 1.0f, 1.0f, 100.0f, 0.25f},
        {1.0f, 1.0f, 100.0f, 20.0f, 1.0f, 1.0f, 100.0f, 8.0f},
    };
    camera = MakeTestCamera();
    for (const Case& c : cases) {
        camera->SetZoom(c.fov, c.nearPlane, c.farPlane, c.zoom);
        EXPECT_FLOAT_EQ(camera->GetFov(), c.wantFov);
        EXPECT_FLOAT_EQ(camera->GetNearPlane(), c.wantNear);
        EXPECT_FLOAT_EQ(camera->GetFarPlane(), c.wantFar);
        EXPECT_FLOAT_EQ(camera->GetZoom(), c.wantZoom);
    }
}

// Depth scaling divides by far minus near, so equal planes would give infinities. Near is held at
// kMinNear or above and far is pushed beyond it, while a usable near plane such as 5 stays as
// given.
TEST_F(CameraTest, DegenerateLensesStillGiveAFrustum) {
    camera = MakeTestCamera();
    camera->SetZoom(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_GE(camera->GetNearPlane(), KedoCamera::kMinNear);
    EXPECT_GT(camera->GetFarPlane(), camera->GetNearPlane());
    camera->SetZoom(1.0f, 5.0f, 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(camera->GetNearPlane(), 5.0f);
    EXPECT_GT(camera->GetFarPlane(), 5.0f);
    for (int i = 0; i < KedoCamera::kPlaneCount; ++i) {
        const KedoPlane& p = camera->GetPlanes()[i];
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.d))
            << i;
    }
    EXPECT_TRUE(std::isfinite(camera->GetDepthScale()));
    EXPECT_TRUE(std::isfinite(camera->GetDepthOffset()));
}

TEST_F(CameraTest, ViewportSortsItsCornersAndKeepsThePane) {
    camera = MakeTestCamera();
    EXPECT_EQ(camera->GetPane().left, 0);
    EXPECT_EQ(camera->GetPane().top, 0);
    EXPECT_EQ(camera->GetPane().right, 639);
    EXPECT_EQ(camera->GetPane().bottom, 479);
    // The corners come in reverse order and are inclusive pixels: 0 to 639 is 640 wide, so the
    // centre is 320 and the half width 320 - 0.01. The half height is negative because screen y
    // grows downwards.
    camera->SetViewport(639, 479, 0, 0);
    EXPECT_FLOAT_EQ(camera->GetCentreX(), 320.0f);
    EXPECT_FLOAT_EQ(camera->GetCentreY(), 240.0f);
    EXPECT_FLOAT_EQ(camera->GetHalfWidth(), 319.99f);
    EXPECT_FLOAT_EQ(camera->GetHalfHeight(), -239.99f);
    // The lens again gives back the same pixel rectangle.
    camera->SetZoom(1.0f, 1.0f, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(camera->GetCentreX(), 320.0f);
    EXPECT_FLOAT_EQ(camera->GetHalfWidth(), 319.99f);
    EXPECT_FLOAT_EQ(camera->GetHalfHeight(), -239.99f);
}

// With near 2 and far 200, depth is (z * 200 - 400) / 198 divided by w = z. At z = 2 that gives 0,
// and at z = 200 it gives 200 / 200 = 1. The x scale is the y scale times 480 / 640.
TEST_F(CameraTest, ProjectionFollowsTheLens) {
    camera = MakeTestCamera();
    camera->SetZoom(1.0f, 2.0f, 200.0f, 1.0f);
    const KedoMatrix& m = camera->GetProjection();
    const float scaleY = std::cos(0.5f) / std::sin(0.5f);
    EXPECT_FLOAT_EQ(m(1, 1), scaleY);
    EXPECT_NEAR(m(0, 0), 0.75f * scaleY, 0.001f);
    EXPECT_FLOAT_EQ(m(2, 2), 200.0f / 198.0f);
    EXPECT_FLOAT_EQ(m(3, 2), 400.0f / -198.0f);
    EXPECT_EQ(m(2, 3), 1.0f);
    EXPECT_EQ(m(3, 3), 0.0f);
    // Corner 6 is the far (+x, +y) corner.
    EXPECT_FLOAT_EQ(camera->GetCorners()[6].x, 200.0f / m(0, 0));
    EXPECT_FLOAT_EQ(camera->GetCorners()[6].z, 200.0f);
}

// At 90 degrees the half height equals the depth, so at z = 10 the top edge is y = 10 and the side
// edge is x = 10 * 640 / 480 = 13.3. Points exactly on the near or far plane count as inside.
TEST_F(CameraTest, PlanesPointInwardsAndBoundTheVolume) {
    camera = MakeTestCamera(); // 90 degrees vertically, near 1, far 1000
    struct Case {
        KedoVector3 p;
        bool inside;
    } cases[] = {
        {{0, 0, 10}, true},    {{0, 0, 1}, true},     {{0, 0, 1000}, true},    {{0, 0, 0.5f}, false},
        {{0, 0, 1001}, false}, {{0, 9.9f, 10}, true}, {{0, 10.1f, 10}, false}, {{0, -10.1f, 10}, false},
        {{-14, 0, 10}, false}, {{13, 0, 10}, true},   {{0, 0, -5}, false},
    };
    for (Case& c : cases)
        EXPECT_EQ(camera->PointInFrustrum(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    const KedoPlane& nearPlane = camera->GetPlanes()[KedoCamera::kNear];
    EXPECT_FLOAT_EQ(nearPlane.z, 1.0f);
    EXPECT_FLOAT_EQ(nearPlane.d, -1.0f);
    const KedoPlane& farPlane = camera->GetPlanes()[KedoCamera::kFar];
    EXPECT_FLOAT_EQ(farPlane.z, -1.0f);
    EXPECT_FLOAT_EQ(farPlane.d, 1000.0f);
    // The side planes pass through the eye, which is the origin here, so their distance is 0.
    EXPECT_EQ(camera->GetPlanes()[KedoCamera::kLeft].d, 0.0f);
}

TEST_F(CameraTest, UpdatePositionPlacesTheViewInTheWorld) {
    camera = MakeTestCamera();
    camera->SetPosition(KedoVector3(10.0f, 0.0f, 0.0f));
    camera->UpdatePosition(0.0f);
    EXPECT_FLOAT_EQ(camera->GetWorldPoints()[0].x, 10.0f);
    EXPECT_FLOAT_EQ(camera->GetBoxMax().z, 1000.0f);
    // The box starts at z = 0, not at the near plane's 1, because it takes in the eye as well.
    EXPECT_FLOAT_EQ(camera->GetBoxMin().z, 0.0f);
    // The second point lies 50 to the left of the eye at depth 10, far beyond the half width of
    // 13.3.
    KedoVector3 ahead(10.0f, 0.0f, 50.0f), aside(-40.0f, 0.0f, 10.0f);
    EXPECT_TRUE(camera->PointInFrustrum(ahead));
    EXPECT_FALSE(camera->PointInFrustrum(aside));

    // The clone must answer frustum queries at once, without an UpdatePosition of its own. It has
    // its own reference to release, apart from the fixture's camera.
    KedoCamera* copy = static_cast<KedoCamera*>(camera->CreateClone(false));
    EXPECT_EQ(copy->GetPane().right, 639);
    EXPECT_FLOAT_EQ(copy->GetScaleY(), camera->GetScaleY());
    EXPECT_TRUE(copy->PointInFrustrum(ahead));
    copy->Release();
}

// The ratio comes to 0.5625 * 640 / 480 = 0.75. Half the visible width at depth z is z / scaleX,
// so a smaller x scale means a wider view.
TEST_F(CameraTest, AspectRatioWidensTheView) {
    camera = MakeTestCamera();
    const float before = camera->GetScaleX();
    camera->SetAspectRatio(0.5625f);
    EXPECT_FLOAT_EQ(camera->GetRatio(), 0.5625f * 640.0f / 480.0f);
    EXPECT_LT(camera->GetScaleX(), before);
}

} // namespace
