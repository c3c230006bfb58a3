/*
 * Checks how channels opened on a skeleton blend into its primary poses and root deltas, and that
 * the quicker ways of doing it give the same bits as the plain way. Expected values come from
 * tables worked by hand, compared within a tolerance, or from a second skeleton taken through the
 * same steps by another route, compared byte by byte. Control runs from filling the channels, by
 * hand or from an animation, through advance and mix to solve, after which primary poses or
 * attached nodes are read. The fixture's skeleton starts without channels, so tests needing
 * several alike rigs copy it and release the copies themselves.
 */
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/CountingAllocator_test.h"
#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/SkeletonBuilder_test.h"

using namespace skeltest;

namespace {

// Allowed error per quaternion component where a blended rotation is compared with an exact turn.
// It is far looser than the 1e-5 used for blended positions, so it cannot show that two routes
// agree exactly; tests that need that compare bytes.
constexpr float kTableTolerance = 3e-3f;

// A quaternion holds the sine and cosine of half the angle: a turn of pi/2 gives z = w = 0.7071,
// and 0 gives the identity (0, 0, 0, 1). The work is done in double and narrowed once at the end.
KedoQuaternion TurnZ(double angle) {
    return {0.0f, 0.0f, float(std::sin(angle / 2)), float(std::cos(angle / 2))};
}
KedoQuaternion TurnX(double angle) {
    return {float(std::sin(angle / 2)), 0.0f, 0.0f, float(std::cos(angle / 2))};
}

// Compares by component after bringing got to want's side: a negative dot product flips its sign.
// For instance (0, 0, 0, -1) against the identity has the dot product -1, is flipped and passes.
// Parts that are not a number leave the sign at 1 and then fail the comparisons, so this cannot be
// used for non-finite results.
void ExpectNear(const KedoQuaternion& got, const KedoQuaternion& want, float tolerance, const char* what) {
    // q and -q are one rotation.
    const float sign =
        got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * got.x, want.x, tolerance) << what;
    EXPECT_NEAR(sign * got.y, want.y, tolerance) << what;
    EXPECT_NEAR(sign * got.z, want.z, tolerance) << what;
    EXPECT_NEAR(sign * got.w, want.w, tolerance) << what;
}

// Gives each test a skeleton of two effectors, root at index 0 and arm at index 1, with no channel
// open. The loops up to 2 and the unread masks in the tests rest on that order and count.
class MultiChannel : public testing::Test {
protected:
    // The loaded skeleton serves as the source of the copy and is released at once, so the tests
    // also run on a copy that has outlived this reference to its source.
    void SetUp() override {
        KedoSkeleton* base = Load(File("SKL2", {{"root"}, {"arm", 1}}));
        skeleton = new (false) KedoMultiChannelSkeleton(*base);
        base->Release();
    }
    void TearDown() override { skeleton->Release(); }

    // Sets every pose of the channel.
    static void Pose(KedoEffectorChannel* c, const KedoVector3& p, const KedoQuaternion& q, float weight,
                     uint8_t additive = 0) {
        // Leaves enabled and animationWeight as they are, so a test that needs a disabled channel
        // or a scaled weight has to set those itself. Position and rotation are written straight
        // into the poses; no animation is involved.
        for (int i = 0; i < c->GetPoseCount(); ++i) {
            c->GetPose(i).position = p;
            c->GetPose(i).rotation = q;
            c->GetPose(i).weight = weight;
            c->GetPose(i).additive = additive;
        }
    }

    KedoMultiChannelSkeleton* skeleton = nullptr;
};

// The class adds no type id of its own: it answers with KedoSkeleton's, and a cast from the root
// type to KedoSkeleton must give back the same object. Code that asks for the type therefore
// cannot tell the two classes apart.
TEST_F(MultiChannel, KeepsTheSkeletonsTypeIdentity) {
    EXPECT_EQ(skeleton->GetTypeID(), KedoSkeleton::rtti);
    EXPECT_EQ(KedoCast<KedoSkeleton>(static_cast<KedoUnknown*>(skeleton)), skeleton);
    EXPECT_EQ(skeleton->GetEffectorCount(), 2);
    EXPECT_EQ(skeleton->GetChannels().GetCount(), 0);
}

// The id 7 is opened on both sides of 9, so a search that ran from the end, or an open that reused
// the existing channel, would give the wrong pointer or a count of 2 instead of 3.
TEST_F(MultiChannel, OpenChannelAppendsEvenForAnOpenIdAndFindReturnsTheFirst) {
    KedoEffectorChannel* a = skeleton->OpenChannel(7);
    KedoEffectorChannel* b = skeleton->OpenChannel(9);
    KedoEffectorChannel* c = skeleton->OpenChannel(7);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, c);
    EXPECT_EQ(skeleton->GetChannels().GetCount(), 3);
    EXPECT_EQ(skeleton->FindChannel(7), a);
    EXPECT_EQ(skeleton->FindChannel(9), b);
    EXPECT_EQ(skeleton->FindChannel(8), nullptr);
    EXPECT_EQ(a->GetId(), 7u);
    // Each effector's chain: the primary pose, then the channels in opening order.
    for (int i = 0; i < 2; ++i) {
        const KedoEffectorPose& primary = skeleton->GetPrimaryChannel().GetPose(i);
        EXPECT_EQ(primary.next, &a->GetPose(i));
        EXPECT_EQ(a->GetPose(i).next, &b->GetPose(i));
        EXPECT_EQ(b->GetPose(i).next, &c->GetPose(i));
        EXPECT_EQ(c->GetPose(i).next, nullptr);
        EXPECT_EQ(c->GetPose(i).effector, &skeleton->GetEffector(i));
    }
}

TEST(MultiChannelStorage, OpenChannelWithoutNodeStorageFindsTheOpenChannel) {
    CountingAllocator nodes;
    KedoAllocator* saved = pagingAllocator;
    // The counting allocator has to be in place before the channel is opened and stay there until
    // the skeleton is gone, since the closing check expects the node to come back to it.
    pagingAllocator = &nodes;
    KedoSkeleton* base = Load(File("SKEL", {{"root"}}));
    KedoMultiChannelSkeleton* s = new (false) KedoMultiChannelSkeleton(*base);
    KedoEffectorChannel* first = s->OpenChannel(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(nodes.live, 1);
    // One block is live already, so a cap of 1 refuses the next node. Opening 5 again then falls
    // back to the channel found under that id, while 6 has none to fall back to and gives null;
    // neither call may change the list's count.
    nodes.cap = 1;
    EXPECT_EQ(s->OpenChannel(5), first);
    EXPECT_EQ(s->OpenChannel(6), nullptr);
    EXPECT_EQ(s->GetChannels().GetCount(), 1);
    s->Release();
    EXPECT_EQ(nodes.live, 0); // nodes go back to the allocator they came from
    base->Release();
    pagingAllocator = saved;
}

// Each row: per channel (position x, turn about z, weight, additive, enabled); the mixed pose.
TEST_F(MultiChannel, MixBlendsEachPoseAlongItsChain) {
    struct Channel {
        float x;
        double turn;
        float weight;
        uint8_t additive;
        // Rows that give four values get an enabled channel; a fifth value of 0 disables it.
        uint8_t enabled = 1;
    };
    struct Case {
        const char* what;
        std::vector<Channel> channels;
        float x;
        double turn;
    };
    const double pi = 3.14159265358979323846;
    // The first channel's pose is the starting base whatever its weight or enabled flag, and then
    // each enabled channel is blended onto the result so far. Three channels: 0 is the base and
    // stays 0, then 0 * 0.5 + 4 * 0.5 = 2, then 2 * 0.5 + 10 * 0.5 = 6. An additive first channel
    // is added to itself as base, so 2 + 2 = 4 and pi/4 + pi/4 = pi/2. Additive at half on top of
    // 2 gives 2 + 4 * 0.5 = 4.
    const Case cases[] = {
        {"one channel at full weight", {{2.0f, pi / 2, 1.0f, 0}}, 2.0f, pi / 2},
        {"second at half weight: half-way to it",
         {{2.0f, 0.0, 1.0f, 0}, {4.0f, pi / 2, 0.5f, 0}},
         3.0f,
         pi / 4},
        {"first at half weight still starts the base", {{2.0f, pi / 2, 0.5f, 0}}, 2.0f, pi / 2},
        {"additive first: applied twice", {{2.0f, pi / 4, 1.0f, 1}}, 4.0f, pi / 2},
        {"additive on top at half", {{2.0f, pi / 4, 1.0f, 0}, {4.0f, pi / 2, 0.5f, 1}}, 4.0f, pi / 2},
        {"disabled channel passed over", {{2.0f, 0.0, 1.0f, 0}, {4.0f, pi / 2, 1.0f, 0, 0}}, 2.0f, 0.0},
        {"disabled first channel still gives the base",
         {{2.0f, 0.0, 1.0f, 0, 0}, {4.0f, 0.0, 0.5f, 0}},
         3.0f,
         0.0},
        {"zero weight", {{2.0f, 0.0, 1.0f, 0}, {6.0f, pi / 2, 0.0f, 0}}, 2.0f, 0.0},
        {"three channels", {{0.0f, 0.0, 1.0f, 0}, {4.0f, 0.0, 0.5f, 0}, {10.0f, 0.0, 0.5f, 0}}, 6.0f, 0.0},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the channels of earlier rows out of the chain, where
        // they would take part in the blend.
        KedoMultiChannelSkeleton* s = new (false) KedoMultiChannelSkeleton(*skeleton);
        for (size_t i = 0; i < c.channels.size(); ++i) {
            const Channel& ch = c.channels[i];
            KedoEffectorChannel* channel = s->OpenChannel(unsigned(i));
            Pose(channel, {ch.x, 1.0f, 0.0f}, TurnZ(ch.turn), ch.weight, ch.additive);
            // Pose does not touch the enabled flag, so it is written here for both effectors.
            for (int p = 0; p < channel->GetPoseCount(); ++p) channel->GetPose(p).enabled = ch.enabled;
        }
        s->MixChannels();
        // Both effectors were given the same inputs, so one expected value serves for both; a
        // chain linked wrongly for the arm alone would still show.
        for (int i = 0; i < 2; ++i) {
            const KedoEffectorPose& pose = s->GetPrimaryChannel().GetPose(i);
            EXPECT_NEAR(pose.position.x, c.x, 1e-5f) << c.what;
            ExpectNear(pose.rotation, TurnZ(c.turn), kTableTolerance, c.what);
        }
        s->Release();
    }
}

// The channel's animation weight for an effector scales its blend weight.
TEST_F(MultiChannel, AnimationWeightScalesTheBlend) {
    KedoEffectorChannel* a = skeleton->OpenChannel(1);
    KedoEffectorChannel* b = skeleton->OpenChannel(2);
    Pose(a, {0.0f, 0.0f, 0.0f}, KedoQuaternion(), 1.0f);
    Pose(b, {8.0f, 0.0f, 0.0f}, KedoQuaternion(), 0.5f);
    // The two weights multiply: for the arm 0.5 * 0.5 = 0.25, which takes it from 0 to 8 * 0.25 =
    // 2. The root keeps the blend weight 0.5 and goes to 4, which shows that the scale is held per
    // effector.
    b->GetPose(1).animationWeight = 0.5f;
    skeleton->MixChannels();
    EXPECT_FLOAT_EQ(skeleton->GetPrimaryChannel().GetPose(0).position.x, 4.0f);
    EXPECT_FLOAT_EQ(skeleton->GetPrimaryChannel().GetPose(1).position.x, 2.0f);
}

TEST_F(MultiChannel, MixWithoutChannelsLeavesThePosesAndClearsTheDeltas) {
    KedoEffectorChannel& primary = skeleton->GetPrimaryChannel();
    primary.GetPose(0).position = {1.0f, 2.0f, 3.0f};
    // Starts from deltas that are plainly not zero, so that the zero position and identity
    // rotation read after the mix prove they were cleared. The pose, having no channel in its
    // chain, has to keep what was written to it.
    primary.SetRootDeltas({1.0f, 1.0f, 1.0f}, TurnZ(1.0));
    skeleton->MixChannels();
    EXPECT_EQ(primary.GetPose(0).position.y, 2.0f);
    EXPECT_EQ(primary.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(primary.GetRootRotationDelta().w, 1.0f);
}

// Root deltas blend like poses, with the root effector's pose giving each channel's flags and
// weights, starting from no motion.
TEST_F(MultiChannel, MixBlendsRootDeltasByTheRootPose) {
    struct Case {
        const char* what;
        float weightA, weightB;
        uint8_t additiveB, enabledB;
        float x;
        double turn;
    };
    const double pi = 3.14159265358979323846;
    // Unlike the poses, the deltas start from zero motion and not from the first channel, so a
    // first weight below 1 does count. Half then half: 0 * 0.5 + 2 * 0.5 = 1, then 1 * 0.5 + 4 *
    // 0.5 = 2.5. Full then half: 2, then 2 * 0.5 + 4 * 0.5 = 3, with half of the pi/2 turn.
    // Additive at full weight: 2 + 4 = 6 with the whole turn.
    const Case cases[] = {
        {"full then half", 1.0f, 0.5f, 0, 1, 3.0f, pi / 4},
        {"half then half: no motion is the start", 0.5f, 0.5f, 0, 1, 2.5f, pi / 4},
        {"additive second at full", 1.0f, 1.0f, 1, 1, 6.0f, pi / 2},
        {"second disabled", 1.0f, 1.0f, 0, 0, 2.0f, 0.0},
    };
    for (const Case& c : cases) {
        KedoMultiChannelSkeleton* s = new (false) KedoMultiChannelSkeleton(*skeleton);
        KedoEffectorChannel* a = s->OpenChannel(1);
        KedoEffectorChannel* b = s->OpenChannel(2);
        a->SetRootDeltas({2.0f, 0.0f, 0.0f}, KedoQuaternion());
        b->SetRootDeltas({4.0f, 0.0f, 0.0f}, TurnZ(pi / 2));
        a->GetPose(0).weight = c.weightA;
        b->GetPose(0).weight = c.weightB;
        b->GetPose(0).additive = c.additiveB;
        b->GetPose(0).enabled = c.enabledB;
        b->GetPose(1).enabled = 0; // other effectors' flags do not matter for the root
        s->MixChannels();
        EXPECT_NEAR(s->GetPrimaryChannel().GetRootPositionDelta().x, c.x, 1e-5f) << c.what;
        ExpectNear(s->GetPrimaryChannel().GetRootRotationDelta(), TurnZ(c.turn), kTableTolerance, c.what);
        s->Release();
    }
}

// A skeleton told that nothing reads its root deltas still blends every pose as before and reads
// zero motion; told again that they are read, its next mix gives what it always gives.
TEST_F(MultiChannel, UnreadRootDeltasLeaveThePosesAndReadAsNoMotion) {
    const double pi = 3.14159265358979323846;
    // Builds two skeletons with equal channels, so that the read flag set below is the one
    // difference between them and the poses can be compared as bytes.
    auto make = [&] {
        KedoMultiChannelSkeleton* s = new (false) KedoMultiChannelSkeleton(*skeleton);
        KedoEffectorChannel* a = s->OpenChannel(1);
        KedoEffectorChannel* b = s->OpenChannel(2);
        Pose(a, {1.0f, 0.0f, 0.0f}, TurnZ(0.3), 1.0f);
        Pose(b, {0.0f, 2.0f, 0.0f}, TurnX(0.7), 0.25f);
        a->SetRootDeltas({2.0f, 0.0f, 0.0f}, TurnZ(pi / 2));
        b->SetRootDeltas({4.0f, 0.0f, 0.0f}, KedoQuaternion());
        return s;
    };
    KedoMultiChannelSkeleton* read = make();
    KedoMultiChannelSkeleton* unread = make();
    unread->SetRootDeltasRead(false);
    read->MixChannels();
    unread->MixChannels();
    // These are references into the skeletons, so the checks after the second mix read that mix's
    // results through them.
    const KedoEffectorChannel& r = read->GetPrimaryChannel();
    const KedoEffectorChannel& u = unread->GetPrimaryChannel();
    for (int i = 0; i < r.GetPoseCount(); ++i) {
        EXPECT_EQ(std::memcmp(&r.GetPose(i).position, &u.GetPose(i).position, sizeof(KedoVector3)), 0) << i;
        EXPECT_EQ(std::memcmp(&r.GetPose(i).rotation, &u.GetPose(i).rotation, sizeof(KedoQuaternion)), 0)
            << i;
    }
    // The expected x is 2, then 2 * 0.75 + 4 * 0.25 = 2.5. Seeing motion on the read skeleton
    // shows that the zero on the other comes from the flag and not from channels without deltas.
    EXPECT_NE(r.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(u.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(u.GetRootRotationDelta().w, 1.0f);

    // Setting the flag does not bring back the deltas of the mix that skipped them; another mix is
    // needed. Both skeletons mix again from unchanged channels, which keeps them comparable.
    unread->SetRootDeltasRead(true);
    read->MixChannels();
    unread->MixChannels();
    EXPECT_EQ(std::memcmp(&r.GetRootPositionDelta(), &u.GetRootPositionDelta(), sizeof(KedoVector3)), 0);
    EXPECT_EQ(std::memcmp(&r.GetRootRotationDelta(), &u.GetRootRotationDelta(), sizeof(KedoQuaternion)), 0);
    read->Release();
    unread->Release();
}

// Per step: advance each channel, mix, solve. A walk cycle and an idle cycle on one bone, mixed.
TEST_F(MultiChannel, AdvanceMixAndSolveDriveTheTree) {
    // The nodes carry the names of the effectors, and the tree is attached before the solve, which
    // has nowhere to put the poses without it.
    KedoObject* tree = Node("figure");
    KedoObject* root = Node("root", tree);
    Node("arm", root);
    skeleton->AttachObject(tree);
    KedoAnimation* walk = animtest::Make(
        10, 10.0f, {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); }}, {"arm"}});
    KedoAnimation* idle = animtest::Make(
        4, 4.0f,
        {{"root", [](int) { return KedoVector3(0.0f, 0.0f, 0.0f); }, [](int) { return TurnX(1.0); }},
         {"arm"}});
    KedoEffectorChannel* w = skeleton->OpenChannel(CalcLowerCRC("walk", 0));
    KedoEffectorChannel* i = skeleton->OpenChannel(CalcLowerCRC("idle", 0));
    w->SelectAnimation(walk, 1.0f);
    i->SelectAnimation(idle, 1.0f);
    // Changes the root's weight alone. The walk has reached 0.4 s * 10 = frame 4, so x = 4 * 0.5 +
    // 0 * 0.5 = 2. The walk gives the root no rotation, so the idle's turn of 1.0 about x comes
    // out as 0.5.
    i->GetPose(0).weight = 0.5f;
    EXPECT_TRUE(w->AdvanceTime(0.4f));
    EXPECT_TRUE(i->AdvanceTime(0.4f));
    skeleton->MixChannels();
    skeleton->SolvePose();
    EXPECT_NEAR(root->GetPosition().x, 2.0f, 2e-3f); // half-way from frame 4 of the walk to the idle's 0
    ExpectNear(root->GetRotation(), TurnX(0.5), kTableTolerance, "half the idle's turn");
    walk->Release();
    idle->Release();
    tree->Release();
}

TEST_F(MultiChannel, CopyReopensEveryChannelWithItsState) {
    KedoAnimation* anim = animtest::Make(
        10, 10.0f, {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); }}, {"arm"}});
    KedoEffectorChannel* a = skeleton->OpenChannel(11);
    KedoEffectorChannel* b = skeleton->OpenChannel(22);
    a->SelectAnimation(anim, 2.0f);
    // The argument is a phase, a fraction of the whole cycle, and not a frame number: GetPhase
    // reads the same 0.5 back below.
    a->SetFrame(0.5f);
    a->SetPlays(3);
    // The poses are written after the animation has been chosen and the phase set, so that nothing
    // those calls do to the poses can replace the values the copy is checked for.
    for (int p = 0; p < 2; ++p) {
        a->GetPose(p).enabled = 0;
        a->GetPose(p).additive = 1;
    }
    // The arm's weight is left alone on purpose of the check below: a copied channel takes the
    // root pose's weight for both effectors, so weights that differ between effectors do not
    // survive a copy and have to be set again on it.
    a->GetPose(0).weight = 0.25f;
    a->GetPose(1).position = {9.0f, 9.0f, 9.0f};
    b->GetPose(0).rotation = TurnZ(1.0);

    KedoMultiChannelSkeleton* copy = new (false) KedoMultiChannelSkeleton(*skeleton);
    ASSERT_EQ(copy->GetChannels().GetCount(), 2);
    KedoEffectorChannel* ca = copy->FindChannel(11);
    KedoEffectorChannel* cb = copy->FindChannel(22);
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(ca->GetAnimation(), anim);
    EXPECT_EQ(ca->GetPositionScale(), 2.0f);
    EXPECT_EQ(ca->GetPhase(), 0.5f);
    EXPECT_EQ(ca->GetPlays(), 3u);
    EXPECT_EQ(cb->GetAnimation(), nullptr);
    // The second channel was given neither an animation nor a number of plays, so this also fixes
    // what a newly opened channel starts with.
    EXPECT_EQ(cb->GetPlays(), KedoEffectorChannel::kUnlimitedPlays);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(ca->GetPose(p).enabled, 0);
        EXPECT_EQ(ca->GetPose(p).additive, 1);
        EXPECT_EQ(ca->GetPose(p).weight, 0.25f); // the first pose's weight for every effector
        // The copied poses have to point at the copy's own effectors and hang in the copy's own
        // chains. A pointer carried over from the source would tie the copy to a skeleton that may
        // be released first.
        EXPECT_EQ(ca->GetPose(p).effector, &copy->GetEffector(p));
        EXPECT_EQ(copy->GetPrimaryChannel().GetPose(p).next, &ca->GetPose(p));
        EXPECT_EQ(ca->GetPose(p).next, &cb->GetPose(p));
    }
    EXPECT_EQ(ca->GetPose(1).position.x, 9.0f);
    EXPECT_NEAR(cb->GetPose(0).rotation.z, TurnZ(1.0).z, 1e-6f);
    // The source's chains are untouched.
    EXPECT_EQ(skeleton->GetPrimaryChannel().GetPose(0).next, &a->GetPose(0));
    EXPECT_EQ(b->GetPose(0).next, nullptr);
    copy->Release();
    anim->Release();
}

// Unread poses are neither blended nor solved: their nodes stay as they were while the others
// follow the channels exactly as on a skeleton that reads everything. Once read again, the next
// mix and solve pose them the same, bit for bit; so does a copy made while they were left.
TEST_F(MultiChannel, UnreadPosesAreLeftUntilReadAgain) {
    KedoAnimation* walk =
        animtest::Make(10, 10.0f,
                       {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.0f); },
                         [](int f) { return TurnZ(0.1 * f); }},
                        {"arm", [](int f) { return KedoVector3(0.0f, 0.2f * float(f), 1.0f); },
                         [](int f) { return TurnX(-0.15 * f); }}});
    KedoAnimation* idle = animtest::Make(
        4, 4.0f,
        {{"root", [](int) { return KedoVector3(0.0f, 1.0f, 0.0f); }, [](int) { return TurnX(1.0); }},
         {"arm", [](int f) { return KedoVector3(0.3f * float(f), 0.0f, 0.0f); },
          [](int f) { return TurnZ(0.4 * f); }}});
    struct Rig {
        KedoMultiChannelSkeleton* skeleton;
        KedoObject* tree;
        KedoEffectorChannel *walk, *idle;
    };
    // Attaches a new tree and sets up the channels if the skeleton has none. A copy of a running
    // rig already has channels 1 and 2 with their phase and weights; opening them again would add
    // two more to the blend.
    auto rig = [&](KedoMultiChannelSkeleton* s) {
        KedoObject* tree = Node("figure");
        Node("arm", Node("root", tree));
        s->AttachObject(tree);
        Rig r{s, tree, s->FindChannel(1), s->FindChannel(2)};
        if (!r.walk) {
            r.walk = s->OpenChannel(1);
            r.idle = s->OpenChannel(2);
            r.walk->SelectAnimation(walk, 1.0f);
            r.idle->SelectAnimation(idle, 1.0f);
            // Both effectors get the same weight, which a copied channel needs to blend like its
            // source, since copying spreads the first pose's weight over the others.
            for (int i = 0; i < 2; ++i) r.idle->GetPose(i).weight = 0.3f;
        }
        return r;
    };
    // The idle runs at half the walk's pace, so the two phases drift apart and the steps blend
    // differing pairs of frames.
    auto step = [](Rig& r, float dt) {
        r.walk->AdvanceTime(dt);
        r.idle->AdvanceTime(0.5f * dt);
        r.skeleton->MixChannels();
        r.skeleton->SolvePose();
    };
    auto node = [](const Rig& r, int i) { return r.skeleton->GetEffector(i).object; };
    auto same = [&](const Rig& x, const Rig& y, int i) {
        const KedoObject* a = node(x, i);
        const KedoObject* b = node(y, i);
        return std::memcmp(&a->GetRotation(), &b->GetRotation(), sizeof(KedoQuaternion)) == 0 &&
               std::memcmp(&a->GetPosition(), &b->GetPosition(), sizeof(KedoVector3)) == 0;
    };
    Rig all = rig(new (false) KedoMultiChannelSkeleton(*skeleton));
    Rig left = rig(new (false) KedoMultiChannelSkeleton(*skeleton));
    step(all, 0.05f);
    step(left, 0.05f);
    // Held by value, because the node's own rotation is what must be shown not to change. The step
    // before it has already posed the arm, so the value kept is a solved one.
    const KedoQuaternion armTurn = node(left, 1)->GetRotation();
    // Bit 1 is the arm. The root stays read and has to go on matching the skeleton that reads
    // everything.
    left.skeleton->SetUnread(0b10);
    EXPECT_EQ(left.skeleton->GetUnread(), 0b10u);
    for (float dt : {0.13f, 0.07f, 0.31f}) {
        step(all, dt);
        step(left, dt);
        EXPECT_TRUE(same(all, left, 0)) << dt;
        EXPECT_EQ(std::memcmp(&node(left, 1)->GetRotation(), &armTurn, sizeof armTurn), 0) << dt;
        // Guards against an empty test: if the arm did not move on the fully read rig either, an
        // unchanged arm on the other would prove nothing.
        EXPECT_FALSE(same(all, left, 1)) << dt;
    }
    // A copy made now reads everything.
    Rig copy = rig(new (false) KedoMultiChannelSkeleton(*left.skeleton));
    // The two copies are compared with each other and not with their sources. This one comes from
    // the rig that never left a pose unread, so it shows what the other copy should look like.
    Rig copyOfAll = rig(new (false) KedoMultiChannelSkeleton(*all.skeleton));
    left.skeleton->SetUnread(0);
    // The step of 0 advances nothing, so the arm can match only if clearing its bit brought the
    // channels' poses up to the present phase by itself. The second step checks that they carry on
    // from there.
    for (float dt : {0.0f, 0.11f}) {
        step(all, dt);
        step(left, dt);
        step(copy, dt);
        step(copyOfAll, dt);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(same(all, left, i)) << dt << " node " << i;
            EXPECT_TRUE(same(copyOfAll, copy, i)) << dt << " node " << i;
        }
    }
    for (Rig* r : {&all, &left, &copy, &copyOfAll}) {
        r->skeleton->Release();
        r->tree->Release();
    }
    walk->Release();
    idle->Release();
}

// The one-pass mix and solve must leave every node bit for bit as the mix followed by the solve:
// a free root and a single-link arm, with and without unread poses, over steps that wrap the cycle.
TEST_F(MultiChannel, MixAndSolveInOnePassMatchesMixThenSolve) {
    KedoAnimation* walk =
        animtest::Make(10, 10.0f,
                       {{"root", [](int f) { return KedoVector3(float(f), 0.0f, 0.5f); },
                         [](int f) { return TurnZ(0.2 * f); }},
                        {"arm", [](int f) { return KedoVector3(1.0f, 0.3f * float(f), 0.0f); },
                         [](int f) { return TurnX(-0.25 * f); }}});
    KedoAnimation* idle = animtest::Make(
        4, 4.0f,
        {{"root", [](int) { return KedoVector3(0.0f, 1.0f, 0.0f); }, [](int) { return TurnX(0.7); }},
         {"arm", [](int f) { return KedoVector3(0.4f * float(f), 1.0f, 0.0f); },
          [](int f) { return TurnZ(0.3 * f); }}});
    struct Rig {
        KedoMultiChannelSkeleton* skeleton;
        KedoObject* tree;
        KedoEffectorChannel *walk, *idle;
    };
    // Each call makes a rig with its own skeleton copy, tree and channels, while the animations
    // are shared. Two rigs given equal steps therefore differ just in how they are mixed and
    // solved.
    auto rig = [&]() {
        Rig r{new (false) KedoMultiChannelSkeleton(*skeleton), Node("figure"), nullptr, nullptr};
        Node("arm", Node("root", r.tree));
        r.skeleton->AttachObject(r.tree);
        r.walk = r.skeleton->OpenChannel(1);
        r.idle = r.skeleton->OpenChannel(2);
        r.walk->SelectAnimation(walk, 1.0f);
        r.idle->SelectAnimation(idle, 1.0f);
        for (int i = 0; i < 2; ++i) r.idle->GetPose(i).weight = 0.4f;
        return r;
    };
    // The masks leave nothing unread, then the arm, then swap straight to the root, then nothing
    // again, so poses have to catch up after being left. The walk's ten frames at 10 per second
    // are passed by the fourth step, when 0.05 + 0.37 + 0.21 + 0.6 = 1.23 s have run.
    const struct {
        uint32_t unread;
        float dt;
    } steps[] = {{0u, 0.05f}, {0u, 0.37f}, {0b10u, 0.21f}, {0b10u, 0.6f}, {0b01u, 0.13f}, {0u, 0.9f}};
    Rig twoCalls = rig();
    Rig onePass = rig();
    for (const auto& step : steps) {
        for (Rig* r : {&twoCalls, &onePass}) {
            // Set before the advance, so the channels know which poses to leave out when they move
            // on in this step.
            r->skeleton->SetUnread(step.unread);
            r->walk->AdvanceTime(step.dt);
            r->idle->AdvanceTime(0.5f * step.dt);
        }
        twoCalls.skeleton->MixChannels();
        twoCalls.skeleton->SolvePose();
        onePass.skeleton->MixAndSolvePose();
        // Unread nodes are compared too: both routes must leave them with the same old values, and
        // neither may solve a pose it was told to leave.
        for (int i = 0; i < 2; ++i) {
            const KedoObject* a = twoCalls.skeleton->GetEffector(i).object;
            const KedoObject* b = onePass.skeleton->GetEffector(i).object;
            EXPECT_EQ(std::memcmp(&a->GetRotation(), &b->GetRotation(), sizeof(KedoQuaternion)), 0)
                << step.dt << " node " << i;
            EXPECT_EQ(std::memcmp(&a->GetPosition(), &b->GetPosition(), sizeof(KedoVector3)), 0)
                << step.dt << " node " << i;
        }
    }
    for (Rig* r : {&twoCalls, &onePass}) {
        r->skeleton->Release();
        r->tree->Release();
    }
    walk->Release();
    idle->Release();
}

// Root deltas are worked out when first read, from what the advance and the mix kept. Whatever
// happens to the channels between the mix and the read (another advance, a jump, another
// animation, new weights, another mix of a channel that was read already) the deltas must be
// those read at once, bit for bit, for the channels and for the mix.
TEST_F(MultiChannel, RootDeltasReadLateAreThoseOfTheirAdvanceAndMix) {
    // Makes a root track that moves evenly in x, turns evenly about z and steps unevenly in y: 0,
    // 0.1, 0.2, then back to 0. Frame 4 of the walk is at x = 2.0, y = 0.1. The uneven part makes
    // deltas taken over the wrong span of frames differ.
    auto root = [](float step, double turn) {
        return animtest::Bone{"root",
                              [=](int f) { return KedoVector3(step * float(f), 0.1f * float(f % 3), 0.0f); },
                              [=](int f) { return TurnZ(turn * f); }};
    };
    KedoAnimation* walk = animtest::Make(10, 10.0f, {root(0.5f, 0.05), {"arm"}});
    KedoAnimation* turn = animtest::Make(6, 12.0f, {root(-0.2f, -0.3), {"arm"}});
    // With root motion on, advancing a channel is what gives it its root deltas; no test value is
    // set by hand here.
    walk->SetRootMotion(1);
    turn->SetRootMotion(1);
    struct Rig {
        KedoMultiChannelSkeleton* s;
        KedoEffectorChannel *a, *b;
    };
    // The second channel is additive at 0.4, so the mix depends on the deltas of both channels and
    // on the weight and mode held at the time of the mix, which some cases change before the read.
    auto make = [&] {
        Rig r{new (false) KedoMultiChannelSkeleton(*skeleton), nullptr, nullptr};
        r.a = r.s->OpenChannel(1);
        r.b = r.s->OpenChannel(2);
        r.a->SelectAnimation(walk, 1.0f);
        r.b->SelectAnimation(turn, 2.0f);
        r.b->GetPose(0).weight = 0.4f;
        r.b->GetPose(0).additive = 1;
        return r;
    };
    using Deltas = std::pair<KedoVector3, KedoQuaternion>;
    // Calling the getters is the read that makes owed deltas be worked out, so where this is
    // called decides what a case tests. The pair holds copies, which later advances and mixes
    // cannot change.
    auto deltas = [](const KedoEffectorChannel& c) {
        return Deltas(c.GetRootPositionDelta(), c.GetRootRotationDelta());
    };
    auto same = [](const Deltas& x, const Deltas& y) {
        return std::memcmp(&x.first, &y.first, sizeof x.first) == 0 &&
               std::memcmp(&x.second, &y.second, sizeof x.second) == 0;
    };
    const struct {
        const char* what;
        bool advancesA, advancesB; // only an advance gives a channel new deltas
        std::function<void(Rig&)> between;
    } cases[] = {
        {"nothing", false, false, [](Rig&) {}},
        {"another advance", true, false, [](Rig& r) { r.a->AdvanceTime(0.2f); }},
        {"a jump", false, false, [](Rig& r) { r.a->SetFrame(0.9f); }},
        {"another animation", false, false, [&](Rig& r) { r.a->SelectAnimation(turn, 3.0f); }},
        {"new weights", false, false,
         [](Rig& r) {
             r.b->GetPose(0).weight = 1.0f;
             r.a->GetPose(0).enabled = 0;
         }},
        {"a channel advanced across the wrap, then mixed", false, true,
         [](Rig& r) {
             r.b->SetFrame(0.95f);
             r.b->AdvanceTime(0.1f);
             r.s->MixChannels();
         }},
    };
    for (const auto& c : cases) {
        // Both rigs take the same steps. The first is read right after the mix and gives the
        // expected values; the second is read after the case's disturbance.
        Rig now = make(), late = make();
        for (float dt : {0.15f, 0.4f}) { // the second advance wraps the walk
            for (Rig* r : {&now, &late}) {
                r->a->AdvanceTime(dt);
                r->b->AdvanceTime(dt);
                r->s->MixChannels();
            }
            const Deltas a = deltas(*now.a), b = deltas(*now.b), mix = deltas(now.s->GetPrimaryChannel());
            c.between(late);
            // The case that advances b mixes again: the mix's deltas are then new ones.
            if (!c.advancesB) {
                // The mix is read before either channel of this rig, so its deltas have to come
                // from what the mix itself kept, not from a channel that has been read in the
                // meantime.
                EXPECT_TRUE(same(deltas(late.s->GetPrimaryChannel()), mix)) << c.what << " " << dt;
                EXPECT_TRUE(same(deltas(*late.b), b)) << c.what << " " << dt;
            }
            // A second mix does not give a channel new deltas, so the first channel is still
            // checked in the case that advances the second one and mixes again.
            if (!c.advancesA) {
                EXPECT_TRUE(same(deltas(*late.a), a)) << c.what << " " << dt;
            }
            // The walk moved: these are not the zero deltas.
            EXPECT_NE(mix.first.x, 0.0f) << c.what << " " << dt;
            c.between(now); // keep the two alike for the next step
            // A mix of a channel read already and one of a channel whose deltas are still owed agree.
            EXPECT_TRUE(same(deltas(late.s->GetPrimaryChannel()), deltas(now.s->GetPrimaryChannel())))
                << c.what << " " << dt;
        }
        now.s->Release();
        late.s->Release();
    }
    walk->Release();
    turn->Release();
}

} // namespace

// A first channel at full weight blends onto its own pose; the result must be exactly what the
// general blend gives, for poses near unit length, off it (normalised), far off it (the spherical
// path), with negative zeros, and with non-finite parts; and a second channel still blends on top.
TEST_F(MultiChannel, FullWeightBaseGivesTheGeneralBlendBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The squared lengths decide the path taken: 0.36 + 0.8002 * 0.8002 = 1.00032 is normalised,
    // 0.36 + 0.80003 * 0.80003 = 1.00005 is kept, and 0.39 for the short one is far enough off to
    // go the spherical way.
    const struct {
        const char* what;
        KedoVector3 p;
        KedoQuaternion q;
    } cases[] = {
        {"unit", {1.0f, -2.0f, 3.5f}, TurnZ(0.7)},
        {"slightly long: normalised", {0.25f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.6f, 0.8002f}},
        {"within the tolerance: kept", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.6f, 0.80003f}},
        {"short: the spherical path", {1.0f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.5f}},
        {"negative zeros", {-0.0f, 0.0f, -0.0f}, {-0.0f, -0.0f, 0.0f, -1.0f}},
        {"infinite", {inf, 1.0f, -inf}, {inf, 0.0f, 0.0f, 1.0f}},
        {"not a number", {nan, 0.0f, 1.0f}, {0.0f, nan, 0.0f, 1.0f}},
    };
    // Bytes are compared because == would not do: it calls -0 and 0 equal, hiding a lost sign, and
    // calls a value that is not a number unequal to itself.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto& c : cases) {
        // A negative value stands for no second channel. Zero still opens one, which is not the
        // same in bits: -0 * 1 + 2 * 0 gives +0, so the blend drops the sign of a negative zero
        // that the first channel alone keeps.
        for (const float second : {-1.0f, 0.0f, 0.4f}) {
            KedoMultiChannelSkeleton* s = new (false) KedoMultiChannelSkeleton(*skeleton);
            KedoEffectorChannel* base = s->OpenChannel(1);
            Pose(base, c.p, c.q, 1.0f);
            const KedoVector3 other(2.0f, -1.0f, 0.5f);
            const KedoQuaternion turn = TurnX(0.3);
            if (second >= 0.0f) Pose(s->OpenChannel(2), other, turn, second);
            s->MixChannels();
            // The blend as written for any channel: the base pose onto itself at weight 1, then the
            // second at its weight.
            const float one = 1.0f;
            // Looks like it could be reduced to the pose itself, but an infinite part gives inf *
            // 0 + inf, which is not a number. A shortcut that copies the pose has to give that
            // result too, so the full expression stays here as the reference.
            KedoVector3 p = c.p * (1.0f - one) + c.p * one;
            KedoQuaternion q = Interpolate(c.q, c.q, one);
            if (second >= 0.0f) {
                p = p * (1.0f - second) + other * second;
                q = Interpolate(q, turn, second);
            }
            for (int i = 0; i < 2; ++i) {
                const KedoEffectorPose& pose = s->GetPrimaryChannel().GetPose(i);
                EXPECT_TRUE(same(pose.position, p)) << c.what << ", second channel " << second;
                EXPECT_TRUE(same(pose.rotation, q)) << c.what << ", second channel " << second;
            }
            s->Release();
        }
    }
}
