#include "engine/core/KedoSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KedoQuaternion.h"

namespace {

void ExpectVectorNear(const KedoVector3& v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectOrthonormalAxes(const KedoSphere& s) {
    EXPECT_NEAR(DotProduct(s.right, s.right), 1.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(s.up, s.up), 1.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(s.front, s.front), 1.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(s.right, s.up), 0.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(s.right, s.front), 0.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(s.up, s.front), 0.0f, 1e-5f);
}

void ExpectContains(const KedoSphere& s, const std::vector<float>& points) {
    for (size_t i = 0; i < points.size(); i += 3) {
        const KedoVector3 d = KedoVector3(points[i], points[i + 1], points[i + 2]) - s.position;
        EXPECT_LE(std::fabs(DotProduct(d, s.right)), s.size.x + 1e-4f) << "point " << i / 3;
        EXPECT_LE(std::fabs(DotProduct(d, s.up)), s.size.y + 1e-4f) << "point " << i / 3;
        EXPECT_LE(std::fabs(DotProduct(d, s.front)), s.size.z + 1e-4f) << "point " << i / 3;
    }
}

KedoSphere Box(const KedoMatrix& axes, KedoVector3 size) {
    KedoSphere s;
    s = axes;
    s.size = size;
    s.radius = std::sqrt(DotProduct(size, size));
    return s;
}

TEST(KedoSphere, DefaultAndIdentitySphereAreEmptyBoxesAtTheOrigin) {
    for (const KedoSphere& s : {identitySphere, KedoSphere()}) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) EXPECT_EQ(s(r, c), identityMatrix(r, c));
        }
        ExpectVectorNear(s.size, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(s.radius, 0.0f);
    }
}

TEST(KedoSphere, AssigningAMatrixKeepsTheExtents) {
    KedoSphere s;
    s.size = KedoVector3(1.0f, 2.0f, 3.0f);
    s.radius = 4.0f;
    KedoMatrix m;
    m.position = KedoVector4(5.0f, 6.0f, 7.0f, 1.0f);
    s = m;
    EXPECT_EQ(s.position.x, 5.0f);
    EXPECT_EQ(s.size.y, 2.0f);
    EXPECT_EQ(s.radius, 4.0f);
}

TEST(KedoSphere, FittingOnePointGivesTheMinimumBox) {
    const float point[3] = {3.0f, -4.0f, 5.5f};
    KedoSphere s;
    s.SetDimensions(point, 12, 1, nullptr);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(s(r, c), identityMatrix(r, c));
    }
    ExpectVectorNear(s.position, 3.0f, -4.0f, 5.5f, 0.0f);
    EXPECT_EQ(s.position.w, 1.0f);
    ExpectVectorNear(s.size, 0.002f, 0.002f, 0.002f, 0.0f);
    EXPECT_FLOAT_EQ(s.radius, float(std::sqrt(3.0) * 0.002));
}

TEST(KedoSphere, FittingARotatedBoxsCornersGivesTheBoxBack) {
    const KedoMatrix r(KedoQuaternion(0.1f, -0.7f, 0.1f, 0.7f), KedoVector3(0.0f, 0.0f, 0.0f));
    const KedoVector3 centre(5.0f, -2.0f, 7.0f);
    const float extent[3] = {3.0f, 2.0f, 1.0f};
    // Corners in records of four floats, to fit through a 16-byte stride.
    std::vector<float> records, points;
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
        const KedoVector3 p =
            centre + r.right * (sx * extent[0]) + r.up * (sy * extent[1]) + r.front * (sz * extent[2]);
        records.insert(records.end(), {p.x, p.y, p.z, 1000.0f});
        points.insert(points.end(), {p.x, p.y, p.z});
    }
    KedoSphere s;
    s.SetDimensions(records.data(), 16, 8, nullptr);
    ExpectOrthonormalAxes(s);
    ExpectVectorNear(s.position, centre.x, centre.y, centre.z, 1e-4f);
    const float fitted[3] = {s.size.x, s.size.y, s.size.z};
    for (int i = 0; i < 3; ++i) {
        // Each fitted axis is one of the box's axes, in either direction, with its extent.
        const KedoVector4& axis = s.Row(i);
        int match = -1;
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(std::fabs(DotProduct(axis, r.Row(j))) - 1.0f) < 1e-5f) match = j;
        }
        ASSERT_NE(match, -1) << "axis " << i;
        EXPECT_NEAR(fitted[i], extent[match] + 0.002f, 1e-4f) << "axis " << i;
    }
    EXPECT_NEAR(s.radius, std::sqrt(DotProduct(s.size, s.size)), 1e-6f);
    ExpectContains(s, points);
}

TEST(KedoSphere, NearlyEqualSpreadsAreSeparatedByWeightingX) {
    // Spreads 1.44 along (1, 1, 0) and 1.0 along (1, -1, 0): within a factor of 2, so x is weighted
    // twice and the axes refitted. The weighted covariance [[4.88, 0.44], [0.44, 1.22]] has spreads
    // 4.93 and 1.17, far enough apart to stop there, and its main axis is at
    // phi = atan2(2 * 0.44, 4.88 - 1.22) / 2 from x. Unweighted, it would be at 45 degrees.
    const std::vector<float> points = {1.2f, 1.2f,  0.0f, -1.2f, -1.2f, 0.0f,
                                       1.0f, -1.0f, 0.0f, -1.0f, 1.0f,  0.0f};
    KedoSphere s;
    s.SetDimensions(points.data(), 12, 4, nullptr);
    const double phi = 0.5 * std::atan2(2.0 * 0.44, 4.88 - 1.22);
    EXPECT_NEAR(std::fabs(s.right.x), std::cos(phi), 1e-5);
    EXPECT_NEAR(std::fabs(s.right.y), std::sin(phi), 1e-5);
    EXPECT_NEAR(std::fabs(s.front.z), 1.0f, 1e-6f);
    ExpectOrthonormalAxes(s);
    ExpectContains(s, points);
}

TEST(KedoSphere, FittingATightFarClusterEnds) {
    // Copies of one point far from the origin: the variances are pure rounding noise, which keeps
    // looking tied however the weights change. The refits stop after six and the box sits on the
    // point.
    std::vector<float> points;
    for (int i = 0; i < 5; ++i) points.insert(points.end(), {-746.303345f, -1628.79675f, 769.289551f});
    KedoSphere s;
    s.SetDimensions(points.data(), 12, 5, nullptr);
    ExpectOrthonormalAxes(s);
    ExpectVectorNear(s.position, -746.303345f, -1628.79675f, 769.289551f, 1e-3f);
    ExpectVectorNear(s.size, 0.002f, 0.002f, 0.002f, 1e-3f);
}

TEST(KedoSphere, GivenAxesOrientTheBoxAndItStaysOnThePoints) {
    // A quarter turn about z that also carries a translation: the box uses its rows only.
    const KedoMatrix axes(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f), KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f),
                          KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(100.0f, 0.0f, 0.0f, 1.0f));
    const std::vector<float> points = {4.0f, 2.0f, 5.0f, 6.0f, 8.0f, 5.0f, 5.0f, 5.0f, 6.0f};
    KedoSphere s;
    s.SetDimensions(points.data(), 12, 3, &axes);
    ExpectVectorNear(s.right, 0.0f, 1.0f, 0.0f, 0.0f);
    ExpectVectorNear(s.up, -1.0f, 0.0f, 0.0f, 0.0f);
    // x from 4 to 6, y from 2 to 8, z from 5 to 6; the box's x is world y.
    ExpectVectorNear(s.position, 5.0f, 5.0f, 5.5f, 1e-6f);
    EXPECT_EQ(s.position.w, 1.0f);
    ExpectVectorNear(s.size, 3.002f, 1.002f, 0.502f, 1e-6f);
    ExpectContains(s, points);
}

TEST(KedoSphere, BoundingBoxOfNoPointsKeepsItsStartValues) {
    KedoVector3 lo, hi;
    InternalSphere::BoundingBox(identityMatrix, nullptr, 3, 0, lo, hi);
    ExpectVectorNear(lo, 1e10f, 1e10f, 1e10f, 0.0f);
    ExpectVectorNear(hi, -1e10f, -1e10f, -1e10f, 0.0f);
}

TEST(KedoSphere, RayBoxTestSeparatesSegmentsFromTheBox) {
    KedoMatrix centred;
    const KedoSphere unit = Box(centred, KedoVector3(1.0f, 1.0f, 1.0f));
    // Turned a quarter about z and moved to (10, 0, 0): it reaches 3 along world y and 1 along x.
    const KedoMatrix turned(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f), KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f),
                            KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(10.0f, 0.0f, 0.0f, 1.0f));
    const KedoSphere long_ = Box(turned, KedoVector3(3.0f, 1.0f, 1.0f));
    struct Case {
        const char* what;
        const KedoSphere& box;
        KedoVector3 p0, p1;
        bool meets;
    };
    for (const Case& c : {
             Case{"through the middle", unit, {-5, 0, 0}, {5, 0, 0}, true},
             Case{"starts inside", unit, {0.5f, 0.5f, 0.5f}, {9, 9, 9}, true},
             Case{"ends short", unit, {-5, 0, 0}, {-2, 0, 0}, false},
             Case{"passes beside", unit, {-5, 1.5f, 0}, {5, 1.5f, 0}, false},
             // Overlaps the box on every face axis but passes outside the corner at (1, 1).
             Case{"skew past a corner", unit, {-0.5f, 3, 0}, {3, -0.5f, 0}, false},
             Case{"cuts the corner", unit, {-0.5f, 2.2f, 0}, {2.2f, -0.5f, 0}, true},
             Case{"along the long axis", long_, {10, 2.5f, -5}, {10, 2.5f, 5}, true},
             Case{"beyond the short axis", long_, {11.5f, -5, 0}, {11.5f, 5, 0}, false},
             Case{"inside the short axis", long_, {10.5f, -5, 0}, {10.5f, 5, 0}, true},
         }) {
        EXPECT_EQ(c.box.RayBoxTest(c.p0, c.p1), c.meets) << c.what;
    }
}

TEST(KedoSphere, RayBoxHitFindsTheEntryFace) {
    KedoMatrix centred;
    const KedoSphere box = Box(centred, KedoVector3(1.0f, 2.0f, 3.0f));
    struct Case {
        const char* what;
        KedoVector3 p0, p1;
        float t;
        KedoVector3 normal;
    };
    const KedoVector3 untouched(7.0f, 7.0f, 7.0f);
    for (const Case& c : {
             Case{"from -x", {-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, 0.4f, {-1, 0, 0}},
             Case{"from +y", {0, 10, 0}, {0, 0, 0}, 0.8f, {0, 1, 0}},
             Case{"from -z", {0, 0, -13}, {0, 0, 7}, 0.5f, {0, 0, -1}},
             Case{"grazing the face's edge", {-5, 2, 0}, {5, 2, 0}, 0.4f, {-1, 0, 0}},
             // The parameter is not limited to 1: the entry lies past p1.
             Case{"ends short", {-5, 0, 0}, {-3, 0, 0}, 2.0f, {-1, 0, 0}},
             Case{"starts inside", {0, 0, 0}, {5, 0, 0}, 1.1f, untouched},
             Case{"moves away", {5, 0, 0}, {10, 0, 0}, 1.1f, untouched},
             Case{"passes beside", {-5, 2.5f, 0}, {5, 2.5f, 0}, 1.1f, untouched},
         }) {
        SCOPED_TRACE(c.what);
        KedoVector3 normal = untouched;
        EXPECT_FLOAT_EQ(box.RayBoxHit(c.p0, c.p1, normal), c.t);
        ExpectVectorNear(normal, c.normal.x, c.normal.y, c.normal.z, 0.0f);
    }
    EXPECT_FALSE(box.RayBoxTest(KedoVector3(-5, 0, 0), KedoVector3(-3, 0, 0)));
}

TEST(KedoSphere, RayBoxHitGivesTheNormalInTheBoxsAxes) {
    const KedoMatrix turned(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f), KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f),
                            KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(10.0f, 0.0f, 0.0f, 1.0f));
    const KedoSphere box = Box(turned, KedoVector3(3.0f, 1.0f, 1.0f));
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    // Along world -x into the face at x = 11, which is the box's -y face (its y axis is world -x).
    EXPECT_FLOAT_EQ(box.RayBoxHit(KedoVector3(20, 0, 0), KedoVector3(0, 0, 0), normal), 0.45f);
    ExpectVectorNear(normal, 0.0f, -1.0f, 0.0f, 0.0f);
}

} // namespace
