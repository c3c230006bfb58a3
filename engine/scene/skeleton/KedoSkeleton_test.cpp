/*
 * Checks the skeleton from file bytes to solved nodes: the loader's bounds checks and defaults,
 * the name lookup, binding to object trees, copying, and the solve pass. Most tests compose a file
 * in memory from words, chunks and effector records, load it, and read the result back through the
 * skeleton's accessors. The binding and solving tests also build small object trees, which
 * AttachObject must walk before SolvePose has nodes to write into. Skeletons hold plain pointers
 * into those trees, so the tests release the skeleton first and the tree's root afterwards.
 */
#include "engine/scene/skeleton/KedoSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/skeleton/SkeletonBuilder_test.h"

using namespace skeltest;

namespace {

TEST(KedoSkeleton, LoadsEffectorsAfterUnrecognisedChunks) {
    // The header holds 20 bytes of "ANIM", 8 of "JUNK" and 72 of "SKEL" (8 of chunk header, 4 of
    // count, 3 records of 20). The loader's remaining count thus goes 100, 80, 72, 0. The empty
    // "JUNK" chunk shows that a length of 0 still moves on by its own header.
    const std::string body =
        Chunk("ANIM", std::string(12, 'x')) + Chunk("JUNK", "") +
        Chunk("SKEL", Effectors({{"hip", 0, 1.0f, 2.0f, 3.0f}, {"knee", 2, 0.5f, 0.25f, -1.0f}, {"eye", 1}}));
    KedoSkeleton* s = Load(Chunk("HEDR", body));
    ASSERT_EQ(s->GetEffectorCount(), 3);
    EXPECT_EQ(s->GetVersion(), 0);
    const KedoSkeletonEndEffectorNode& knee = s->GetEffector(1);
    EXPECT_EQ(knee.nameCRC, Crc("knee"));
    EXPECT_EQ(knee.GetEffectorType(), 2);
    // Stored as bend, upper, lower; kept as x upper, y lower, z bend.
    EXPECT_EQ(knee.offset.x, 0.5f);
    EXPECT_EQ(knee.offset.y, 0.25f);
    EXPECT_EQ(knee.offset.z, -1.0f);
    EXPECT_EQ(knee.object, nullptr);
    EXPECT_EQ(s->GetEffector(0).offset.x, 1.0f);

    // Load sets only the effector pointer and freeFlag of a pose, so the other values expected
    // here are the defaults of a new channel and a new pose.
    const KedoEffectorChannel& primary = s->GetPrimaryChannel();
    EXPECT_EQ(primary.GetId(), CalcStrID("primaryChannel", 0));
    EXPECT_EQ(primary.GetAnimation(), nullptr);
    EXPECT_EQ(primary.GetPlays(), 0xFFFFFFFFu);
    EXPECT_EQ(primary.GetPhase(), 0.0f);
    EXPECT_EQ(primary.GetRate(), 0.0f);
    ASSERT_EQ(primary.GetPoseCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const KedoEffectorPose& pose = primary.GetPose(i);
        // Poses point into the skeleton's own effector array, which is why Load sizes that array
        // before it takes any address from it.
        EXPECT_EQ(pose.effector, &s->GetEffector(i));
        EXPECT_EQ(pose.freeFlag, i == 0 ? 1u : 0u);
        EXPECT_EQ(pose.weight, 1.0f);
        EXPECT_EQ(pose.animationWeight, 1.0f);
        EXPECT_EQ(pose.enabled, 1);
        EXPECT_EQ(pose.additive, 0);
        EXPECT_EQ(pose.next, nullptr);
        EXPECT_EQ(pose.rotation.w, 1.0f);
    }
    s->Release();
}

// Kinds 3, 7 and 0xFFFFFFFF lie above kDoubleLink and become 0. The loader compares the kind while
// it is still unsigned; as a signed value 0xFFFFFFFF would be -1, pass the upper bound and be
// kept.
TEST(KedoSkeleton, TagChoosesVersionAndUnknownKindsReadAsFree) {
    struct Case {
        const char* tag;
        int version;
    };
    for (const Case& c : {Case{"SKEL", 0}, Case{"SKL2", 1}}) {
        KedoSkeleton* s =
            Load(File(c.tag, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 7}, {"f", 0xFFFFFFFFu}}));
        EXPECT_EQ(s->GetVersion(), c.version) << c.tag;
        const int kinds[] = {0, 1, 2, 0, 0, 0};
        ASSERT_EQ(s->GetEffectorCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s->GetEffector(i).GetEffectorType(), kinds[i]) << c.tag << " effector " << i;
            EXPECT_EQ(s->GetPrimaryChannel().GetPose(i).freeFlag, kinds[i] == 0 ? 1u : 0u);
        }
        s->Release();
    }
}

// Load returns as soon as it has read one effector chunk. Were the "SKEL" chunk read as well, the
// version would drop to 0 and the count would become 2.
TEST(KedoSkeleton, OnlyTheFirstEffectorChunkIsRead) {
    KedoSkeleton* s =
        Load(Chunk("HEDR", Chunk("SKL2", Effectors({{"a"}})) + Chunk("SKEL", Effectors({{"b"}, {"c"}}))));
    ASSERT_EQ(s->GetEffectorCount(), 1);
    EXPECT_EQ(s->GetVersion(), 1);
    s->Release();
}

// Each of these gives a skeleton without effectors and a message; nothing is read outside the file.
TEST(KedoSkeleton, BadFilesGiveEmptySkeletonWithMessage) {
    const std::string good = Effectors({{"a"}, {"b"}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The file has 52 bytes left after the first two words, so a header length of 1000 fails
    // before any sub-chunk is looked at.
    const std::string hedrTooLong = "HEDR" + Word(1000) + Chunk("SKEL", good);
    // Here the header's 12 bytes do fit the file, so the inner check has to catch it: after the
    // sub-chunk's own 8 bytes 4 remain, and it claims 44.
    const std::string chunkPastHeader = "HEDR" + Word(8 + 4) + "SKEL" + Word(44) + Word(2);
    // Two records need 40 bytes, but the chunk has only 20 after its count word.
    const std::string countPastChunk = Chunk("HEDR", Chunk("SKEL", Effectors({{"a"}}, 2)));
    // The loader multiplies in 64 bits: 4294967295 * 20 is 85899345900, far beyond the chunk. In
    // signed 32-bit arithmetic the count would be -1 and the product -20, which would pass the
    // comparison.
    const std::string hugeCount = Chunk("HEDR", Chunk("SKEL", Effectors({{"a"}}, 0xFFFFFFFFll)));
    // Three bytes cannot hold a tag and a length, so the loader stops at its check for fewer than
    // 8 remaining bytes, before it reads a word.
    const std::string shortSubHeader = Chunk("HEDR", "SKE");
    const std::string countMissing = Chunk("HEDR", Chunk("SKEL", ""));
    // The last two rows reach the message after the loop: "ANIM" is skipped until nothing remains,
    // and an empty header never enters the loop at all.
    const Case cases[] = {
        {"empty file", ""},
        {"first chunk not HEDR", Chunk("MSH2", Chunk("SKEL", good))},
        {"header length past the file", hedrTooLong},
        {"sub-chunk past the header", chunkPastHeader},
        {"count past its chunk", countPastChunk},
        {"count beyond any file", hugeCount},
        {"sub-chunk header cut short", shortSubHeader},
        {"effector chunk without a count", countMissing},
        {"no effector chunk", Chunk("HEDR", Chunk("ANIM", "xyzw"))},
        {"empty header", Chunk("HEDR", "")},
    };
    for (const Case& c : cases) {
        // Capture has to start before the load, because the message is written while the
        // constructor runs. The check relies on Report writing to stderr.
        testing::internal::CaptureStderr();
        KedoSkeleton* s = Load(c.bytes);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s->GetEffectorCount(), 0) << c.what;
        // Rejection comes before either array is sized, so effectors and poses stay equal in
        // number, both 0.
        EXPECT_EQ(s->GetPrimaryChannel().GetPoseCount(), 0) << c.what;
        EXPECT_NE(message.find("Skeleton test.skl"), std::string::npos) << c.what << ": " << message;
        s->Release();
    }
}

TEST(KedoSkeleton, MissingFileGivesEmptySkeletonWithMessage) {
    testing::internal::CaptureStderr();
    // The constructor reports the failure and returns normally, so the caller still gets an object
    // that it must release.
    KedoSkeleton* s = new (false) KedoSkeleton("no-such-skeleton.skl");
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->GetEffectorCount(), 0);
    EXPECT_NE(message.find("no-such-skeleton.skl"), std::string::npos);
    s->Release();
}

TEST(KedoSkeleton, TypeIdentity) {
    // A count of 0 is valid: it needs no record bytes, and the load ends without a message.
    KedoSkeleton* s = Load(File("SKEL", {}));
    EXPECT_EQ(s->GetTypeID(), CalcLowerCRC("KedoSkeleton", 0));
    EXPECT_TRUE(s->IsTypeID(KedoSkeleton::rtti));
    EXPECT_TRUE(s->IsTypeID(KedoUnknown::rtti));
    EXPECT_TRUE(s->IsTypeID(KedoRef::rtti));
    EXPECT_STREQ(s->GetTypeName(), "<Unknown>");
    EXPECT_EQ(s->GetNameCRC(), 0u);
    s->Release();
}

// AttachObject looks names up through this function, so the first match also decides which of
// several effectors with one name gets bound.
TEST(KedoSkeleton, FindEffectorByNameCRCReturnsFirstInFileOrder) {
    KedoSkeleton* s = Load(File("SKEL", {{"x"}, {"twin", 1}, {"twin", 2}}));
    EXPECT_EQ(s->FindEffectorByNameCRC(Crc("twin")), &s->GetEffector(1));
    EXPECT_EQ(s->FindEffectorByNameCRC(Crc("x")), &s->GetEffector(0));
    EXPECT_EQ(s->FindEffectorByNameCRC(Crc("none")), nullptr);
    s->Release();
}

// root -> upper -> lower -> end: a link effector named after a node binds, in a "SKEL" file, to the
// node's parent (the joint that turns); in "SKL2" to the node itself. Free effectors bind to their
// node in both.
TEST(KedoSkeleton, BindingRuleFollowsVersion) {
    KedoObject* root = Node("root");
    KedoObject* upper = Node("upper", root);
    KedoObject* lower = Node("lower", upper);
    KedoObject* end = Node("end", lower);
    struct Case {
        const char* tag;
        uint32_t kind;
        KedoObject* expected;
    };
    const Case cases[] = {
        {"SKEL", 2, lower}, {"SKL2", 2, end}, {"SKEL", 1, lower},
        {"SKL2", 1, end},   {"SKEL", 0, end}, {"SKL2", 0, end},
    };
    // Version and kind come only from the file, so each case loads a new skeleton. The offsets
    // play no part in binding.
    for (const Case& c : cases) {
        KedoSkeleton* s = Load(File(c.tag, {{"end", c.kind, 2.0f, 1.0f, 1.0f}}));
        s->AttachObject(root);
        EXPECT_EQ(s->GetEffector(0).object, c.expected) << c.tag << " kind " << c.kind;
        s->Release();
    }
    // A link effector on the root itself has no joint above it in a "SKEL" file.
    KedoSkeleton* s = Load(File("SKEL", {{"root", 1}}));
    // The walk does match the root, but stores its parent, which is null. The solvers return early
    // on a null node, so such an effector does nothing.
    s->AttachObject(root);
    EXPECT_EQ(s->GetEffector(0).object, nullptr);
    s->Release();
    root->Release();
}

TEST(KedoSkeleton, BindingWalksPreOrderAndKeepsUnfoundBindings) {
    // root -> a -> (dup, b -> dup); root -> c. Pre-order: root, a, dup, b, dup(2), c.
    KedoObject* root = Node("root");
    KedoObject* a = Node("a", root);
    Node("dup", a);
    KedoObject* b = Node("b", a);
    KedoObject* dup2 = Node("dup", b);
    KedoObject* c = Node("c", root);
    KedoSkeleton* s = Load(File("SKL2", {{"dup"}, {"c"}, {"dup"}, {"gone"}}));
    // Both "dup" nodes look up effector 0: the walk binds it first to the child of a, then
    // overwrites it with dup2 under b. Effector 2 is never returned by the lookup.
    s->AttachObject(root);
    EXPECT_EQ(s->GetEffector(0).object, dup2); // the later match overwrites
    EXPECT_EQ(s->GetEffector(1).object, c);
    EXPECT_EQ(s->GetEffector(2).object, nullptr); // only the first effector of a name binds
    EXPECT_EQ(s->GetEffector(3).object, nullptr);

    // Binding to a subtree: the walk starts at the given node and stays below it; names not found
    // there keep their earlier binding.
    s->AttachObject(b);
    // From dup2 the walk climbs back to b, its starting node, and ends there without going on to
    // b's siblings or ancestors, so c is not visited.
    EXPECT_EQ(s->GetEffector(0).object, dup2);
    EXPECT_EQ(s->GetEffector(1).object, c);
    KedoObject* other = Node("other");
    KedoObject* otherC = Node("c", other);
    // The starting node is a leaf with a parent, so exactly one node is visited. The skeleton is
    // now bound into two trees at once.
    s->AttachObject(otherC);
    EXPECT_EQ(s->GetEffector(1).object, otherC);
    EXPECT_EQ(s->GetEffector(0).object, dup2);
    s->Release();
    other->Release();
    root->Release();
}

TEST(KedoSkeleton, CopyKeepsEffectorsAndPosesButResetsChannelState) {
    KedoObject* root = Node("root");
    KedoObject* hand = Node("hand", root);
    KedoSkeleton* s = Load(File("SKL2", {{"root", 0}, {"hand", 1, 1.0f, 2.0f, 3.0f}}));
    s->AttachObject(root);
    KedoEffectorChannel& primary = s->GetPrimaryChannel();
    // These values differ from a new channel's defaults, so the checks on the copy can tell what
    // was carried over (the id) from what was reset.
    primary.SetId(1234);
    primary.SetRate(30.0f);
    primary.SetPlays(3);
    primary.SetRootDeltas({1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    KedoEffectorPose& p1 = primary.GetPose(1);
    p1.position = {4.0f, 5.0f, 6.0f};
    p1.rotation = {0.0f, 0.0f, 1.0f, 0.0f};
    p1.enabled = 0;
    p1.additive = 1;
    p1.weight = 0.25f;
    p1.animationWeight = 0.5f;

    KedoSkeleton* copy = new (false) KedoSkeleton(*s);
    EXPECT_EQ(copy->GetVersion(), 1);
    ASSERT_EQ(copy->GetEffectorCount(), 2);
    EXPECT_EQ(copy->GetEffector(1).object, hand); // still bound to the source's tree
    EXPECT_EQ(copy->GetEffector(1).offset.z, 3.0f);
    const KedoEffectorChannel& c = copy->GetPrimaryChannel();
    EXPECT_EQ(c.GetId(), 1234u);
    EXPECT_EQ(c.GetRate(), 0.0f);
    EXPECT_EQ(c.GetPlays(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetRootPositionDelta().x, 0.0f);
    EXPECT_EQ(c.GetRootRotationDelta().w, 1.0f);
    const KedoEffectorPose& q1 = c.GetPose(1);
    // The copy's poses must point at the copy's effectors. With the source's pointers, solving the
    // copy would move the source's nodes, even after the copy was bound elsewhere.
    EXPECT_EQ(q1.effector, &copy->GetEffector(1));
    EXPECT_EQ(q1.freeFlag, 0u);
    EXPECT_EQ(c.GetPose(0).freeFlag, 1u);
    EXPECT_EQ(q1.position.y, 5.0f);
    EXPECT_EQ(q1.rotation.z, 1.0f);
    EXPECT_EQ(q1.enabled, 0);
    EXPECT_EQ(q1.additive, 1);
    EXPECT_EQ(q1.weight, 1.0f);
    EXPECT_EQ(q1.animationWeight, 1.0f);
    EXPECT_EQ(q1.next, nullptr);

    KedoObject* root2 = Node("root");
    KedoObject* hand2 = Node("hand", root2);
    // Effectors are copied by value, so binding the copy to a second tree leaves the source's
    // binding as it was.
    copy->AttachObject(root2);
    EXPECT_EQ(copy->GetEffector(1).object, hand2);
    EXPECT_EQ(s->GetEffector(1).object, hand);
    copy->Release();
    s->Release();
    root2->Release();
    root->Release();
}

// The solve pass runs each pose through its effector's solver; effectors that are not bound, and a
// double link whose joint has no parent, are passed over.
TEST(KedoSkeleton, SolvePoseAppliesEachKindAndSkipsUnsolvable) {
    KedoObject* root = Node("root");
    KedoObject* base = Node("base", root);
    KedoObject* elbow = Node("elbow", base);
    KedoObject* head = Node("head", root);
    KedoSkeleton* s = Load(File("SKL2", {{"root", 0},
                                         {"elbow", 2, 2.0f, 1.0f, 1.0f},
                                         {"head", 1},
                                         {"unbound", 0},
                                         {"unbound2", 2, 1.0f, 1.0f, 1.0f},
                                         {"root", 2, 1.0f, 1.0f, 1.0f}}));
    s->AttachObject(root);
    // The second "root" effector is never bound (a name binds its first effector); bind it by hand
    // to the root, which has no parent.
    s->GetEffector(5).object = root;
    KedoEffectorChannel& primary = s->GetPrimaryChannel();
    primary.GetPose(0).position = {7.0f, 8.0f, 9.0f};
    primary.GetPose(0).rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    // Links of 2 and 1 reach 3, and the target is 4 away (16 > 9), so the chain is stretched
    // straight: elbow goes to x = 2 and its parent base to the origin.
    primary.GetPose(1).position = {4.0f, 0.0f, 0.0f};
    primary.GetPose(2).position = {0.0f, 5.0f, 0.0f};
    // Moves head off the origin first, so that the zero written by the single-link solver shows.
    head->SetPosition({1.0f, 1.0f, 1.0f});
    s->SolvePose();

    // Pose 5 is solved after pose 0 and drives the same node. Its solver returns at the missing
    // parent before it writes anything, so the values of pose 0 must still be there.
    EXPECT_EQ(root->GetPosition().x, 7.0f);
    EXPECT_EQ(root->GetRotation().y, 1.0f);
    EXPECT_EQ(elbow->GetPosition().x, 2.0f); // the middle joint sits at the upper link's end
    EXPECT_EQ(base->GetPosition().x, 0.0f);
    EXPECT_EQ(head->GetPosition().x, 0.0f); // aimed nodes stay at their parent's origin
    // The target (0, 5, 0) gives a yaw of pi/2 and no pitch, so z is sin(pi/4), about 0.7071.
    EXPECT_NEAR(head->GetRotation().z, std::sqrt(0.5f), 1e-3f);
    s->Release();
    root->Release();
}

} // namespace
