#include "engine/scene/skeleton/KedoEffectorChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/KedoMatrix.h"
#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/SkeletonBuilder_test.h"

using namespace skeltest;

namespace {

// Keys are 16-bit: a position keeps about 1/32767 of its range, a rotation component about 3e-5;
// spherical interpolation uses the table sine.
constexpr float kKeyTolerance = 2e-3f;

KedoQuaternion TurnZ(float angle) {
    return {0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
}

TEST(KedoEffectorChannel, QuantisePhaseWrapsIntoOneCycle) {
    struct Case {
        float phase, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.25f, 0.25f},
        {1.25f, 0.25f},
        {-0.25f, 0.75f},
        {1.0f, 0.0f},
        {-1.0f, 0.0f},
        {0.99999f, 65535.0f / 65536.0f}, // truncated to the last step
        {0.3f, 19660.0f / 65536.0f},
        {-0.00001f, 0.0f}, // less than a step below 0 truncates to 0
        {std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(KedoEffectorChannel::QuantisePhase(c.phase), c.expected) << c.phase;
}

class ChannelTest : public testing::Test {
protected:
    void SetUp() override { skeleton = Load(File("SKL2", {{"root"}, {"arm"}})); }
    void TearDown() override {
        skeleton->Release();
        for (KedoAnimation* a : animations) a->Release();
    }
    KedoAnimation* Animation(int frames, float rate, const std::vector<animtest::Bone>& bones) {
        animations.push_back(animtest::Make(frames, rate, bones));
        return animations.back();
    }
    KedoEffectorChannel& Primary() { return skeleton->GetPrimaryChannel(); }

    KedoSkeleton* skeleton = nullptr;
    std::vector<KedoAnimation*> animations;
};

TEST_F(ChannelTest, SelectAnimationTakesRateScaleAndSamplesTheStart) {
    KedoAnimation* a = Animation(10, 15.0f,
                                 {{"root", [](int f) { return KedoVector3(float(f), 1.0f, 0.0f); }},
                                  {"arm", [](int f) { return KedoVector3(0.0f, float(f), 0.0f); }}});
    KedoEffectorChannel& c = Primary();
    c.SetFrame(0.5f); // nothing happens without an animation
    EXPECT_EQ(c.GetPhase(), 0.0f);
    c.SelectAnimation(a, 2.0f);
    EXPECT_EQ(c.GetAnimation(), a);
    EXPECT_EQ(c.GetRate(), 15.0f);
    EXPECT_EQ(c.GetPositionScale(), 2.0f);
    EXPECT_EQ(c.GetPhase(), 0.0f);
    EXPECT_NEAR(c.GetPose(0).position.y, 2.0f, kKeyTolerance);
    c.SetFrame(0.5f);
    EXPECT_NEAR(c.GetPose(0).position.x, 10.0f, kKeyTolerance); // frame 5, scaled by 2
    EXPECT_NEAR(c.GetPose(1).position.y, 10.0f, kKeyTolerance);
    c.SelectAnimation(a, 1.0f);
    EXPECT_EQ(c.GetPhase(), 0.0f);

    c.SelectAnimation(nullptr, 5.0f);
    EXPECT_EQ(c.GetAnimation(), nullptr);
    EXPECT_EQ(c.GetPositionScale(), 1.0f);
    EXPECT_EQ(c.GetRate(), 15.0f);
    EXPECT_FALSE(c.AdvanceTime(1.0f));
}

// Sets are matched to effectors in order; a set that names no effector holds the walk there.
TEST(KedoEffectorChannelWeights, SelectAnimationMatchesSetsInEffectorOrder) {
    struct Case {
        std::vector<const char*> sets;
        std::vector<float> expected; // for effectors a, b, c, d
    };
    const Case cases[] = {
        {{"a", "b", "c", "d"}, {0.5f, 0.6f, 0.7f, 0.8f}},
        {{"a", "x", "c", "d"}, {0.5f, 0.0f, 0.0f, 0.0f}},
        {{"a", "b"}, {0.5f, 0.6f, 0.0f, 0.0f}},
        {{"b", "c"}, {0.0f, 0.5f, 0.6f, 0.0f}},
        {{}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        KedoSkeleton* s = Load(File("SKEL", {{"a"}, {"b"}, {"c"}, {"d"}}));
        std::vector<animtest::Bone> bones;
        for (const char* name : c.sets) bones.push_back({name});
        KedoAnimation* a = animtest::Make(4, 4.0f, bones);
        for (int i = 0; i < a->GetCount(); ++i) (*a)[i].weight = 0.5f + 0.1f * float(i);
        s->GetPrimaryChannel().SelectAnimation(a, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(s->GetPrimaryChannel().GetPose(i).animationWeight, c.expected[size_t(i)])
                << "sets " << c.sets.size() << ", effector " << i;
        s->Release();
        a->Release();
    }
}

TEST_F(ChannelTest, AdvanceTimeMovesThePhaseByRateOverFrames) {
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(Animation(60, 30.0f, {{"root"}, {"arm"}}), 1.0f);
    EXPECT_TRUE(c.AdvanceTime(0.5f));
    EXPECT_EQ(c.GetPhase(), 0.25f);
    c.SetRate(-30.0f); // backwards
    EXPECT_TRUE(c.AdvanceTime(0.25f));
    EXPECT_EQ(c.GetPhase(), 0.125f);
}

// With plays 2 the first run off the end wraps, the second stops on the last step.
TEST_F(ChannelTest, PlaysCountRunsOffTheEnds) {
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(
        Animation(10, 10.0f, {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); }}, {"arm"}}),
        1.0f);
    c.SetPlays(2);
    c.SetFrame(0.9f);
    EXPECT_TRUE(c.AdvanceTime(0.2f));
    EXPECT_EQ(c.GetPlays(), 1u);
    EXPECT_NEAR(c.GetPhase(), 0.1f, 2.0f / 65536.0f);
    EXPECT_TRUE(c.AdvanceTime(0.95f));
    EXPECT_EQ(c.GetPlays(), 0u);
    EXPECT_EQ(c.GetPhase(), KedoEffectorChannel::kLastPhase);
    const float x = c.GetPose(0).position.x;
    c.GetPose(1).position = {3.0f, 3.0f, 3.0f};
    EXPECT_FALSE(c.AdvanceTime(0.1f));
    EXPECT_EQ(c.GetPhase(), KedoEffectorChannel::kLastPhase);
    EXPECT_EQ(c.GetPose(0).position.x, x); // poses stay as they are
    EXPECT_EQ(c.GetPose(1).position.x, 3.0f);

    // Backwards, once: stops on the start.
    c.SetPlays(1);
    c.SetRate(-10.0f);
    c.SetFrame(0.1f);
    EXPECT_TRUE(c.AdvanceTime(0.2f));
    EXPECT_EQ(c.GetPlays(), 0u);
    EXPECT_EQ(c.GetPhase(), 0.0f);
    EXPECT_FALSE(c.AdvanceTime(0.2f));

    // Backwards with plays left: wraps to the end.
    c.SetPlays(KedoEffectorChannel::kUnlimitedPlays);
    c.SetFrame(0.1f);
    EXPECT_TRUE(c.AdvanceTime(0.2f));
    EXPECT_EQ(c.GetPlays(), 0xFFFFFFFEu);
    EXPECT_NEAR(c.GetPhase(), 0.9f, 1.0f / 65536.0f);
}

// A cycle of no frames has no time to run through: it holds its pose instead of dividing by 0.
TEST_F(ChannelTest, ZeroFrameAnimationHoldsItsPose) {
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(
        Animation(0, 30.0f, {{"root", [](int) { return KedoVector3(1.0f, 2.0f, 3.0f); }}, {"arm"}}), 1.0f);
    EXPECT_TRUE(c.AdvanceTime(0.5f));
    EXPECT_EQ(c.GetPhase(), 0.0f);
    EXPECT_NEAR(c.GetPose(0).position.y, 2.0f, kKeyTolerance);
    EXPECT_EQ(c.GetPlays(), KedoEffectorChannel::kUnlimitedPlays);
}

struct Fired {
    int code;
    const KedoObject* root;
    const KedoEffectorChannel* channel;
};
std::vector<Fired> gFired;
void Record(int code, const KedoObject* root, const KedoEffectorChannel& channel) {
    gFired.push_back({code, root, &channel});
}

// An event from frame 1 to frame 2 of a 4-frame cycle played at one cycle a second.
TEST_F(ChannelTest, EventsFireOverEachAdvanceWithTheBoundRoot) {
    KedoAnimation* a = Animation(4, 4.0f, {{"root"}, {"arm"}});
    a->GetEvents().Append({16384, 32768, Record});
    KedoObject* tree = Node("figure");
    Node("arm", Node("root", tree));
    skeleton->AttachObject(tree);
    ASSERT_EQ(skeleton->GetEffector(0).object->GetParent(), tree);
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(a, 1.0f);

    struct Step {
        float dt;
        std::vector<int> codes;
    };
    // Entering, staying inside, leaving, after it, wrapping past the end (the interval 0.9 to 1.05
    // lies beyond the event), then passing over the whole event in one advance.
    const Step steps[] = {{0.3f, {0}}, {0.15f, {2}}, {0.15f, {1}}, {0.3f, {}}, {0.15f, {}}, {0.6f, {0, 1}}};
    for (const Step& s : steps) {
        gFired.clear();
        c.AdvanceTime(s.dt);
        ASSERT_EQ(gFired.size(), s.codes.size()) << "at phase " << c.GetPhase();
        for (size_t i = 0; i < s.codes.size(); ++i) {
            EXPECT_EQ(gFired[i].code, s.codes[i]);
            EXPECT_EQ(gFired[i].root, tree);
            EXPECT_EQ(gFired[i].channel, &c);
        }
    }

    // Unbound, the callbacks get no root.
    KedoSkeleton* loose = Load(File("SKL2", {{"root"}, {"arm"}}));
    loose->GetPrimaryChannel().SelectAnimation(a, 1.0f);
    gFired.clear();
    loose->GetPrimaryChannel().AdvanceTime(0.3f);
    ASSERT_EQ(gFired.size(), 1u);
    EXPECT_EQ(gFired[0].root, nullptr);
    loose->Release();
    tree->Release();
}

// The root walks x = frame over a 10-frame cycle, then the closing key returns it to the start.
TEST_F(ChannelTest, RootMotionIsTheRootsMoveInItsStartFrame) {
    const float quarter = 3.14159265f / 2.0f;
    KedoAnimation* a = Animation(10, 10.0f,
                                 {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); },
                                   [=](int) { return TurnZ(quarter); }},
                                  {"arm", [](int f) { return KedoVector3(0.0f, float(f), 0.0f); }}});
    a->SetRootMotion(1);
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(a, 1.0f);
    c.GetPose(0).position = {7.0f, 7.0f, 7.0f};
    ASSERT_TRUE(c.AdvanceTime(0.5f));
    // (5, 0, 0) in the parent's frame, seen from a root turned a quarter about z.
    const KedoMatrix m(TurnZ(quarter), KedoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(c.GetRootPositionDelta().x, 5.0f * m(0, 0), kKeyTolerance);
    EXPECT_NEAR(c.GetRootPositionDelta().y, 5.0f * m(1, 0), kKeyTolerance);
    EXPECT_NEAR(std::fabs(c.GetRootPositionDelta().y), 5.0f, kKeyTolerance);
    EXPECT_NEAR(c.GetRootRotationDelta().w, 1.0f, kKeyTolerance);
    EXPECT_EQ(c.GetPose(0).position.x, 7.0f); // the root pose is not sampled
    EXPECT_NEAR(c.GetPose(1).position.y, 5.0f, kKeyTolerance);

    // Deltas belong to one advance: a failed one resets them.
    c.SetPlays(0);
    EXPECT_FALSE(c.AdvanceTime(0.1f));
    EXPECT_EQ(c.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(c.GetRootPositionDelta().y, 0.0f);
    EXPECT_EQ(c.GetRootRotationDelta().w, 1.0f);
}

// Wrapping forwards: from frame 9 to the end, then from the start to frame 1; turning 0.1 a frame.
TEST_F(ChannelTest, RootMotionAcrossTheWrapJoinsBothEnds) {
    KedoAnimation* a = Animation(10, 10.0f,
                                 {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); },
                                   [](int f) { return TurnZ(0.1f * float(f)); }},
                                  {"arm"}});
    a->SetRootMotion(1);
    KedoEffectorChannel& c = Primary();
    c.SelectAnimation(a, 1.0f);
    c.SetFrame(0.9f);
    ASSERT_TRUE(c.AdvanceTime(0.2f));
    // About 1 before the end and 1 after the start: 2 along x, turned into the frame of the start
    // rotation (0.9 about z); the turn is 0.1 + 0.1.
    const KedoMatrix m(TurnZ(0.9f), KedoVector3(0.0f, 0.0f, 0.0f));
    const float along = 2.0f;
    EXPECT_NEAR(c.GetRootPositionDelta().x, along * m(0, 0), 5e-3f);
    EXPECT_NEAR(c.GetRootPositionDelta().y, along * m(1, 0), 5e-3f);
    const KedoQuaternion turn = TurnZ(0.2f);
    EXPECT_NEAR(c.GetRootRotationDelta().z, turn.z, 3e-3f);
    EXPECT_NEAR(c.GetRootRotationDelta().w, turn.w, 3e-3f);

    // A backwards wrap takes the plain difference: from frame 1 back past the start to frame 9.
    c.SetRate(-10.0f);
    c.SetFrame(0.1f);
    ASSERT_TRUE(c.AdvanceTime(0.2f));
    const KedoMatrix m1(TurnZ(0.1f), KedoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(c.GetRootPositionDelta().x, 8.0f * m1(0, 0), 5e-3f);
    EXPECT_NEAR(c.GetRootPositionDelta().y, 8.0f * m1(1, 0), 5e-3f);
}

// Copies join the chains of the source's poses, in the order they were made.
TEST_F(ChannelTest, CopyJoinsEachPoseChain) {
    KedoEffectorChannel& primary = Primary();
    primary.SetRate(12.0f);
    primary.GetPose(1).position = {1.0f, 2.0f, 3.0f};
    KedoEffectorChannel first(primary);
    KedoEffectorChannel second(primary);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(primary.GetPose(i).next, &first.GetPose(i));
        EXPECT_EQ(first.GetPose(i).next, &second.GetPose(i));
        EXPECT_EQ(second.GetPose(i).next, nullptr);
        EXPECT_EQ(second.GetPose(i).effector, primary.GetPose(i).effector);
    }
    EXPECT_EQ(second.GetRate(), 12.0f);
    EXPECT_EQ(second.GetId(), primary.GetId());
    EXPECT_EQ(second.GetPose(1).position.z, 3.0f);
    // Copying a copy joins the chain that runs through it.
    KedoEffectorChannel third(first);
    EXPECT_EQ(second.GetPose(0).next, &third.GetPose(0));
    EXPECT_EQ(first.GetPose(0).next, &second.GetPose(0));
    for (int i = 0; i < 2; ++i) primary.GetPose(i).next = nullptr; // the copies die first here
}

} // namespace

// Samples are remembered per animation and shared by every channel that plays it; each channel
// must still get exactly what sampling gives for its own phase, position scale, pose count and
// root handling, and an edit announced with KeysChanged must show.
TEST_F(ChannelTest, SharedSamplesMatchFreshSamplesForEveryChannel) {
    KedoAnimation* a = Animation(10, 10.0f,
                                 {{"root", [](int f) { return KedoVector3(float(f), 1.0f, 0.0f); },
                                   [](int f) { return TurnZ(0.1f * float(f)); }},
                                  {"arm", [](int f) { return KedoVector3(0.0f, float(f), 2.0f); },
                                   [](int f) { return TurnZ(-0.2f * float(f)); }}});
    KedoSkeleton* small = Load(File("SKL2", {{"root"}}));
    KedoEffectorChannel& big = Primary();
    KedoEffectorChannel& one = small->GetPrimaryChannel();
    auto expectFresh = [&](const KedoEffectorChannel& c, const char* what) {
        const int count = c.GetPoseCount() < a->GetCount() ? c.GetPoseCount() : a->GetCount();
        for (int i = a->GetRootMotion() ? 1 : 0; i < count; ++i) {
            KedoQuaternion q;
            KedoVector3 p;
            (*a)[i].Sample(c.GetPhase() * float(a->GetFrameCount()), q, p);
            p = p * c.GetPositionScale();
            EXPECT_EQ(std::memcmp(&c.GetPose(i).rotation, &q, sizeof q), 0) << what << " set " << i;
            EXPECT_EQ(std::memcmp(&c.GetPose(i).position, &p, sizeof p), 0) << what << " set " << i;
        }
    };
    const struct {
        const char* what;
        float bigScale, oneScale, phase;
        bool rootMotion;
    } cases[] = {
        {"same scale", 1.0f, 1.0f, 0.35f, false},
        {"other scale, same phase", 1.0f, 3.0f, 0.35f, false},
        {"other phase", 3.0f, 3.0f, 0.6f, false},
        {"back to the first", 1.0f, 1.0f, 0.35f, false},
        {"root motion at a remembered phase", 1.0f, 1.0f, 0.35f, true},
    };
    for (const auto& c : cases) {
        a->SetRootMotion(c.rootMotion ? 1 : 0);
        big.SelectAnimation(a, c.bigScale);
        one.SelectAnimation(a, c.oneScale);
        big.SetFrame(c.phase);
        one.SetFrame(c.phase);
        expectFresh(big, c.what);
        expectFresh(one, c.what);
    }

    // The arm's keys edited in place after they were sampled at this phase.
    a->SetRootMotion(0);
    KedoKeyFrameSet& arm = (*a)[1];
    for (int k = 0; k < arm.positionKeys.GetCount(); ++k) arm.positionKeys[k].x = 1000;
    a->KeysChanged();
    big.SelectAnimation(a, 1.0f);
    big.SetFrame(0.35f);
    expectFresh(big, "after an edit");
    EXPECT_GT(big.GetPose(1).position.x, 0.0f);
    small->Release();
}

// An advance with root motion starts from the root's sample where the last one ended; whatever
// moved the channel or changed the keys in between must show in the next delta exactly as a
// channel freshly put at that phase gives it.
TEST_F(ChannelTest, RootMotionStartsFromWhereTheChannelIsNow) {
    auto root = [](float turn) {
        return animtest::Bone{"root", [](int f) { return KedoVector3(float(f), 0.5f * float(f * f), 0.0f); },
                              [=](int f) { return TurnZ(turn * float(f)); }};
    };
    KedoAnimation* a = Animation(10, 10.0f, {root(0.1f), {"arm"}});
    KedoAnimation* b = Animation(10, 10.0f, {root(-0.3f), {"arm"}});
    a->SetRootMotion(1);
    b->SetRootMotion(1);
    KedoSkeleton* other = Load(File("SKL2", {{"root"}, {"arm"}}));
    KedoEffectorChannel& c = Primary();
    KedoEffectorChannel& fresh = other->GetPrimaryChannel();
    c.SelectAnimation(a, 1.0f);
    const struct {
        const char* what;
        std::function<void()> between;
    } cases[] = {
        {"one advance after another", [] {}},
        {"again", [] {}},
        {"a jump of the phase", [&] { c.SetFrame(0.55f); }},
        {"the keys flattened", [&] { a->RemoveRootYawAndTrans(nullptr); }},
        {"another animation at the same phase",
         [&] {
             const float phase = c.GetPhase();
             c.SelectAnimation(b, 1.0f);
             c.SetFrame(phase);
         }},
        {"another position scale",
         [&] {
             const float phase = c.GetPhase();
             c.SelectAnimation(b, 2.5f);
             c.SetFrame(phase);
         }},
        {"across the wrap", [&] { c.SetFrame(0.95f); }},
        {"after the wrap", [] {}},
    };
    for (const auto& step : cases) {
        step.between();
        fresh.SelectAnimation(c.GetAnimation(), c.GetPositionScale());
        fresh.SetFrame(c.GetPhase());
        ASSERT_TRUE(c.AdvanceTime(0.07f)) << step.what;
        ASSERT_TRUE(fresh.AdvanceTime(0.07f)) << step.what;
        EXPECT_EQ(std::memcmp(&c.GetRootPositionDelta(), &fresh.GetRootPositionDelta(), sizeof(KedoVector3)),
                  0)
            << step.what;
        EXPECT_EQ(
            std::memcmp(&c.GetRootRotationDelta(), &fresh.GetRootRotationDelta(), sizeof(KedoQuaternion)), 0)
            << step.what;
    }
    // The flattened animation turns and moves its root no more.
    c.SelectAnimation(a, 1.0f);
    ASSERT_TRUE(c.AdvanceTime(0.07f));
    EXPECT_EQ(c.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(c.GetRootRotationDelta().z, 0.0f);
    other->Release();
}

// A channel whose poses are unread leaves them as they are and owes them the sample it skipped:
// the poses still read match a channel that always samples, bit for bit, whatever the advance,
// jump or change of animation (one with fewer sets included), and once the poses are read again
// (or the channel is copied and its copy reads them) every pose does. Partial samples the
// animation keeps for the unread channel never serve a channel that reads every pose.
TEST_F(ChannelTest, UnreadPosesAreOwedTheirSampleUntilRead) {
    auto bone = [](const char* name, float k) {
        return animtest::Bone{name, [=](int f) { return KedoVector3(k * float(f), 1.0f, -k); },
                              [=](int f) { return TurnZ(k * float(f)); }};
    };
    KedoAnimation* a = Animation(12, 10.0f, {bone("root", 0.1f), bone("arm", 0.3f), bone("hand", -0.2f)});
    KedoAnimation* b = Animation(8, 10.0f, {bone("root", -0.2f), bone("arm", 0.05f)}); // no hand set
    KedoSkeleton* keptSkeleton = Load(File("SKL2", {{"root"}, {"arm"}, {"hand"}}));
    KedoSkeleton* leftSkeleton = Load(File("SKL2", {{"root"}, {"arm"}, {"hand"}}));
    KedoEffectorChannel& kept = keptSkeleton->GetPrimaryChannel();
    KedoEffectorChannel& left = leftSkeleton->GetPrimaryChannel();
    constexpr uint32_t kUnread = 0b110; // arm and hand
    left.SetUnread(kUnread);
    auto same = [](const KedoEffectorPose& x, const KedoEffectorPose& y) {
        return std::memcmp(&x.rotation, &y.rotation, sizeof x.rotation) == 0 &&
               std::memcmp(&x.position, &y.position, sizeof x.position) == 0;
    };
    const struct {
        const char* what;
        std::function<void(KedoEffectorChannel&)> step;
        bool pays; // the unread poses are brought up to date first
    } steps[] = {
        {"choose a", [&](KedoEffectorChannel& c) { c.SelectAnimation(a, 1.0f); }, true},
        {"advance", [](KedoEffectorChannel& c) { c.AdvanceTime(0.13f); }, false},
        {"advance again", [](KedoEffectorChannel& c) { c.AdvanceTime(0.21f); }, false},
        {"jump", [](KedoEffectorChannel& c) { c.SetFrame(0.55f); }, false},
        {"choose b, which has no hand", [&](KedoEffectorChannel& c) { c.SelectAnimation(b, 2.0f); }, true},
        {"advance b", [](KedoEffectorChannel& c) { c.AdvanceTime(0.3f); }, false},
        {"back to a at a new scale", [&](KedoEffectorChannel& c) { c.SelectAnimation(a, 0.5f); }, true},
        {"advance a", [](KedoEffectorChannel& c) { c.AdvanceTime(0.4f); }, false},
    };
    for (const auto& s : steps) {
        std::vector<KedoEffectorPose> before(left.GetPoses().GetArray(),
                                             left.GetPoses().GetArray() + left.GetPoseCount());
        // The channel that leaves poses out samples first, so that what it keeps is there to find.
        s.step(left);
        s.step(kept);
        for (int i = 0; i < kept.GetPoseCount(); ++i) {
            if (kUnread >> i & 1u) {
                if (!s.pays) {
                    EXPECT_TRUE(same(left.GetPose(i), before[size_t(i)])) << s.what << " pose " << i;
                }
            } else {
                EXPECT_TRUE(same(left.GetPose(i), kept.GetPose(i))) << s.what << " pose " << i;
            }
        }
        // A copy reading every pose owes nothing.
        KedoEffectorChannel copy(left);
        copy.SetUnread(0);
        for (int i = 0; i < kept.GetPoseCount(); ++i) {
            EXPECT_TRUE(same(copy.GetPose(i), kept.GetPose(i))) << s.what << " copy, pose " << i;
            left.GetPose(i).next = nullptr; // the copy dies first
        }
    }
    // The channel that always samples holds the fresh samples, never the partial ones kept.
    for (int i = 0; i < kept.GetPoseCount(); ++i) {
        KedoQuaternion q;
        KedoVector3 p;
        (*a)[i].Sample(kept.GetPhase() * float(a->GetFrameCount()), q, p);
        p = p * kept.GetPositionScale();
        EXPECT_EQ(std::memcmp(&kept.GetPose(i).rotation, &q, sizeof q), 0) << i;
        EXPECT_EQ(std::memcmp(&kept.GetPose(i).position, &p, sizeof p), 0) << i;
    }
    left.SetUnread(0);
    for (int i = 0; i < kept.GetPoseCount(); ++i) EXPECT_TRUE(same(left.GetPose(i), kept.GetPose(i))) << i;
    keptSkeleton->Release();
    leftSkeleton->Release();
}
