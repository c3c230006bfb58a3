#include "engine/render/KedoCameraSphere.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

// The rule written out plane by plane: the remembered test first, then the six in order, stopping
// at the first that finds the box outside and remembering it.
int PlainVisibility(const KedoCameraSphere& box, const KedoMatrix& cameraSpace, const KedoPlane* planes,
                    KedoCameraSphere::PlaneTest& last) {
    int r = (box.*last)(cameraSpace, planes);
    if (r == -1) return -1;
    for (KedoCameraSphere::PlaneTest test : KedoCameraSphere::PlaneTestArray) {
        r |= (box.*test)(cameraSpace, planes);
        if (r == -1) {
            last = test;
            return -1;
        }
    }
    return r;
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Small integers, halves and both zeros: values whose sums land exactly on 0, where the sign of a
// zero decides, come up often.
struct Dice {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    float Coarse() {
        static const float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f};
        return kValues[Next() % 9];
    }
    float Fine(float range) { return (float(Next()) / float(1 << 24) * 2.0f - 1.0f) * range; }
    float Any(float range) { return Next() % 3 == 0 ? Coarse() : Fine(range); }
    KedoVector4 Row(float range) { return KedoVector4(Any(range), Any(range), Any(range), Any(range)); }
    KedoMatrix Matrix(float rotation, float translation) {
        return KedoMatrix(Row(rotation), Row(rotation), Row(rotation), Row(translation));
    }
};

// Moves each plane so that s + r or s - r of the box at m lands within a rounding error of 0, where
// a sum formed in another order than the single tests' would flip a sign.
void AimAtTheBoundaries(const KedoSphere& box, const KedoMatrix& m, KedoPlane* planes, Dice& dice) {
    const KedoVector3& e = box.size;
    for (int i = 0; i < KedoCamera::kPlaneCount; ++i) {
        KedoPlane& q = planes[i];
        float s0, r;
        if (i == KedoCamera::kNear || i == KedoCamera::kFar) {
            s0 = q.z * m.position.z;
            r = e.x * std::fabs(m.right.z) + e.y * std::fabs(m.up.z) + e.z * std::fabs(m.front.z);
        } else {
            // Left and right use x, top and bottom y, with z.
            const bool xz = i == KedoCamera::kLeft || i == KedoCamera::kRight;
            auto along = [&](const KedoVector4& row) { return xz ? row.x * q.x : row.y * q.y; };
            s0 = (xz ? q.x * m.position.x : q.y * m.position.y) + q.z * m.position.z;
            r = e.x * std::fabs(along(m.right) + m.right.z * q.z) +
                e.y * std::fabs(along(m.up) + m.up.z * q.z) +
                e.z * std::fabs(along(m.front) + m.front.z * q.z);
        }
        q.d = dice.Next() % 2 ? -(s0 + r) : -(s0 - r);
    }
}

TEST_F(CameraSphereTest, AllPlanesAtOnceMatchTheTestsOneByOne) {
    // Any matrices and planes, not only rigid ones and the camera's own: the combined path must form
    // every sum as the single tests do, so the signs agree bit for bit.
    Dice dice{2024};
    for (int i = 0; i < 20000; ++i) {
        KedoSphere s;
        static_cast<KedoMatrix&>(s) = dice.Matrix(1.5f, 300.0f);
        s.size = KedoVector3(dice.Any(5.0f), dice.Any(5.0f), dice.Any(5.0f));
        const KedoCameraSphere box(s);
        const KedoMatrix object = dice.Matrix(2.0f, 100.0f);
        const KedoMatrix view = dice.Matrix(1.5f, 100.0f);
        KedoPlane planes[KedoCamera::kPlaneCount];
        for (KedoPlane& p : planes) {
            p.x = dice.Any(1.0f);
            p.y = dice.Any(1.0f);
            p.z = dice.Any(1.0f);
            p.d = dice.Next() % 2 ? 0.0f : dice.Any(50.0f);
        }
        if (i % 2) AimAtTheBoundaries(box, box * view, planes, dice);
        const KedoCameraSphere::PlaneSigns placed = box.ClassifyPlacedBox(nullptr, view, planes);
        const KedoCameraSphere::PlaneSigns plain = box.ClassifyPlanes(box * view, planes);
        ASSERT_EQ(placed.outside, plain.outside) << i;
        ASSERT_EQ(placed.crossing, plain.crossing) << i;
        const KedoCameraSphere::PlaneSigns placedByObject = box.ClassifyPlacedBox(&object, view, planes);
        const KedoCameraSphere::PlaneSigns plainByObject = box.ClassifyPlanes(box * object * view, planes);
        ASSERT_EQ(placedByObject.outside, plainByObject.outside) << i;
        ASSERT_EQ(placedByObject.crossing, plainByObject.crossing) << i;
    }
}

TEST_F(CameraSphereTest, MatchesThePlaneByPlaneRuleOnRandomBoxes) {
    // Boxes around a moving camera, each tested several times so that the remembered plane carries
    // from one call to the next.
    Dice dice{99};
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) {
        KedoSphere s;
        const float angle = dice.Fine(3.1415927f);
        s.right = KedoVector4(std::cos(angle), 0.0f, std::sin(angle), 0.0f);
        s.front = KedoVector4(-std::sin(angle), 0.0f, std::cos(angle), 0.0f);
        s.position = KedoVector4(dice.Fine(300.0f), dice.Fine(200.0f), dice.Fine(1200.0f), 1.0f);
        s.size = KedoVector3(dice.Fine(20.0f) + 20.0f, dice.Fine(20.0f) + 20.0f, dice.Coarse() + 3.0f);
        KedoCameraSphere box(s);
        KedoCameraSphere::PlaneTest last = &KedoCameraSphere::FrontTest;
        KedoMatrix object;
        for (int step = 0; step < 4; ++step) {
            camera->SetPosition(KedoVector3(dice.Coarse() * 40.0f, dice.Coarse() * 10.0f, dice.Fine(100.0f)));
            camera->UpdatePosition(0.0f);
            const KedoMatrix& view = camera->GetViewMatrix();
            const bool placed = step % 2;
            const int want =
                PlainVisibility(box, placed ? box * object * view : box * view, camera->GetPlanes(), last);
            const int got = placed ? box.VisibilityTest(camera, object) : box.VisibilityTest(camera);
            ASSERT_EQ(got, want) << i << " " << step;
            ASSERT_EQ(box.GetLastTest(), last) << i << " " << step;
            ++counts[want + 1];
            object.position = KedoVector4(dice.Fine(100.0f), dice.Fine(50.0f), dice.Fine(100.0f), 1.0f);
        }
    }
    // The boxes are spread so that every answer comes up often.
    EXPECT_GT(counts[0], 300) << counts[0] << " " << counts[1] << " " << counts[2];
    EXPECT_GT(counts[1], 300) << counts[0] << " " << counts[1] << " " << counts[2];
    EXPECT_GT(counts[2], 300) << counts[0] << " " << counts[1] << " " << counts[2];
}

TEST_F(CameraSphereTest, NegativeZeroCountsAsOutside) {
    // A box with extents of -0.0 at (0, 0, 5), seen through the identity, against a left plane with
    // normal (-1, 0, -0.0): the reach is r = -0.0 * 1 + -0.0 * 0 + -0.0 * 0 = -0.0 and the distance
    // s = -1 * 0 + -0.0 * 5 + d. With d = -0.0, s = -0.0 and s + r = -0.0: outside by its sign
    // alone. With d = +0.0, s = +0.0, s + r = +0.0 and s - r = +0.0: inside.
    KedoSphere s;
    s.position = KedoVector4(0.0f, 0.0f, 5.0f, 1.0f);
    s.size = KedoVector3(-0.0f, -0.0f, -0.0f);
    const KedoCameraSphere box(s);
    struct Case {
        float d;
        unsigned outside;
    } cases[] = {{-0.0f, 1u << 2}, {0.0f, 0u}};
    for (const Case& c : cases) {
        KedoPlane planes[KedoCamera::kPlaneCount];
        for (KedoPlane& p : planes) {
            p.x = p.y = p.z = 0.0f;
            p.d = 1.0f;
        }
        planes[KedoCamera::kLeft].x = -1.0f;
        planes[KedoCamera::kLeft].z = -0.0f;
        planes[KedoCamera::kLeft].d = c.d;
        const KedoCameraSphere::PlaneSigns fast = box.ClassifyPlacedBox(nullptr, identityMatrix, planes);
        const KedoCameraSphere::PlaneSigns plain = box.ClassifyPlanes(box * identityMatrix, planes);
        EXPECT_EQ(fast.outside, c.outside) << Bits(c.d);
        EXPECT_EQ(plain.outside, c.outside) << Bits(c.d);
        EXPECT_EQ(fast.crossing, c.outside) << Bits(c.d);
        EXPECT_EQ(plain.crossing, c.outside) << Bits(c.d);
    }
}

} // namespace
