// The "ABT1" block reader: good blocks, and every kind of bad one refused without touching the soup.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/collision/KedoAABBBlock_test.h"

using aabbtest::BlockParts;
using aabbtest::MakeBuilder;
using aabbtest::NodeRecord;

namespace {

// Four squares in a row along x, facing up: a tree of three nodes.
BlockParts FourSquares() {
    std::vector<KedoVector3> v;
    std::vector<aabbtest::Polygon> polygons;
    for (int i = 0; i < 4; ++i) {
        // The squares span x 0 to 2, 3 to 5, 6 to 8 and 9 to 11 and share no vertices, so the soup
        // holds 4 * 4 = 16 vertices and 4 * (1 + 4) = 20 index words. Tests below state these
        // counts outright.
        const float x = float(i) * 3.0f;
        const int first = int(v.size());
        v.insert(v.end(), {{x, 0, 0}, {x, 0, 2}, {x + 2, 0, 2}, {x + 2, 0, 0}});
        polygons.push_back({100 + i, {first, first + 1, first + 2, first + 3}});
    }
    KedoAABB soup;
    soup.Create___(MakeBuilder(v, polygons), nullptr);
    return aabbtest::PartsOf(soup);
}

// A chain: node n has node n + 1 as its back child and a leaf in front; the last has two leaves.
BlockParts Chain(int levels) {
    BlockParts p;
    p.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    p.indices = {7, 0, 2, 1};
    p.nodeCount = levels;
    for (int n = 0; n < levels; ++n) {
        // Word 0 of the index array is the id 7, so the run starts at word 1 and takes three
        // vertex indices. The same leaf word serves the whole chain: n levels give n + 1 leaves,
        // all naming this one triangle.
        const uint32_t leaf = KedoAABBTree::LeafWord(1, 3);
        p.nodes.push_back(
            {{-1, -1, -1}, {1, 1, 1}, {n + 1 < levels ? KedoAABBTree::NodeWord(n + 1) : leaf, leaf}});
    }
    return p;
}

// Remembers the arguments of the last call and how many calls came. The count starts at -1, so
// that a walk which calls nobody cannot pass for one that hands over an empty run.
struct Walked {
    int calls = 0;
    const int* indices = nullptr;
    int count = -1;
    static KedoIntersectStatus Note(void* c, const int* indices, int count, const float*, int) {
        auto* w = static_cast<Walked*>(c);
        ++w->calls;
        w->indices = indices;
        w->count = count;
        // A non-zero answer keeps the walk going; 0 would end it at the first leaf.
        return 1;
    }
};

} // namespace

TEST(KedoAABBLoad, ReadsTheBlockFieldByField) {
    const BlockParts parts = FourSquares();
    KedoAABB soup;
    std::vector<uint8_t> bytes = aabbtest::Write(parts);
    bytes.insert(bytes.end(), {1, 2, 3}); // what follows the block is not the reader's
    KedoFile file(nullptr, "rb");
    ASSERT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    ASSERT_TRUE(soup.Load___(file));
    // The reader must stop right behind the last node and leave the three extra bytes unread.
    EXPECT_EQ(file.Tell(), int(bytes.size()) - 3);
    ASSERT_EQ(soup.GetVertexCount(), 16);
    ASSERT_EQ(soup.GetIndexCount(), 20);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(soup.GetVertices()[i], parts.vertices[size_t(i)]);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(soup.GetIndices()[i], parts.indices[size_t(i)]);
    EXPECT_EQ(soup.GetScale().x, parts.scale[0]);
    EXPECT_EQ(soup.GetScale().z, parts.scale[2]);
    ASSERT_EQ(soup.GetNodeArrayCount(), 3);
    for (int n = 0; n < 3; ++n) {
        const KedoAABBTree& node = soup.GetNodes()[n];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(node.cellMin[k], parts.nodes[size_t(n)].cellMin[k]);
            EXPECT_EQ(node.cellMax[k], parts.nodes[size_t(n)].cellMax[k]);
        }
        EXPECT_EQ(node.child[0], parts.nodes[size_t(n)].child[0]);
        EXPECT_EQ(node.child[1], parts.nodes[size_t(n)].child[1]);
    }
    KedoVector3 normal;
    // The ray drops from y = 1 to y = -1 through the third square, x 6 to 8, which lies at y = 0,
    // so it is met halfway.
    EXPECT_FLOAT_EQ(soup.RayHit({7, 1, 1}, {7, -1, 1}, normal), 0.5f);
}

TEST(KedoAABBLoad, WithoutNodesTheWalksHandOverTheWholeArray) {
    for (int32_t nodeCount : {0, -5}) {
        BlockParts p;
        p.vertices = {0, 0, 0, 0, 0, 2, 2, 0, 0};
        p.indices = {0, 1, 2};
        p.nodeCount = nodeCount;
        KedoAABB soup;
        ASSERT_TRUE(aabbtest::Load(soup, aabbtest::Write(p)));
        EXPECT_EQ(soup.GetNodes(), nullptr);
        Walked box, segment;
        // The query lies far from the triangle, yet a call must come: without nodes there is no
        // box to reject it by.
        soup.ForAllSectors({100, 100, 100}, {101, 101, 101}, Walked::Note, &box);
        soup.ForAllSectorsRayHit({100, 100, 100}, {101, 101, 101}, Walked::Note, &segment);
        for (const Walked& w : {box, segment}) {
            EXPECT_EQ(w.calls, 1);
            EXPECT_EQ(w.indices, soup.GetIndices());
            EXPECT_EQ(w.count, 3);
        }
        KedoVector3 normal;
        EXPECT_FLOAT_EQ(soup.RayHit({0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, normal), 0.5f);
    }
}

TEST(KedoAABBLoad, WrongTagIsRefusedAfterFourBytes) {
    std::vector<uint8_t> bytes = aabbtest::Write(FourSquares());
    // Byte 3 is the last character of the tag, which now reads "ABT2".
    bytes[3] = '2';
    KedoFile file(nullptr, "rb");
    ASSERT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    KedoAABB soup;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(soup.Load___(file));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not an \"ABT1\" block"), std::string::npos);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(soup.GetVertexCount(), 0);
}

TEST(KedoAABBLoad, EveryTruncationIsRefused) {
    const std::vector<uint8_t> bytes = aabbtest::Write(FourSquares());
    // Tries each proper prefix, from no bytes at all to one byte short, so that the cut falls at
    // every possible place in the block.
    for (size_t n = 0; n < bytes.size(); ++n) {
        KedoAABB soup;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(aabbtest::Load(soup, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)))) << n;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(soup.GetIndexCount(), 0);
    }
}

TEST(KedoAABBLoad, BadCountsChildrenAndLeavesAreRefused) {
    using Spoil = std::function<void(BlockParts&)>;
    // The spoil turns the good parts of four squares into bad ones. The message is a piece of the
    // expected report, which ties a refusal to the check meant to catch it and not to some other
    // one.
    struct Case {
        const char* name;
        Spoil spoil;
        const char* message;
    };
    auto leaf = [](int offset, int count) { return KedoAABBTree::LeafWord(offset, count); };
    const Case cases[] = {
        {"vertex count past the end", [](BlockParts& p) { p.vertices.resize(3 * 4); }, "run past its end"},
        {"child beyond the nodes", [](BlockParts& p) { p.nodes[0].child[1] = KedoAABBTree::NodeWord(3); },
         "out of order"},
        {"child is its parent", [](BlockParts& p) { p.nodes[1].child[0] = KedoAABBTree::NodeWord(1); },
         "out of order"},
        {"child before its parent", [](BlockParts& p) { p.nodes[2].child[1] = KedoAABBTree::NodeWord(0); },
         "out of order"},
        {"node with two parents", [](BlockParts& p) { p.nodes[0].child[1] = p.nodes[0].child[0]; },
         "two parents"},
        {"leaf without room for its id", [&](BlockParts& p) { p.nodes[1].child[0] = leaf(0, 3); },
         "outside the index"},
        {"leaf past the index array", [&](BlockParts& p) { p.nodes[1].child[0] = leaf(17, 4); },
         "outside the index"},
        {"leaf naming a missing vertex", [](BlockParts& p) { p.indices[2] = 16; }, "names no vertex"},
        {"leaf naming a negative vertex", [](BlockParts& p) { p.indices[2] = -1; }, "names no vertex"},
        {"tree-less index naming a missing vertex",
         [](BlockParts& p) {
             // Without nodes there are no leaves to say which index words count, so the whole
             // array has to be checked. 16 is one past the last vertex, 15.
             p.nodeCount = 0;
             p.nodes.clear();
             p.indices = {0, 1, 2, 16};
         },
         "names no vertex"},
        {"thirty-three levels", [](BlockParts& p) { p = Chain(33); }, "too deep"},
    };
    // Huge counts, where the writer would have to write gigabytes to produce them.
    auto setWord = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { host::os::StoreLE32(&b[at], v); };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockParts parts = FourSquares();
        c.spoil(parts);
        std::vector<uint8_t> bytes = aabbtest::Write(parts);
        // The spoil leaves four vertices in the block; the count at byte 4, right behind the tag,
        // is overwritten here to claim 17.
        if (std::string(c.name) == "vertex count past the end") setWord(bytes, 4, 17);
        // A soup that holds something keeps it.
        KedoAABB soup;
        ASSERT_TRUE(aabbtest::Load(soup, aabbtest::Write(FourSquares())));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(aabbtest::Load(soup, bytes));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(soup.GetVertexCount(), 16);
        EXPECT_EQ(soup.GetNodeArrayCount(), 3);
    }

    // Counts far beyond the block: the vertex, index and node counts of a four-square block.
    const std::vector<uint8_t> good = aabbtest::Write(FourSquares());
    // With 16 vertices of 12 bytes the index count lies at 8 + 192 = 200. Behind it come 20 index
    // words and the 12 bytes of the scale, so the node count lies at 200 + 4 + 80 + 12 = 296.
    const size_t vertexCountAt = 4, indexCountAt = 8 + 12 * 16, nodeCountAt = indexCountAt + 4 + 4 * 20 + 12;
    for (size_t at : {vertexCountAt, indexCountAt, nodeCountAt}) {
        // A size worked out in 32 bits would wrap for such counts: 0x7FFFFFFF * 12 leaves
        // 0xFFFFFFF4, which is -12 as a signed number and would seem to fit into the rest of the
        // block.
        for (uint32_t huge : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
            if (at == nodeCountAt && huge == 0xFFFFFFFFu) continue; // -1: no tree, which is fine
            std::vector<uint8_t> bytes = good;
            setWord(bytes, at, huge);
            KedoAABB soup;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(aabbtest::Load(soup, bytes)) << at << " " << huge;
            EXPECT_NE(testing::internal::GetCapturedStderr().find("run past its end"), std::string::npos);
        }
    }
}

TEST(KedoAABBLoad, ThirtyTwoLevelsAreWalkedToTheBottom) {
    KedoAABB soup;
    ASSERT_TRUE(aabbtest::Load(soup, aabbtest::Write(Chain(32))));
    EXPECT_EQ(soup.CalcNodeCount(), 32);
    Walked w;
    soup.ForAllSectors({-1, -1, -1}, {1, 1, 1}, Walked::Note, &w);
    // 31 nodes with one leaf each and a last node with two make 33 calls. One level more is
    // refused in the test above, so this is the deepest chain the reader lets through.
    EXPECT_EQ(w.calls, 33);
}

TEST(KedoAABBLoad, DebugSaveStaysWithinTheArrays) {
    // Index counts that are not a multiple of three end the index lines early.
    BlockParts p = FourSquares();
    KedoAABB soup;
    ASSERT_TRUE(aabbtest::Load(soup, aabbtest::Write(p)));
    KedoFile file(nullptr, "rb");
    testing::internal::CaptureStderr();
    soup.DebugSave(file);
    testing::internal::GetCapturedStderr();
    // 20 is 6 * 3 + 2, so the last group of three is incomplete, and reading it whole would go
    // past the array.
    EXPECT_EQ(soup.GetIndexCount() % 3, 2);
}
