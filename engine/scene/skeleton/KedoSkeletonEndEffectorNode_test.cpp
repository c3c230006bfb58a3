#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KedoMatrix.h"
#include "engine/scene/skeleton/KedoEffectorPose.h"
#include "engine/scene/skeleton/SkeletonBuilder_test.h"

using namespace skeltest;

namespace {

// The table sine is within 0.0008 of the true one; composed rotations stay within a few steps.
constexpr float kTableTolerance = 3e-3f;
constexpr double kPi = 3.14159265358979323846;

// (x, y, z, w) of the aiming turn written from its definition with exact sines: yaw a, pitch b.
KedoQuaternion Aim(double a, double b) {
    return {float(-std::sin(b / 2) * std::sin(a / 2)), float(std::sin(b / 2) * std::cos(a / 2)),
            float(std::cos(b / 2) * std::sin(a / 2)), float(std::cos(b / 2) * std::cos(a / 2))};
}
KedoQuaternion TurnZ(double c) {
    return {0.0f, 0.0f, float(std::sin(c / 2)), float(std::cos(c / 2))};
}

void ExpectNear(const KedoQuaternion& got, const KedoQuaternion& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kTableTolerance) << what;
    EXPECT_NEAR(got.y, want.y, kTableTolerance) << what;
    EXPECT_NEAR(got.z, want.z, kTableTolerance) << what;
    EXPECT_NEAR(got.w, want.w, kTableTolerance) << what;
}

class EffectorSolve : public testing::Test {
protected:
    void SetUp() override {
        root = Node("root");
        joint = Node("joint", root);
        node = Node("node", joint);
        effector.object = node;
    }
    void TearDown() override { root->Release(); }

    KedoObject* root = nullptr;
    KedoObject* joint = nullptr;
    KedoObject* node = nullptr;
    KedoSkeletonEndEffectorNode effector;
    KedoEffectorPose pose;
};

TEST_F(EffectorSolve, FreeNodeCopiesThePose) {
    pose.position = {1.0f, -2.0f, 3.0f};
    pose.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    effector.SolveFreeNode(pose);
    EXPECT_EQ(node->GetPosition().y, -2.0f);
    EXPECT_EQ(node->GetRotation().x, 0.5f);
}

TEST_F(EffectorSolve, SingleLinkAimsAtThePosePosition) {
    struct Case {
        KedoVector3 target;
        double yaw, pitch;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, kPi / 2, 0.0},  // q = (0, 0, sin(pi/4), cos(pi/4))
        {{3.0f, 0.0f, 0.0f}, 0.0, 0.0},      // straight ahead: identity
        {{0.0f, 0.0f, -2.0f}, 0.0, kPi / 2}, // pitch only
        {{1.0f, 1.0f, -std::sqrt(2.0f)}, kPi / 4, kPi / 4},
        {{-1.0f, 0.0f, 0.0f}, kPi, 0.0},
    };
    for (const Case& c : cases) {
        pose.position = c.target;
        node->SetPosition({5.0f, 5.0f, 5.0f});
        effector.SolveSingleLinkNode(pose);
        ExpectNear(node->GetRotation(), Aim(c.yaw, c.pitch), "aim");
        EXPECT_EQ(node->GetPosition().x, 0.0f);
        EXPECT_EQ(node->GetPosition().z, 0.0f);
    }
    // The pose's own rotation comes first.
    pose.position = {0.0f, 1.0f, 0.0f};
    pose.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
    effector.SolveSingleLinkNode(pose);
    ExpectNear(node->GetRotation(), pose.rotation * Aim(kPi / 2, 0.0), "pose rotation then aim");
}

// Upper link 2, lower link 1: the middle joint's bend c and the root joint's correction s.
TEST_F(EffectorSolve, DoubleLinkBendsTheChainToTheTarget) {
    effector.object = joint;
    struct Case {
        const char* what;
        KedoVector3 target;
        float bend;
        double c, s;
    };
    const double root5 = std::sqrt(5.0);
    const Case cases[] = {
        {"out of reach", {4.0f, 0.0f, 0.0f}, 1.0f, 0.0, 0.0},
        {"exactly at full reach", {3.0f, 0.0f, 0.0f}, 1.0f, 0.0, 0.0},
        {"too close", {0.5f, 0.0f, 0.0f}, 1.0f, kPi, 0.0},
        {"right angle", {float(root5), 0.0f, 0.0f}, 1.0f, kPi / 2, std::atan2(-1.0, 2.0)},
        {"right angle, other side", {float(root5), 0.0f, 0.0f}, -1.0f, -kPi / 2, std::atan2(1.0, 2.0)},
        {"at the origin", {0.0f, 0.0f, 0.0f}, 1.0f, kPi, 0.0},
    };
    for (const Case& c : cases) {
        effector.offset = {2.0f, 1.0f, c.bend};
        pose.position = c.target;
        effector.SolveDoubleLinkNode(pose);
        ExpectNear(joint->GetRotation(), TurnZ(c.c), c.what);
        EXPECT_EQ(joint->GetPosition().x, 2.0f) << c.what;
        EXPECT_EQ(joint->GetPosition().y, 0.0f) << c.what;
        ExpectNear(root->GetRotation(), TurnZ(c.s), c.what); // target on the x axis: no aiming turn
        EXPECT_EQ(root->GetPosition().x, 0.0f) << c.what;
    }
}

// The root joint turns back by s, then by the pose's rotation, then aims at the target.
TEST_F(EffectorSolve, DoubleLinkRootComposesCorrectionPoseAndAim) {
    effector.object = joint;
    effector.offset = {2.0f, 1.0f, 1.0f};
    pose.position = {0.0f, float(std::sqrt(5.0)), 0.0f};
    pose.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    effector.SolveDoubleLinkNode(pose);
    const KedoQuaternion want = (TurnZ(std::atan2(-1.0, 2.0)) * pose.rotation) * Aim(kPi / 2, 0.0);
    ExpectNear(root->GetRotation(), want, "root joint");
    ExpectNear(joint->GetRotation(), TurnZ(kPi / 2), "middle joint");
}

// A link of length 0 leaves no triangle: the chain is solved straight instead of dividing by 0.
TEST_F(EffectorSolve, DoubleLinkWithZeroLinkStaysFinite) {
    effector.object = joint;
    struct Case {
        float upper, lower, distance;
    };
    const Case cases[] = {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 1.5f}};
    for (const Case& c : cases) {
        effector.offset = {c.upper, c.lower, 1.0f};
        pose.position = {c.distance, 0.0f, 0.0f};
        effector.SolveDoubleLinkNode(pose);
        const KedoQuaternion& q = joint->GetRotation();
        const KedoQuaternion& r = root->GetRotation();
        EXPECT_TRUE(std::isfinite(q.z) && std::isfinite(q.w) && std::isfinite(r.z) && std::isfinite(r.w))
            << c.upper << " " << c.lower << " " << c.distance;
    }
    // At exactly the one link's length the straight chain is the answer.
    effector.offset = {0.0f, 1.0f, 1.0f};
    pose.position = {1.0f, 0.0f, 0.0f};
    effector.SolveDoubleLinkNode(pose);
    ExpectNear(joint->GetRotation(), TurnZ(0.0), "straight");
}

TEST_F(EffectorSolve, UnboundOrParentlessEffectorsWriteNothing) {
    pose.position = {1.0f, 2.0f, 3.0f};
    node->SetPosition({9.0f, 9.0f, 9.0f});
    root->SetPosition({8.0f, 8.0f, 8.0f});
    KedoSkeletonEndEffectorNode unbound;
    unbound.offset = {1.0f, 1.0f, 1.0f};
    unbound.SolveFreeNode(pose);
    unbound.SolveSingleLinkNode(pose);
    unbound.SolveDoubleLinkNode(pose);
    effector.object = root; // a double link on a node without parent
    effector.offset = {1.0f, 1.0f, 1.0f};
    effector.SolveDoubleLinkNode(pose);
    EXPECT_EQ(root->GetPosition().x, 8.0f);
    EXPECT_EQ(node->GetPosition().x, 9.0f);
}

TEST(KedoSkeletonEndEffectorNode, DefaultsToAnUnboundFreeEffector) {
    KedoSkeletonEndEffectorNode e;
    EXPECT_EQ(e.GetEffectorType(), 0);
    EXPECT_EQ(e.nameCRC, 0u);
    EXPECT_EQ(e.object, nullptr);
    EXPECT_EQ(e.offset.x, 0.0f);
}

} // namespace

namespace {

struct CountingWatcher : KedoObject::PositionWatcher {
    int told = 0;
    void PositionChanged(KedoObject*) override { ++told; }
};

} // namespace

// Solving a free node again with the same pose leaves it exactly as it was; a change of sign of a
// zero is a change; a position watcher hears of every solve, moved or not.
TEST_F(EffectorSolve, FreeNodeSolvedAgainKeepsItsPlacementAndTellsItsWatcher) {
    CountingWatcher watcher;
    node->SetPositionWatcher(&watcher);
    const KedoQuaternion q(0.0f, 0.6f, 0.0f, 0.8f);
    const struct {
        const char* what;
        KedoVector3 p;
        KedoQuaternion q;
    } steps[] = {
        {"first", {1.0f, 2.0f, 3.0f}, q},
        {"same again", {1.0f, 2.0f, 3.0f}, q},
        {"negative zero", {-0.0f, 2.0f, 3.0f}, {-0.0f, 0.6f, 0.0f, 0.8f}},
        {"positive zero again", {0.0f, 2.0f, 3.0f}, q},
        {"moved", {1.0f, 2.5f, 3.0f}, TurnZ(0.4)},
    };
    int solves = 0;
    for (const auto& step : steps) {
        pose.position = step.p;
        pose.rotation = step.q;
        effector.SolveFreeNode(pose);
        ++solves;
        EXPECT_EQ(std::memcmp(&node->GetPosition(), &step.p, sizeof step.p), 0) << step.what;
        EXPECT_EQ(std::memcmp(&node->GetRotation(), &step.q, sizeof step.q), 0) << step.what;
        // The node's matrix rows follow its rotation.
        const KedoMatrix rows = node->GetObjectMatrix();
        const KedoMatrix want(step.q, step.p);
        EXPECT_EQ(std::memcmp(&rows, &want, sizeof rows), 0) << step.what;
        EXPECT_EQ(watcher.told, solves) << step.what;
    }
    node->SetPositionWatcher(nullptr);
}
