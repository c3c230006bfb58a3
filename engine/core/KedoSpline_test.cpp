/*
 * Checks the float and vector curves against numbers worked out by hand or by a Hermite blend in
 * double. The tests build small curves from keys on a counting allocator, which also lets them
 * limit node storage and count the nodes left over. After the plain lookups, the tangents and the
 * refinement, the last tests turn to the segments a curve remembers between lookups. There a curve
 * that has already been read is compared bit for bit with a fresh copy at the same parameter, so a
 * stale remembered segment shows up as a different reading.
 */
#include "engine/core/KedoSpline.h"

#include "engine/core/CountingAllocator_test.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using FloatPoint = KedoSplinePoint<float>;
using VectorPoint = KedoSplinePoint<KedoVector3>;

// Both tangents stay 0, so a test that needs slopes sets them on the result or calls SetTangents
// on the curve.
FloatPoint Key(float u, float value, std::uint8_t breakFlag = 0) {
    FloatPoint p;
    p.u = u;
    p.value = value;
    p.breakFlag = breakFlag;
    return p;
}

// The type of the second argument picks this overload. The break flag stays clear and is set by
// hand where needed; with the default of 0 subdivisions, CalculateCurve inserts nothing ahead of
// the key.
VectorPoint Key(float t, KedoVector3 position, int subdivisions = 0) {
    VectorPoint p;
    p.t = t;
    p.position = position;
    p.subdivisions = subdivisions;
    return p;
}

// The Hermite blend of the segment a to b at s, worked out in double.
double Hermite(double s, double p0, double p1, double m0, double m1, double span) {
    const double s2 = s * s, s3 = s2 * s;
    // The tangents are slopes per unit of the parameter while s runs from 0 to 1, so their terms
    // are multiplied by the span.
    return (2 * s3 - 3 * s2 + 1) * p0 + (-2 * s3 + 3 * s2) * p1 + (s3 - 2 * s2 + s) * span * m0 +
           (s3 - s2) * span * m1;
}

std::vector<float> Parameters(const KedoVectorCurve& curve) {
    std::vector<float> out;
    for (auto* n = curve.GetFirst(); n; n = n->GetNext()) out.push_back(n->GetValue().t);
    return out;
}

// Follows the previous links, where Parameters follows the next links. A test that checks both
// catches an insertion or removal that mended the list in one direction only.
std::vector<float> ParametersBackward(const KedoVectorCurve& curve) {
    std::vector<float> out;
    for (auto* n = curve.GetLast(); n; n = n->GetPrev()) out.push_back(n->GetValue().t);
    return out;
}

TEST(KedoFloatCurve, LinearLookupsBothWays) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    curve.Append(Key(0.0f, 0.0f));
    curve.Append(Key(1.0f, 10.0f));
    EXPECT_EQ(curve.LerpVal(0.25f), 2.5f);
    // The walk starts with the first point as both ends of the pair, so 0 is found in an empty
    // segment. LerpVal returns its start value there instead of dividing by a span of 0.
    EXPECT_EQ(curve.LerpVal(0.0f), 0.0f);
    EXPECT_EQ(curve.LerpVal(1.0f), 10.0f);
    EXPECT_EQ(curve.LerpU(5.0f), 0.5f);
    // Outside the keys the last key answers, on both sides.
    EXPECT_EQ(curve.LerpVal(2.0f), 10.0f);
    // No pair brackets -1, since the first parameter, 0, is already above it. A lookup without a
    // segment falls back to the last point, hence 10 and not 0.
    EXPECT_EQ(curve.LerpVal(-1.0f), 10.0f);
    EXPECT_EQ(curve.LerpU(11.0f), 1.0f);
}

TEST(KedoFloatCurve, ValuesBeforeTheFirstKeyGiveTheLastKey) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    curve.Append(Key(1.0f, 3.0f));
    curve.Append(Key(2.0f, 8.0f));
    EXPECT_EQ(curve.LerpVal(0.5f), 8.0f);
    EXPECT_EQ(curve.SplineVal(0.5f), 8.0f);
}

TEST(KedoFloatCurve, LerpUOfAFlatSegmentGivesItsStart) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    curve.Append(Key(0.0f, 1.0f));
    curve.Append(Key(2.0f, 4.0f));
    curve.Append(Key(3.0f, 4.0f));
    curve.Append(Key(5.0f, 8.0f));
    // 4 is first bracketed by the rising segment, which ends there.
    EXPECT_EQ(curve.LerpU(4.0f), 2.0f);
    EXPECT_EQ(curve.LerpU(2.5f), 1.0f);
    EXPECT_EQ(curve.LerpU(6.0f), 4.0f);
}

TEST(KedoFloatCurve, EmptyCurveGivesZero) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    EXPECT_EQ(curve.LerpVal(1.0f), 0.0f);
    EXPECT_EQ(curve.LerpU(1.0f), 0.0f);
    EXPECT_EQ(curve.SplineVal(1.0f), 0.0f);
    // The 7s are markers: with no segment to read, GetSegmentVelParameters must leave both outputs
    // as the caller set them.
    float value = 7.0f, speed = 7.0f;
    curve.GetSegmentVelParameters(1.0f, 1.0f, value, speed);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(speed, 7.0f);
}

TEST(KedoFloatCurve, SetTangentsGivesInteriorKeysTheSlopeOfTheirNeighbours) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    FloatPoint first = Key(0.0f, 0.0f), last = Key(3.0f, 9.0f);
    // The end points have a neighbour on one side only, so SetTangents must pass them by. Values
    // other than 0 make an overwrite visible.
    first.inTangent = first.outTangent = 7.0f;
    last.inTangent = last.outTangent = -7.0f;
    curve.Append(first);
    curve.Append(Key(1.0f, 5.0f));
    curve.Append(Key(3.0f, 9.0f)); // neighbours 0.00005 apart in u around the next key
    curve.Append(Key(3.00005f, 9.5f));
    curve.Append(last);
    curve.SetTangents();
    std::vector<FloatPoint> p;
    for (auto* n = curve.GetFirst(); n; n = n->GetNext()) p.push_back(n->GetValue());
    EXPECT_EQ(p[0].inTangent, 7.0f);
    EXPECT_EQ(p[0].outTangent, 7.0f);
    EXPECT_EQ(p[1].inTangent, 3.0f); // (9 - 0) / (3 - 0)
    EXPECT_EQ(p[1].outTangent, 3.0f);
    // The neighbours are at 1 and 3.00005, giving (9.5 - 5) / 2.00005. The span is wide enough
    // even though the next key is only 0.00005 away.
    EXPECT_FLOAT_EQ(p[2].inTangent, 4.5f / 2.00005f);
    EXPECT_EQ(p[3].inTangent, 0.0f); // 3.0 to 3.0: below the minimum span
    EXPECT_EQ(p[3].outTangent, 0.0f);
    EXPECT_EQ(p[4].inTangent, -7.0f);
}

TEST(KedoFloatCurve, SplineValIsTheHermiteBlend) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    FloatPoint a = Key(0.0f, 0.0f), b = Key(2.0f, 4.0f);
    // Only the out-tangent of the start and the in-tangent of the end enter the blend; the other
    // two belong to neighbouring segments.
    a.outTangent = 1.0f;
    b.inTangent = 3.0f;
    curve.Append(a);
    curve.Append(b);
    // s = 0.5: 0.5 * 0 + 0.5 * 4 + 0.125 * 2 * 1 - 0.125 * 2 * 3.
    EXPECT_FLOAT_EQ(curve.SplineVal(1.0f), 1.5f);
    // The ends take different paths. At 0 the lookup finds the empty first segment and returns the
    // key's value directly; at 2 the blend runs with s = 1, where the weights leave just the end
    // value, 4.
    for (float u : {0.0f, 0.3f, 1.7f, 2.0f}) {
        EXPECT_NEAR(curve.SplineVal(u), Hermite(u / 2.0, 0.0, 4.0, 1.0, 3.0, 2.0), 1e-6) << u;
    }
}

TEST(KedoFloatCurve, SplineValHoldsTheStartOfABrokenSegment) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    FloatPoint a = Key(0.0f, 2.0f);
    // A blend would let this slope bend the curve away from 2, so the readings show that the break
    // skips the blend altogether. Even at u = 1, the parameter of the broken key itself, the held
    // 2 is read and not 6.
    a.outTangent = 5.0f;
    curve.Append(a);
    curve.Append(Key(1.0f, 6.0f, 1));
    for (float u : {0.0f, 0.1f, 0.5f, 0.99f, 1.0f}) EXPECT_EQ(curve.SplineVal(u), 2.0f) << u;
}

TEST(KedoFloatCurve, SegmentVelocityReadsConstantAcceleration) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    curve.Append(Key(0.0f, 0.0f));
    FloatPoint b = Key(2.0f, 10.0f);
    // Read only when the constant acceleration is given up: it is then the reported end speed and
    // also shapes the spline value. For the start speed of 20, a = 2 * (10 - 40) / 4 = -15 and the
    // end speed would be 20 - 30 = -10. The spline gives 0.5 * 10 - 0.125 * 2 * 7 = 3.25 instead.
    b.inTangent = 7.0f;
    curve.Append(b);
    curve.Append(Key(3.0f, 20.0f, 1));
    curve.Append(Key(3.00005f, 30.0f));
    struct Case {
        const char* what;
        float u, startSpeed, value, endSpeed;
    };
    for (const Case& c : {
             // 10 over 2 at speed 5: no acceleration, the speed carries through.
             Case{"steady", 1.0f, 5.0f, 5.0f, 5.0f},
             // From rest: a = 2 * 10 / 4 = 5, reaching 10; at u = 1, 0.5 * 5 * 1.
             Case{"from rest", 1.0f, 0.0f, 2.5f, 10.0f},
             // At 20 the segment would have to brake to -10: the spline and the key's in-tangent.
             Case{"braking too hard", 1.0f, 20.0f, float(Hermite(0.5, 0.0, 10.0, 0.0, 7.0, 2.0)), 7.0f},
             Case{"broken segment", 2.5f, 4.0f, 10.0f, 0.0f},
             Case{"too short a segment", 3.00002f, 4.0f, 30.0f, 0.0f},
         }) {
        SCOPED_TRACE(c.what);
        float value = -1.0f, endSpeed = -1.0f;
        curve.GetSegmentVelParameters(c.u, c.startSpeed, value, endSpeed);
        EXPECT_FLOAT_EQ(value, c.value);
        EXPECT_FLOAT_EQ(endSpeed, c.endSpeed);
    }
    // 4 lies beyond the last key, so no segment is found and the markers must survive.
    float value = -1.0f, endSpeed = -1.0f;
    curve.GetSegmentVelParameters(4.0f, 1.0f, value, endSpeed);
    EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(endSpeed, -1.0f);
}

TEST(KedoVectorCurve, SetTangentsScalesTheChordByEachSidesLength) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    curve.Append(Key(0.0f, KedoVector3(0, 0, 0)));
    curve.Append(Key(1.0f, KedoVector3(3, 0, 0)));
    curve.Append(Key(2.0f, KedoVector3(3, 4, 0)));
    curve.SetTangents();
    const VectorPoint& p = curve.GetFirst()->GetNext()->GetValue();
    // Chord (3, 4, 0) of length 5; the sides are 3 and 4 long.
    EXPECT_FLOAT_EQ(p.inTangent.x, 1.8f);
    // The side before the point is 3 long, so the in-tangent is (3, 4, 0) * 3 / 5 = (1.8, 2.4, 0).
    // The out-tangent takes the side after it: (3, 4, 0) * 4 / 5 = (2.4, 3.2, 0).
    EXPECT_FLOAT_EQ(p.inTangent.y, 2.4f);
    EXPECT_FLOAT_EQ(p.outTangent.x, 2.4f);
    EXPECT_FLOAT_EQ(p.outTangent.y, 3.2f);
    EXPECT_EQ(p.outTangent.z, 0.0f);
}

// A break ends the smoothing on both of its sides: a flag on the point or on the one after it
// clears both tangents of the point. In the last case the chord is 0.00005 long, below the minimum
// of 0.0001, and dividing by it would blow up the tangents.
TEST(KedoVectorCurve, SetTangentsZeroesThemAtBreaksAndCoincidentNeighbours) {
    struct Case {
        const char* what;
        std::uint8_t middleBreak, lastBreak;
        KedoVector3 last;
    };
    for (const Case& c :
         {Case{"break at the point", 1, 0, {3, 4, 0}}, Case{"break after the point", 0, 1, {3, 4, 0}},
          Case{"neighbours coincide", 0, 0, {0, 0, 0.00005f}}}) {
        SCOPED_TRACE(c.what);
        CountingAllocator alloc;
        KedoVectorCurve curve(&alloc);
        curve.Append(Key(0.0f, KedoVector3(0, 0, 0)));
        VectorPoint middle = Key(1.0f, KedoVector3(3, 0, 0));
        middle.breakFlag = c.middleBreak;
        // Starting from 9 tells tangents that were set to 0 apart from tangents that were never
        // touched.
        middle.inTangent = middle.outTangent = KedoVector3(9, 9, 9);
        curve.Append(middle);
        VectorPoint last = Key(2.0f, c.last);
        last.breakFlag = c.lastBreak;
        curve.Append(last);
        curve.SetTangents();
        const VectorPoint& p = curve.GetFirst()->GetNext()->GetValue();
        EXPECT_EQ(p.inTangent.x, 0.0f);
        EXPECT_EQ(p.inTangent.y, 0.0f);
        EXPECT_EQ(p.outTangent.x, 0.0f);
        EXPECT_EQ(p.outTangent.z, 0.0f);
    }
}

// With two points neither has a neighbour on both sides, so tangents set by hand on the ends
// survive. That is how a caller shapes the ends of a curve.
TEST(KedoVectorCurve, SetTangentsOnTwoPointsChangesNothing) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    VectorPoint a = Key(0.0f, KedoVector3(0, 0, 0)), b = Key(1.0f, KedoVector3(5, 5, 5));
    a.outTangent = KedoVector3(1, 2, 3);
    b.inTangent = KedoVector3(4, 5, 6);
    curve.Append(a);
    curve.Append(b);
    curve.SetTangents();
    EXPECT_EQ(curve.GetFirst()->GetValue().outTangent.y, 2.0f);
    EXPECT_EQ(curve.GetLast()->GetValue().inTangent.z, 6.0f);
    EXPECT_EQ(curve.GetLast()->GetValue().outTangent.x, 0.0f);
}

TEST(KedoVectorCurve, CalculateCurveInsertsHermitePointsOnce) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    VectorPoint a = Key(0.0f, KedoVector3(0, 0, 0));
    // Both keys have y = 0, so the y of an inserted point comes from this tangent alone: at s =
    // 1/3 it is 4/27 * 3 = 4/9.
    a.outTangent = KedoVector3(0, 1, 0);
    auto* first = curve.Append(a);
    auto* last = curve.Append(Key(3.0f, KedoVector3(3, 0, 0), 3));
    curve.CalculateCurve();
    EXPECT_TRUE(curve.IsCalculated());
    EXPECT_EQ(Parameters(curve), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetCount(), 4);
    // The points go in between the keys, which keep their nodes.
    EXPECT_EQ(curve.GetFirst(), first);
    EXPECT_EQ(curve.GetLast(), last);
    const VectorPoint& one = curve.GetFirst()->GetNext()->GetValue();
    EXPECT_NEAR(one.position.x, Hermite(1.0 / 3, 0, 3, 0, 0, 3), 1e-6);
    EXPECT_NEAR(one.position.y, Hermite(1.0 / 3, 0, 0, 1, 0, 3), 1e-6);
    EXPECT_EQ(one.breakFlag, 0);
    const VectorPoint& two = curve.GetFirst()->GetNext()->GetNext()->GetValue();
    EXPECT_NEAR(two.position.x, Hermite(2.0 / 3, 0, 3, 0, 0, 3), 1e-6);
    // The keys are unchanged and the curve is walkable both ways.
    EXPECT_EQ(curve.GetLast()->GetValue().subdivisions, 3);
    EXPECT_EQ(curve.GetLast()->GetPrev()->GetValue().t, 2.0f);

    // The last key still asks for 3 sub-segments, so a second pass would cut the piece from 2 to 3
    // again. The calculated flag stops it, and the count of live nodes shows that nothing more was
    // allocated.
    curve.CalculateCurve();
    EXPECT_EQ(curve.GetCount(), 4);
    EXPECT_EQ(alloc.live, 4);
}

TEST(KedoVectorCurve, CalculateCurveSubdividesOnlyTheOriginalKeys) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    std::vector<KedoVectorCurve::KedoListNode*> keys;
    keys.push_back(curve.Append(Key(0.0f, KedoVector3(0, 0, 0))));
    keys.push_back(curve.Append(Key(3.0f, KedoVector3(3, 0, 0), 3)));
    // The break flag overrides the 4 subdivisions, so nothing may appear between 3 and 4.
    VectorPoint broken = Key(4.0f, KedoVector3(4, 0, 0), 4);
    broken.breakFlag = 1;
    keys.push_back(curve.Append(broken));
    keys.push_back(curve.Append(Key(5.0f, KedoVector3(5, 0, 0), 1))); // one sub-segment: nothing to insert
    keys.push_back(curve.Append(Key(9.0f, KedoVector3(9, 0, 0), 2)));
    keys.push_back(curve.Append(Key(10.0f, KedoVector3(10, 0, 0), 0)));
    curve.CalculateCurve();
    EXPECT_EQ(Parameters(curve), (std::vector<float>{0, 1, 2, 3, 4, 5, 7, 9, 10}));
    EXPECT_EQ(ParametersBackward(curve), (std::vector<float>{10, 9, 7, 5, 4, 3, 2, 1, 0}));
    std::vector<KedoVectorCurve::KedoListNode*> stillThere;
    for (auto* n = curve.GetFirst(); n; n = n->GetNext())
        for (auto* key : keys)
            if (n == key) stillThere.push_back(n);
    // The same nodes in the same order: pointers to keys that a caller took before the refinement
    // still lead to those keys.
    EXPECT_EQ(stillThere, keys);
}

TEST(KedoVectorCurve, CalculateCurveOutOfStorageLeavesTheKeys) {
    // Keys at 0, 3, 5 and 9; 2 + 1 + 3 points to insert. Storage for 0 to 5 of them runs out in
    // the first, second or last segment.
    for (int spare = 0; spare < 6; ++spare) {
        SCOPED_TRACE(spare);
        CountingAllocator alloc;
        KedoVectorCurve curve(&alloc);
        std::vector<KedoVectorCurve::KedoListNode*> keys{curve.Append(Key(0.0f, KedoVector3(0, 0, 0))),
                                                         curve.Append(Key(3.0f, KedoVector3(3, 0, 0), 3)),
                                                         curve.Append(Key(5.0f, KedoVector3(5, 0, 0), 2)),
                                                         curve.Append(Key(9.0f, KedoVector3(9, 0, 0), 4))};
        // Room for the four keys and `spare` inserted points. With 0 or 1 the first segment runs
        // out, with 2 the second, and with 3 to 5 the last, so the undoing has to clear a partly
        // filled segment as well as finished ones before it.
        alloc.cap = 4 + spare;
        curve.CalculateCurve();
        EXPECT_FALSE(curve.IsCalculated());
        EXPECT_EQ(Parameters(curve), (std::vector<float>{0, 3, 5, 9}));
        // The removals relink neighbours in both directions, so the list is also read from its
        // end.
        EXPECT_EQ(ParametersBackward(curve), (std::vector<float>{9, 5, 3, 0}));
        EXPECT_EQ(curve.GetFirst(), keys[0]);
        EXPECT_EQ(curve.GetLast(), keys[3]);
        EXPECT_EQ(curve.GetCount(), 4);
        EXPECT_EQ(alloc.live, 4);

        // With room the same curve refines as usual.
        alloc.cap = 10;
        // Four keys and six inserted points fill the 10 exactly. The failed call left the curve
        // uncalculated, so this call is not skipped, and a point left over from it would show up
        // among the parameters.
        curve.CalculateCurve();
        EXPECT_TRUE(curve.IsCalculated());
        EXPECT_EQ(Parameters(curve), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(ParametersBackward(curve), (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    }
}

TEST(KedoVectorCurve, CalculateCurveOfAnEmptyCurveOnlyMarksIt) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    curve.CalculateCurve();
    EXPECT_TRUE(curve.IsCalculated());
    EXPECT_EQ(curve.GetCount(), 0);
}

TEST(KedoVectorCurve, LerpValInterpolatesPositions) {
    CountingAllocator alloc;
    KedoVectorCurve curve(&alloc);
    curve.Append(Key(1.0f, KedoVector3(0, 0, 0)));
    curve.Append(Key(3.0f, KedoVector3(4, -2, 8)));
    curve.Append(Key(3.0f, KedoVector3(6, 6, 6)));
    // Halfway through the segment from 1 to 3, each coordinate is half of (4, -2, 8).
    const KedoVector3 mid = curve.LerpVal(2.0f);
    EXPECT_EQ(mid.x, 2.0f);
    EXPECT_EQ(mid.y, -1.0f);
    EXPECT_EQ(mid.z, 4.0f);
    EXPECT_EQ(curve.LerpVal(1.0f).x, 0.0f);
    EXPECT_EQ(curve.LerpVal(3.0f).x, 4.0f); // the first segment that reaches 3
    EXPECT_EQ(curve.LerpVal(0.5f).x, 6.0f); // before the first key: the last key
    EXPECT_EQ(curve.LerpVal(5.0f).y, 6.0f);
    KedoVectorCurve empty(&alloc);
    EXPECT_EQ(empty.LerpVal(1.0f).x, 0.0f);
}

// Readings are compared bit for bit: the same segment gives the same arithmetic, NaN included.
bool Same(float a, float b) {
    // With == a NaN would differ from itself, and -0.0 would pass for 0.0.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Parameters read in four orders: forward in small steps, backward, at random, and out of range or
// not a number at all, each run from below the first key to beyond the last of the curves below.
std::vector<std::vector<float>> ReadingOrders() {
    std::vector<float> forward, backward, random;
    // Steps of 0.125 are exact in binary, so the sum does not drift and the readings land exactly
    // on keys at whole and quarter parameters.
    for (float x = -1.0f; x <= 22.0f; x += 0.125f) forward.push_back(x);
    backward.assign(forward.rbegin(), forward.rend());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-2.0f, 23.0f);
    // Every fifth number is rounded down to a whole one. Random fractions would hardly ever hit a
    // key's parameter, where the choice between two adjoining segments matters.
    for (int i = 0; i < 400; ++i) random.push_back(i % 5 == 0 ? std::floor(any(rng)) : any(rng));
    const float inf = std::numeric_limits<float>::infinity();
    // The returns to 5 come after readings that find no segment. Such a reading leaves the
    // remembered segment as it was, so the next lookup must still get the right answer from it.
    const std::vector<float> outside = {5.0f,          -1e30f, 5.0f,  1e30f, 5.0f,  inf,  5.0f, -inf, 5.0f,
                                        std::nanf(""), 20.0f,  -0.0f, 0.0f,  21.0f, 2.0f, 9.5f, 1.0f, 9.0f};
    return {forward, backward, random, outside};
}

struct FloatReadings {
    float lerpVal, lerpU, splineVal, segmentValue, segmentSpeed;
};

FloatReadings Read(const KedoFloatCurve& curve, float x) {
    // LerpVal, SplineVal and GetSegmentVelParameters share the segment remembered by parameter,
    // while LerpU keeps its own by value. The -7s stay in place when x is in no segment, so both
    // curves under comparison then report the same numbers.
    FloatReadings r{curve.LerpVal(x), curve.LerpU(x), curve.SplineVal(x), -7.0f, -7.0f};
    curve.GetSegmentVelParameters(x, 1.5f, r.segmentValue, r.segmentSpeed);
    return r;
}

void Fill(KedoFloatCurve& curve, const std::vector<FloatPoint>& points) {
    for (const FloatPoint& p : points) curve.Append(p);
    // Tangents are edited in place, which does not forget remembered segments; that is fine
    // because lookups by parameter or value do not depend on them.
    curve.SetTangents();
}

// Every reading of `curve` against one of a copy of its points, which has read nothing before and so
// walks from the first point.
void ExpectSameAsAFreshCurve(const KedoFloatCurve& curve, float x) {
    CountingAllocator alloc;
    KedoFloatCurve fresh(&alloc);
    // Copies the points with their tangents and flags as they are, so the two curves differ only
    // in what they remember. The copy is rebuilt for each x, since one kept in use would remember
    // segments too.
    for (auto* n = curve.GetFirst(); n; n = n->GetNext()) fresh.Append(n->GetValue());
    const FloatReadings want = Read(fresh, x);
    const FloatReadings got = Read(curve, x);
    EXPECT_TRUE(Same(got.lerpVal, want.lerpVal)) << x << ": " << got.lerpVal << " " << want.lerpVal;
    EXPECT_TRUE(Same(got.lerpU, want.lerpU)) << x << ": " << got.lerpU << " " << want.lerpU;
    EXPECT_TRUE(Same(got.splineVal, want.splineVal)) << x << ": " << got.splineVal << " " << want.splineVal;
    EXPECT_TRUE(Same(got.segmentValue, want.segmentValue)) << x;
    EXPECT_TRUE(Same(got.segmentSpeed, want.segmentSpeed)) << x;
}

// A lookup may resume only when x is above everything ahead of the remembered segment. In the
// third shape LerpU(15) ends in the pair with values 3 and 18, with 12 as the largest value ahead.
// LerpU(5) must then start over, as the pair 4 and 10 at the front brackets it first.
TEST(KedoFloatCurve, RememberedSegmentsReadAsTheWalkFromTheFirstPoint) {
    const std::vector<std::vector<FloatPoint>> shapes = {
        // Rising parameters and values, one segment broken.
        {Key(0, 0), Key(1.5f, 2), Key(3, 2.5f), Key(4, 6, 1), Key(7, 9), Key(9.25f, 14), Key(12, 15),
         Key(20, 21)},
        // Repeated parameters and values: the first pair that reaches x wins.
        {Key(0, 0), Key(2, 3), Key(2, 3), Key(2, 5), Key(6, 5), Key(6, 8), Key(6, 8), Key(10, 12)},
        // Values that fall and rise again, so an inverse lookup's first bracketing pair may lie far back.
        {Key(0, 4), Key(2, 10), Key(4, 1), Key(6, 12), Key(8, 3), Key(10, 18), Key(14, 2), Key(20, 20)},
        // Parameters out of order and one that is not a number.
        {Key(0, 0), Key(5, 5), Key(3, 8), Key(std::nanf(""), 9), Key(8, 11), Key(6, 4), Key(12, 16)},
        // A single point.
        {Key(4, 7)},
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        const std::vector<std::vector<float>> orders = ReadingOrders();
        for (size_t o = 0; o < orders.size(); ++o) {
            SCOPED_TRACE(testing::Message() << "shape " << s << " order " << o);
            CountingAllocator alloc;
            KedoFloatCurve curve(&alloc);
            Fill(curve, shapes[s]);
            // One curve serves the whole order, so what a reading remembers carries over to the
            // next.
            for (float x : orders[o]) ExpectSameAsAFreshCurve(curve, x);
        }
    }
}

// Each change below would mislead a lookup that started from a segment remembered before it: the
// first reading after it lies above every parameter ahead of that segment.
TEST(KedoFloatCurve, ChangingThePointsForgetsTheRememberedSegments) {
    CountingAllocator alloc;
    KedoFloatCurve curve(&alloc);
    Fill(curve, {Key(0, 0), Key(2, 4), Key(4, 6), Key(6, 12), Key(8, 13)});
    const auto readAll = [&] {
        // The round ends and begins with 7.5. The segment remembered last is therefore the one the
        // first reading after a change would resume from.
        for (float x : {7.5f, 12.5f, 0.5f, 3.0f, 5.0f, 6.5f, 7.5f}) ExpectSameAsAFreshCurve(curve, x);
    };
    readAll();
    // A point put into the segment the last lookup ended in: (6, 8) is no longer a segment.
    curve.InsertAfter(curve.GetLast()->GetPrev(), Key(6.2f, 12.5f));
    // Resuming from the old pair (6, 8) would give 12 + 1.5 * 1 / 2 = 12.75 at 7.5. The segment is
    // now (6.2, 8), which gives 12.5 + 1.3 * 0.5 / 1.8, about 12.86.
    readAll();
    // The points the last lookup ended on taken out (their storage goes back to the heap).
    curve.Remove(curve.GetLast()->GetPrev());
    curve.Remove(curve.GetLast());
    readAll();
    curve.Prepend(Key(-2, -3));
    readAll();
    curve.RemoveAll();
    readAll();
    curve.Append(Key(1, 1));
    curve.Append(Key(9, 2));
    // 7.5 now lies between the keys at 1 and 9. As a value it is above both of theirs, so LerpU
    // falls back to the last point's u, 9.
    readAll();
}

TEST(KedoVectorCurve, RememberedSegmentsReadAsTheWalkFromTheFirstPoint) {
    const std::vector<VectorPoint> keys = {
        Key(0.0f, KedoVector3(0, 0, 0), 0),    Key(2.0f, KedoVector3(10, 1, -3), 4),
        Key(2.0f, KedoVector3(11, 2, -3), 0),  Key(5.5f, KedoVector3(20, -4, 6), 3),
        Key(9.0f, KedoVector3(22, 0, 9), 5),   Key(13.0f, KedoVector3(30, 7, 1), 2),
        Key(20.0f, KedoVector3(31, 8, -2), 6),
    };
    // The order matters: CalculateCurve blends with the tangents it finds, so they have to be set
    // first. Two keys share the parameter 2, which puts a jump in the curve, and the refinement
    // adds 15 points to the 7 keys.
    const auto build = [&](KedoVectorCurve& curve) {
        for (const VectorPoint& k : keys) curve.Append(k);
        curve.SetTangents();
        curve.CalculateCurve();
    };
    for (const std::vector<float>& order : ReadingOrders()) {
        CountingAllocator alloc;
        KedoVectorCurve curve(&alloc);
        build(curve);
        // If refining failed, both curves would hold bare keys and could still agree, so the test
        // stops here instead.
        ASSERT_TRUE(curve.IsCalculated());
        for (float t : order) {
            // Built anew for each t, so its single lookup has no remembered segment to start from.
            // The same build steps give both curves identical points, which the bitwise comparison
            // needs.
            KedoVectorCurve fresh(&alloc);
            build(fresh);
            const KedoVector3 want = fresh.LerpVal(t);
            const KedoVector3 got = curve.LerpVal(t);
            EXPECT_TRUE(Same(got.x, want.x) && Same(got.y, want.y) && Same(got.z, want.z)) << t;
        }
    }
}

} // namespace
