#include "engine/render/KedoCameraSphere.h"

#include <gtest/gtest.h>

#include "engine/render/RenderFakes_test.h"

namespace {

class CameraSphereTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        camera = MakeTestCamera(); // 90 degrees vertically, near 1, far 1000, looking along +z
    }
    void TearDown() override { camera->Release(); }

    // An axis-aligned box of half size h at p.
    static KedoCameraSphere Box(KedoVector3 p, float h) {
        KedoSphere s;
        s.position = KedoVector4(p.x, p.y, p.z, 1.0f);
        s.size = KedoVector3(h, h, h);
        s.radius = h * 1.7320508f;
        return KedoCameraSphere(s);
    }
    KedoCamera* camera = nullptr;
};

TEST_F(CameraSphereTest, ClassifiesBoxesAgainstTheFrustum) {
    struct Case {
        KedoVector3 p;
        float h;
        int want;
    } cases[] = {
        {{0, 0, 50}, 1, 0},     // inside
        {{0, 0, 1}, 0.5f, 1},   // straddles the near plane
        {{0, 0, 1000}, 2, 1},   // straddles the far plane
        {{0, 0, -20}, 1, -1},   // behind the eye
        {{-200, 0, 50}, 1, -1}, // wholly left
        {{0, 100, 50}, 1, -1},  // wholly above
        {{0, 50, 50}, 2, 1},    // across the top plane
    };
    for (const Case& c : cases) {
        KedoCameraSphere box = Box(c.p, c.h);
        EXPECT_EQ(box.VisibilityTest(camera), c.want) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST_F(CameraSphereTest, RemembersTheRejectingPlane) {
    KedoCameraSphere behind = Box({0, 0, -20}, 1);
    EXPECT_EQ(behind.VisibilityTest(camera), -1);
    EXPECT_EQ(behind.GetLastTest(), &KedoCameraSphere::FrontTest);

    KedoCameraSphere left = Box({-200, 0, 50}, 1);
    EXPECT_EQ(left.VisibilityTest(camera), -1);
    EXPECT_EQ(left.GetLastTest(), &KedoCameraSphere::LeftTest);
    EXPECT_EQ(left.VisibilityTest(camera), -1);
    EXPECT_EQ(left.GetLastTest(), &KedoCameraSphere::LeftTest);

    // Placed by an object matrix: the same box moved into view.
    KedoMatrix object;
    object.position = KedoVector4(200, 0, 0, 1);
    EXPECT_EQ(left.VisibilityTest(camera, object), 0);
}

TEST_F(CameraSphereTest, TouchingAPlaneFromInsideCountsAsInside) {
    // The near plane is z = 1: a box of half size 1 centred at z = 2 touches it (s - r = 0).
    KedoCameraSphere box = Box({0, 0, 2}, 1);
    EXPECT_EQ(box.FrontTest(box * camera->GetViewMatrix(), camera->GetPlanes()), 0);
}

} // namespace
