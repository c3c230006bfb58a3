/*
 * Checks the two polygon tests against small polygons in the plane z = 0, where each crossing or
 * nearest point can be worked out by hand. A test builds a vertex array and index lists, then
 * calls the function from a table of cases or directly. The stride passed must match the array: 16
 * bytes for what Records builds, 12 for packed arrays.
 */
#include "engine/core/KedoIntersect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tolerance bounds the error per axis, not the length of the difference; 0 demands equal
// values.
void ExpectVectorNear(const KedoVector3& v, const KedoVector3& expected, float tolerance) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Vertices in records of four floats (x, y, z and a field the tests never look at).
std::vector<float> Records(std::initializer_list<KedoVector3> points) {
    // Four floats make the 16-byte stride the callers pass. Read with a stride of 12, the second
    // vertex would start at the filler and take -99 as its x.
    std::vector<float> out;
    for (const KedoVector3& p : points) out.insert(out.end(), {p.x, p.y, p.z, -99.0f});
    return out;
}

TEST(KedoRayPolygonIntersect, CountsOnlySegmentsCrossingFromTheFront) {
    // Counter-clockwise seen from +z, so the front is +z and n = (V1 - V0) x (V2 - V0) = (0, 0, 4).
    const std::vector<float> v = Records({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    const int tri[3] = {0, 1, 2};
    struct Case {
        const char* what;
        KedoVector3 p0, p1;
        bool hit;
        float t;
    };
    // The first segment falls from z = 1 to z = -3 and meets the plane after 1 of 4 units, hence t
    // = 0.25. The point (1, 1) lies on the long edge x + y = 2 and counts as inside. The parallel
    // segments have no z movement, so they have no single crossing, even within the plane.
    for (const Case& c : {
             Case{"from the front", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -3}, true, 0.25f},
             Case{"ends on the plane", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, true, 1.0f},
             Case{"starts on the plane", {0.5f, 0.5f, 0}, {0.5f, 0.5f, -1}, true, 0.0f},
             Case{"on the long edge", {1, 1, 1}, {1, 1, -1}, true, 0.5f},
             Case{"from behind", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, false, 0.0f},
             Case{"parallel above", {0.5f, 0.5f, 1}, {1.5f, 0.5f, 1}, false, 0.0f},
             Case{"parallel in the plane", {-1, 0.5f, 0}, {3, 0.5f, 0}, false, 0.0f},
             Case{"stops short", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f}, false, 0.0f},
             Case{"outside the triangle", {1.5f, 1.5f, 1}, {1.5f, 1.5f, -1}, false, 0.0f},
         }) {
        SCOPED_TRACE(c.what);
        // A hit gives t from 0 to 1, so -1 shows that a miss left it alone.
        float t = -1.0f;
        KedoVector3 normal(0, 0, 0);
        EXPECT_EQ(KedoRayPolygonIntersect(c.p0, c.p1, -0.001f, tri, 3, v.data(), 16, t, normal), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
            ExpectVectorNear(normal, KedoVector3(0, 0, 4), 0.0f); // not normalised
        } else {
            EXPECT_EQ(t, -1.0f);
        }
    }
}

TEST(KedoRayPolygonIntersect, TestsTheFanTrianglesOfLargerPolygons) {
    // The start points lie at z = 1, so this carries them to z = -1 and a hit comes halfway, at t
    // = 0.5.
    const KedoVector3 down(0, 0, -2);
    // The pentagon's vertices are stored out of order and among unused ones: only the indices count.
    const std::vector<float> v = Records(
        {{9, 9, 9}, {1, 3, 0}, {0, 0, 0}, {3, 1.5f, 0}, {2, 0, 0}, {-1, 1.5f, 0}, {2, 2, 0}, {0, 2, 0}});
    const int quad[4] = {2, 4, 6, 7};        // (0,0) (2,0) (2,2) (0,2)
    const int pentagon[5] = {2, 4, 3, 1, 5}; // (0,0) (2,0) (3,1.5) (1,3) (-1,1.5)
    // The second fan triangle of this quad repeats a vertex and must accept nothing.
    const int degenerate[4] = {2, 4, 6, 6};
    struct Case {
        const char* what;
        const int* indices;
        int count;
        KedoVector3 at;
        bool hit;
    };
    // The quad's two inside points lie on either side of its diagonal y = x, so each needs its own
    // triangle. The degenerate quad is tried at (0.5, 1.5), outside its one real triangle, so a
    // hit there could come from the collapsed triangle alone.
    for (const Case& c : {
             Case{"quad, first triangle", quad, 4, {1.5f, 0.5f, 1}, true},
             Case{"quad, second triangle", quad, 4, {0.5f, 1.5f, 1}, true},
             Case{"quad, outside", quad, 4, {2.5f, 1, 1}, false},
             Case{"pentagon, first triangle", pentagon, 5, {1.5f, 0.3f, 1}, true},
             Case{"pentagon, second triangle", pentagon, 5, {1.5f, 1.5f, 1}, true},
             Case{"pentagon, third triangle", pentagon, 5, {0, 1.5f, 1}, true},
             Case{"pentagon, outside an edge", pentagon, 5, {2.5f, 2.5f, 1}, false},
             Case{"degenerate fan triangle skipped", degenerate, 4, {0.5f, 1.5f, 1}, false},
             Case{"degenerate quad's real triangle", degenerate, 4, {1.5f, 0.5f, 1}, true},
         }) {
        SCOPED_TRACE(c.what);
        float t = -1.0f;
        KedoVector3 normal(0, 0, 0);
        EXPECT_EQ(
            KedoRayPolygonIntersect(c.at, c.at + down, 0.0f, c.indices, c.count, v.data(), 16, t, normal),
            c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, 0.5f);
        }
    }
}

TEST(KedoPointToPolygonDistance, FindsTheNearestPointOfASquare) {
    // Counter-clockwise seen from +z; packed vertices.
    const float v[12] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    const int square[4] = {0, 1, 2, 3};
    // Expected back when the centre is behind the plane or too far above it: closest must then
    // stay unwritten.
    const KedoVector3 untouched(-7, -7, -7);
    struct Case {
        const char* what;
        KedoVector3 centre;
        float radius;
        bool touches;
        KedoVector3 closest;
    };
    // Beside an edge, offsets of 0.5 and 0.3 give a distance of about 0.58, within radius 1. Out
    // of reach, 1 and 0.3 give about 1.04 against a radius of 0.5, though the plane is 0.3 away. A
    // distance equal to the radius still touches.
    for (const Case& c : {
             Case{"above the inside", {1, 1, 0.5f}, 1, true, {1, 1, 0}},
             Case{"in the plane", {1.5f, 0.5f, 0}, 0.1f, true, {1.5f, 0.5f, 0}},
             Case{"exactly one radius above", {1, 1, 1}, 1, true, {1, 1, 0}},
             Case{"too far above", {1, 1, 1.5f}, 1, false, untouched},
             Case{"just behind", {1, 1, -0.01f}, 1, false, untouched},
             Case{"beside edge 0", {1, -0.5f, 0.3f}, 1, true, {1, 0, 0}},
             Case{"beside edge 1", {2.5f, 1, 0.3f}, 1, true, {2, 1, 0}},
             Case{"beside edge 2", {1, 2.5f, 0.3f}, 1, true, {1, 2, 0}},
             Case{"beside edge 3", {-0.5f, 1, 0.3f}, 1, true, {0, 1, 0}},
             Case{"off corner 0", {-0.5f, -0.5f, 0.2f}, 1, true, {0, 0, 0}},
             Case{"off corner 1", {2.5f, -0.5f, 0.2f}, 1, true, {2, 0, 0}},
             Case{"off corner 2", {2.5f, 2.5f, 0.2f}, 1, true, {2, 2, 0}},
             Case{"off corner 3", {-0.5f, 2.5f, 0.2f}, 1, true, {0, 2, 0}},
             // Near enough to the plane, too far from the polygon: the nearest point is still given.
             Case{"beside an edge, out of reach", {1, -1, 0.3f}, 0.5f, false, {1, 0, 0}},
             Case{"off a corner, out of reach", {-1, -1, 0.2f}, 0.5f, false, {0, 0, 0}},
         }) {
        SCOPED_TRACE(c.what);
        KedoVector3 closest = untouched;
        EXPECT_EQ(KedoPointToPolygonDistance(c.centre, square, 4, v, 12, c.radius, closest), c.touches);
        ExpectVectorNear(closest, c.closest, 1e-6f);
    }
}

TEST(KedoPointToPolygonDistance, FindsTheNearestPointOfATriangle) {
    const std::vector<float> v = Records({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    const int tri[3] = {0, 1, 2};
    KedoVector3 closest(0, 0, 0);
    // The centre projects past the long edge x + y = 2, so the nearest point is the foot on that
    // edge, about 0.71 away.
    EXPECT_TRUE(KedoPointToPolygonDistance(KedoVector3(1.5f, 1.5f, 0.1f), tri, 3, v.data(), 16, 1, closest));
    ExpectVectorNear(closest, KedoVector3(1, 1, 0), 1e-6f);
    EXPECT_TRUE(KedoPointToPolygonDistance(KedoVector3(0.5f, 0.5f, 0.1f), tri, 3, v.data(), 16, 1, closest));
    ExpectVectorNear(closest, KedoVector3(0.5f, 0.5f, 0), 1e-6f);
    // Seen from behind, even touching distance does not count.
    EXPECT_FALSE(
        KedoPointToPolygonDistance(KedoVector3(0.5f, 0.5f, -1e-4f), tri, 3, v.data(), 16, 1, closest));
}

// Points on one line have a zero cross product and so give no plane to face. The centre sits
// exactly on the middle vertex, at distance 0, and still must not touch.
TEST(KedoPointToPolygonDistance, CollinearVerticesTouchNothing) {
    const float v[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const int line[3] = {0, 1, 2};
    KedoVector3 closest(5, 5, 5);
    EXPECT_FALSE(KedoPointToPolygonDistance(KedoVector3(1, 0, 0), line, 3, v, 12, 1, closest));
    ExpectVectorNear(closest, KedoVector3(5, 5, 5), 0.0f);
}

} // namespace
