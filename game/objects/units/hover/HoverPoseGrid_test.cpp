/*
 * Checks sampling and rebasing on small animations built in memory, whose poses come from
 * GridPosition and GridRotation. Expected values are mostly decoded from the source animation
 * instead of taken from those formulas, so the quantisation of the source does not count as an
 * error. The rebasing tests then compare each key of the result with the source key minus the
 * neutral pose. Refusals are checked through null results.
 */
#include "game/objects/units/hover/HoverPoseGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/animation/KedoAnimation.h"

namespace {

// A distinct pose per key: positions spread on every axis, rotations about a tilted axis.
KedoVector3 GridPosition(int key, float bias) {
    // Key 5 with bias 0.1 gives (0.3, -0.05, 1.1). The bias has opposite signs on x and y, so
    // mixing up bones or axes shows.
    return {0.1f * float(key % 3) + bias, 0.05f * float(key / 3) - bias, 0.02f * float(key) + 1.0f};
}

KedoQuaternion GridRotation(int key, float bias) {
    // This is the half angle a quaternion needs, so each key turns 0.1 radians further than the
    // one before: key 4 without bias turns 0.4.
    const float half = 0.05f * float(key) + bias;
    const KedoVector3 axis = Normalize(KedoVector3(1.0f, 0.5f, 0.25f));
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// A grid of nine keys for each named bone (frames 0 to 8).
KedoAnimation* MakeGrid(std::initializer_list<const char*> bones) {
    std::vector<animtest::Bone> list;
    float bias = 0.0f;
    for (const char* name : bones) {
        // The bias is captured by value; by reference, every bone would see the value left after
        // the last step of the loop. The first bone gets 0, the second 0.1.
        list.push_back({name, [bias](int f) { return GridPosition(f, bias); },
                        [bias](int f) { return GridRotation(f, bias); }});
        bias += 0.1f;
    }
    // The 8 is the last frame, not the number of keys.
    return animtest::Make(8, 30.0f, list);
}

// Quantised keys repeat their source to within one step of their box.
void ExpectNear(const KedoVector3& a, const KedoVector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectSameRotation(const KedoQuaternion& a, const KedoQuaternion& b, float tolerance = 2e-4f) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so a tolerance of 2e-4 still admits
    // about 0.04 radians.
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

// Lets a unique_ptr give up its animation through Release instead of delete.
struct Released {
    void operator()(KedoAnimation* a) const {
        if (a) a->Release();
    }
};
using Animation = std::unique_ptr<KedoAnimation, Released>;

} // namespace

// The table visits all nine keys, so a wrong row, column or corner choice in GridKeys fails here.
TEST(HoverPoseGrid, FullControlsShowTheirGridKey) {
    Animation fin(MakeGrid({"flap"}));
    const KedoKeyFrameSet& set = (*fin)[0];
    struct Case {
        float throttle, steer;
        int key;
    } const cases[] = {
        {1.0f, 0.0f, 7},  {1.0f, 1.0f, 8},  {1.0f, -1.0f, 6}, {0.0f, 0.0f, 4},   {0.0f, 1.0f, 5},
        {0.0f, -1.0f, 3}, {-1.0f, 0.0f, 1}, {-1.0f, 1.0f, 2}, {-1.0f, -1.0f, 0},
    };
    for (const Case& c : cases) {
        KedoVector3 p;
        KedoQuaternion q;
        HoverPoseGrid::Sample(set, c.throttle, c.steer, p, q);
        const KedoVector3 expected = HoverPoseGrid::DecodePosition(set, c.key);
        // Exact equality is intended: with weights of 0 and 1 the position blend must return the
        // key without rounding. The rotation goes through Interpolate and gets a tolerance.
        EXPECT_EQ(p.x, expected.x) << c.key;
        EXPECT_EQ(p.y, expected.y) << c.key;
        EXPECT_EQ(p.z, expected.z) << c.key;
        ExpectSameRotation(q, HoverPoseGrid::DecodeRotation(set, c.key));
    }
    // Half throttle lies halfway between the neutral and the forward row.
    KedoVector3 p;
    KedoQuaternion q;
    HoverPoseGrid::Sample(set, 0.5f, 0.0f, p, q);
    ExpectNear(p, (HoverPoseGrid::DecodePosition(set, 4) + HoverPoseGrid::DecodePosition(set, 7)) * 0.5f,
               1e-6f);
}

// Two bones with different biases make sure that each set is rebased on its own neutral key and
// not on that of the first.
TEST(HoverPoseGrid, FinRebasedOnItsNeutralKeyOnACopy) {
    Animation fin(MakeGrid({"flap", "pod"}));
    Animation rebased(HoverPoseGrid::RebaseFin(*fin, "test"));
    ASSERT_TRUE(rebased);
    ASSERT_NE(rebased.get(), fin.get());
    ASSERT_EQ(rebased->GetCount(), 2);
    for (int s = 0; s < 2; ++s) {
        const KedoKeyFrameSet& before = (*fin)[s];
        const KedoKeyFrameSet& after = (*rebased)[s];
        EXPECT_EQ(after.nameCRC, before.nameCRC);
        const KedoVector3 p4 = HoverPoseGrid::DecodePosition(before, 4);
        const KedoQuaternion q4 = HoverPoseGrid::DecodeRotation(before, 4);
        // Near zero but not exactly zero, since the offset is quantised again in the new box.
        ExpectNear(HoverPoseGrid::DecodePosition(after, 4), {0.0f, 0.0f, 0.0f});
        ExpectSameRotation(HoverPoseGrid::DecodeRotation(after, 4), KedoQuaternion());
        KedoVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (int k = 0; k < 9; ++k) {
            const KedoVector3 expected = HoverPoseGrid::DecodePosition(before, k) - p4;
            ExpectNear(HoverPoseGrid::DecodePosition(after, k), expected);
            // The conjugate of q4 is written out by hand, so the order of the product is checked
            // independently of the code under test.
            ExpectSameRotation(HoverPoseGrid::DecodeRotation(after, k),
                               KedoQuaternion(-q4.x, -q4.y, -q4.z, q4.w) *
                                   HoverPoseGrid::DecodeRotation(before, k));
            lo = {std::fmin(lo.x, expected.x), std::fmin(lo.y, expected.y), std::fmin(lo.z, expected.z)};
            hi = {std::fmax(hi.x, expected.x), std::fmax(hi.y, expected.y), std::fmax(hi.z, expected.z)};
        }
        // The box is the rebased keys' own: centred on them, half their range plus 0.0001.
        ExpectNear(after.positionOffset, (lo + hi) * 0.5f);
        ExpectNear(after.positionScale, (hi - lo) * 0.5f + KedoVector3(0.0001f, 0.0001f, 0.0001f));
    }
    // The animation the cache holds keeps its absolute poses.
    ExpectNear(HoverPoseGrid::DecodePosition((*fin)[0], 4), GridPosition(4, 0.0f));
}

// The move has four keys per bone and poses unlike the grid's, so subtracting its own key instead
// of fin's neutral one would show.
TEST(HoverPoseGrid, MoveRebasedOnTheGridsNeutralPoseOfItsSet) {
    Animation fin(MakeGrid({"flap", "pod"}));
    Animation move(
        animtest::Make(3, 30.0f,
                       {{"flap", [](int f) { return KedoVector3(0.3f * float(f), 1.0f, 0.0f); },
                         [](int f) { return GridRotation(f, 0.3f); }},
                        {"pod", [](int f) { return KedoVector3(0.0f, -0.2f * float(f), 2.0f); }}}));
    Animation rebased(HoverPoseGrid::RebaseMove(*move, *fin, "test"));
    ASSERT_TRUE(rebased);
    for (int s = 0; s < 2; ++s) {
        const KedoVector3 p4 = HoverPoseGrid::DecodePosition((*fin)[s], 4);
        const KedoQuaternion q4 = HoverPoseGrid::DecodeRotation((*fin)[s], 4);
        const KedoKeyFrameSet& before = (*move)[s];
        const KedoKeyFrameSet& after = (*rebased)[s];
        ASSERT_EQ(after.positionKeys.GetCount(), before.positionKeys.GetCount());
        for (int k = 0; k < before.positionKeys.GetCount(); ++k) {
            // Rebasing changes components only; the timing of the keys must survive.
            EXPECT_EQ(after.positionKeys[k].frame, before.positionKeys[k].frame);
            ExpectNear(HoverPoseGrid::DecodePosition(after, k),
                       HoverPoseGrid::DecodePosition(before, k) - p4);
            ExpectSameRotation(HoverPoseGrid::DecodeRotation(after, k),
                               KedoQuaternion(-q4.x, -q4.y, -q4.z, q4.w) *
                                   HoverPoseGrid::DecodeRotation(before, k));
        }
    }
}

TEST(HoverPoseGrid, GridThatBreaksTheRequirementIsNotRebased) {
    Animation fin(MakeGrid({"flap"}));
    Animation twoSets(MakeGrid({"flap", "pod"}));
    // Fewer sets than the move animation has.
    EXPECT_EQ(HoverPoseGrid::RebaseMove(*twoSets, *fin, "short"), nullptr);
    // Fewer than nine keys in a set.
    Animation small(animtest::Make(3, 30.0f, {{"flap"}}));
    // Frames 0 to 3 give four keys, short of the nine required.
    EXPECT_FALSE(HoverPoseGrid::HasGrid((*small)[0]));
    EXPECT_EQ(HoverPoseGrid::RebaseFin(*small, "small"), nullptr);
    // Both animations have one set, so the set count passes and the refusal comes from the missing
    // keys.
    EXPECT_EQ(HoverPoseGrid::RebaseMove(*fin, *small, "small"), nullptr);
    EXPECT_TRUE(HoverPoseGrid::HasGrid((*fin)[0]));
}
