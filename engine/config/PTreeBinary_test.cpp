/*
 * Feeds pre-parsed binary files, built field by field, through PTree::AddFile and checks what the
 * reader makes of them. Most tests pass the bytes to the shared fixture, which puts them on a
 * disc, mounts it, reads the file while capturing stderr, and returns the result, a printed
 * listing of the root and the messages. Tests that need the scopes themselves keep a PTree of
 * their own, since the listing outlives the tree but the scopes do not. The later tests cut the
 * body short, overstate its counts, nest it too deeply or exhaust the engine heap, and expect a
 * partial tree, one message and still a true result.
 */
#include "engine/config/PTree.h"
#include "engine/config/PTreeBinaryTestSupport_test.h"
#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using binary_test::BinaryFile;
using binary_test::Count;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class BinaryReadTest : public binary_test::ReadTest {};

TEST_F(BinaryReadTest, EmptyBodyAddsNothing) {
    const Result r = Read(BinaryFile().U32(0).bytes);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tree, "GlobalScope()\n");
    EXPECT_EQ(r.messages, "");
}

TEST_F(BinaryReadTest, ScopeHandsOutItsArgumentsInOrder) {
    const unsigned int sky = CalcLowerCRC("skyKnownOnlyAsACrc", 0);
    // The file stores the CRC and no name, so the scope can be recognised later only by comparing
    // GetNameCRC with the same CalcLowerCRC result.
    Put("sky.bin", BinaryFile().U32(1).Scope(sky, 2).Int(7).Str("abc").U32(0).bytes);
    Remount();
    PTree tree;
    ASSERT_TRUE(tree.AddFile("sky.bin"));
    // GetGlobalScope resets the root's iterators, so the pointer is fetched once and kept: a
    // second call before the last NextFunction would start again at the first scope.
    FScope* root = tree.GetGlobalScope();
    FScope* scope = root->NextFunction();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetNameCRC(), sky);
    EXPECT_EQ(scope->GetName(), nullptr); // the binary form records no name text
    EXPECT_EQ(scope->NextArgInteger(), 7);
    EXPECT_STREQ(scope->NextArgString(), "abc");
    EXPECT_EQ(scope->NextArgument(), nullptr);
    EXPECT_EQ(scope->GetChild(), nullptr);
    EXPECT_EQ(root->NextFunction(), nullptr);
}

// The values are spelled out as raw fields, so the expected byte order is visible: 0x00000102 must
// give 258, where a little-endian read would give 33619968. The argument count of 8 covers three
// integers, three floats and two strings.
TEST_F(BinaryReadTest, ValuesAreBigEndian) {
    const Result r = Read(BinaryFile()
                              .U32(1)
                              .Scope(1, 8)
                              .U8(1)
                              .U32(0x00000102) // 258
                              .U8(1)
                              .U32(0xFFFFFFFE) // -2
                              .U8(1)
                              .U32(0x80000000) // the most negative integer
                              .U8(2)
                              .U32(0x3FC00000) // 1.5
                              .U8(2)
                              .U32(0xC0000000) // -2.0
                              .U8(2)
                              .U32(0x7F800000) // infinity
                              .U8(0)
                              .U16(0x0003)
                              .U8('a')
                              .U8('"')
                              .U8('c')
                              .U8(0)
                              .U16(0) // empty string
                              .U32(0)
                              .bytes);
    EXPECT_TRUE(r.ok);
    // The listing tells the types apart: integer -2 prints without a point and float -2.0 with
    // one. The quote inside the three-byte string comes out escaped, and the string of length 0
    // still takes its place as an argument.
    EXPECT_EQ(r.tree,
              "GlobalScope() {\n  #00000001(258, -2, -2147483648, 1.5, -2.0, inf, \"a\\\"c\", \"\")\n}\n");
    EXPECT_EQ(r.messages, "");
}

// Child counts alone give the nesting. The root level starts with 2 to come; A leaves 1 and opens
// a level of 2, B opens a level of 1 for C. When C's and B's levels are used up, D is read as A's
// second child, and then E as the root's second.
TEST_F(BinaryReadTest, ChildrenFollowTheirScopeInFileOrder) {
    const Result r = Read(BinaryFile()
                              .U32(2)
                              .Scope(0xA, 1)
                              .Int(1)
                              .U32(2)
                              .Scope(0xB, 0)
                              .U32(1)
                              .Scope(0xC, 0)
                              .U32(0)
                              .Scope(0xD, 0)
                              .U32(0)
                              .Scope(0xE, 0)
                              .U32(0)
                              .bytes);
    EXPECT_EQ(r.tree, "GlobalScope() {\n"
                      "  #0000000A(1) {\n"
                      "    #0000000B() {\n"
                      "      #0000000C()\n"
                      "    }\n"
                      "    #0000000D()\n"
                      "  }\n"
                      "  #0000000E()\n"
                      "}\n");
    EXPECT_EQ(r.messages, "");
}

// The text case is "ALAL(1);" plus 31 spaces, 39 bytes, one short of the 40-byte header, so it
// parses as an ordinary call. A whole header without a body is still binary: the missing scope
// count is reported as a message, while AddFile succeeds and LastError stays empty.
TEST_F(BinaryReadTest, HeaderDecidesBetweenTheForms) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        const char* tree;
        const char* lastError;
    };
    const Case cases[] = {
        {"version 2", BinaryFile(2).U32(0).bytes, false, "GlobalScope()\n",
         "Unsupported binary PTree type 'file.bin'"},
        {"version 0", BinaryFile(0).U32(0).bytes, false, "GlobalScope()\n",
         "Unsupported binary PTree type 'file.bin'"},
        // The magic alone does not make the binary form: the file must hold a whole header.
        {"39 bytes starting with the magic", std::string("ALAL(1);") + std::string(31, ' '), true,
         "GlobalScope() {\n  ALAL(1)\n}\n", ""},
        {"a header and no body", BinaryFile().bytes, true, "GlobalScope()\n", ""},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh tree, because both the scopes and LastError stay with the tree
        // that did the read.
        PTree tree;
        const Result r = ReadInto(tree, "file.bin", c.bytes);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.tree, c.tree) << c.what;
        EXPECT_STREQ(tree.LastError(), c.lastError) << c.what;
    }
}

// Body: 2 scopes; A(7, "hi", 1.5) with the child B(), then C().
std::string FullBody() {
    return BinaryFile()
        .U32(2)
        .Scope(0xA, 3)
        .Int(7)
        .Str("hi")
        .Float(1.5f)
        .U32(1)
        .Scope(0xB, 0)
        .U32(0)
        .Scope(0xC, 0)
        .U32(0)
        .bytes;
}

TEST_F(BinaryReadTest, TruncatedBodyKeepsWhatCameBeforeAndStops) {
    struct Case {
        // Bytes kept after the 40-byte header, so 0 leaves the header alone.
        size_t bodyBytes;
        // The size of the whole field asked for, not of the part that is missing: with 18 body
        // bytes one byte of "hi" is present, yet the message says 2.
        int failedBytes; // 0: no failure
        // A scope is attached to its parent before its argument count is read, so a cut at 8
        // already lists A without arguments. An argument appears once its value is complete: at 10
        // the integer's type has been read but not its value, and A is still empty.
        const char* scopes;
    };
    // Body offsets: 0 count, 4 A's name, 8 its argument count, 9 the integer, 14 the string's
    // type, 15 its length, 17 its text, 19 the float, 24 A's child count, 28 B, 37 C, 46 the end.
    const Case cases[] = {
        {0, 4, ""},
        {2, 4, ""},
        {4, 4, ""},
        {8, 1, "  #0000000A()\n"},
        {10, 4, "  #0000000A()\n"},
        {15, 2, "  #0000000A(7)\n"},
        {17, 2, "  #0000000A(7)\n"},
        {18, 2, "  #0000000A(7)\n"},
        {19, 1, "  #0000000A(7, \"hi\")\n"},
        {24, 4, "  #0000000A(7, \"hi\", 1.5)\n"},
        {28, 4, "  #0000000A(7, \"hi\", 1.5)\n"},
        {33, 4, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n"},
        {37, 4, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n"},
        {40, 4, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n"},
        {41, 1, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n  #0000000C()\n"},
        {45, 4, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n  #0000000C()\n"},
        {46, 0, "  #0000000A(7, \"hi\", 1.5) {\n    #0000000B()\n  }\n  #0000000C()\n"},
    };
    const std::string full = FullBody();
    // The offsets in the table hold only for this exact layout: 4 bytes of count, 24 for A up to
    // its child count, then 9 each for B and C, which makes 46.
    ASSERT_EQ(full.size(), PTree::kBinaryHeaderBytes + 46);
    for (const Case& c : cases) {
        const Result r = Read(full.substr(0, PTree::kBinaryHeaderBytes + c.bodyBytes));
        EXPECT_TRUE(r.ok) << c.bodyBytes;
        // A root without children prints with no braces, so the empty case needs a different
        // string and not just an empty middle.
        const std::string expected =
            *c.scopes ? std::string("GlobalScope() {\n") + c.scopes + "}\n" : std::string("GlobalScope()\n");
        EXPECT_EQ(r.tree, expected) << c.bodyBytes;
        const std::string message =
            c.failedBytes ? "Failed reading " + std::to_string(c.failedBytes) + " bytes from binary data\n"
                          : "";
        EXPECT_EQ(r.messages, message) << c.bodyBytes;
    }
}

TEST_F(BinaryReadTest, EveryCutReportsOnce) {
    const std::string full = FullBody();
    // Covers all 46 incomplete lengths, including cuts inside a field. The full size is left out
    // because a complete body reports nothing.
    for (size_t size = PTree::kBinaryHeaderBytes; size < full.size(); ++size) {
        const Result r = Read(full.substr(0, size));
        EXPECT_TRUE(r.ok) << size;
        // One line in total shows that the first shortfall ends the read at every open level, with
        // no further reports from the levels above.
        EXPECT_EQ(Count(r.messages, "\n"), 1) << size << ": " << r.messages;
        EXPECT_EQ(Count(r.messages, "Failed reading"), 1) << size;
    }
}

// Each count promises far more than the body holds, and the message names the first field that
// does not fit. With 255 arguments announced and one present, that is the 1-byte type of the
// second. With a string length of 65535 and one byte left, the whole string is refused and the 'x'
// is not kept.
TEST_F(BinaryReadTest, LargeCountsStopAtTheEndOfTheBody) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* tree;
        const char* message;
    };
    const Case cases[] = {
        {"scope count", BinaryFile().U32(0xFFFFFFFF).Scope(1, 0).U32(0).bytes,
         "GlobalScope() {\n  #00000001()\n}\n", "Failed reading 4 bytes from binary data\n"},
        {"argument count", BinaryFile().U32(1).Scope(1, 255).Int(3).bytes,
         "GlobalScope() {\n  #00000001(3)\n}\n", "Failed reading 1 bytes from binary data\n"},
        {"child count", BinaryFile().U32(1).Scope(1, 0).U32(0xFFFFFFFF).bytes,
         "GlobalScope() {\n  #00000001()\n}\n", "Failed reading 4 bytes from binary data\n"},
        {"string length", BinaryFile().U32(1).Scope(1, 1).U8(0).U16(0xFFFF).U8('x').bytes,
         "GlobalScope() {\n  #00000001()\n}\n", "Failed reading 65535 bytes from binary data\n"},
    };
    for (const Case& c : cases) {
        const Result r = Read(c.bytes);
        EXPECT_EQ(r.tree, c.tree) << c.what;
        EXPECT_EQ(r.messages, c.message) << c.what;
    }
}

// 65535 is the largest length the u16 field can hold. The different last character exposes a lost
// or overwritten end, and the integer after the string shows that reading went on exactly behind
// it.
TEST_F(BinaryReadTest, LongStringsAreKeptWhole) {
    for (size_t length : {size_t(1023), size_t(1024), size_t(4096), size_t(65535)}) {
        std::string text(length, 'x');
        text.back() = 'z';
        Put("long.bin", BinaryFile().U32(1).Scope(1, 2).Str(text).Int(9).U32(0).bytes);
        Remount();
        PTree tree;
        ASSERT_TRUE(tree.AddFile("long.bin"));
        FScope* scope = tree.GetGlobalScope()->NextFunction();
        ASSERT_NE(scope, nullptr);
        // The file stores no terminator, so building a std::string from the pointer also relies on
        // the node having ended its text.
        EXPECT_EQ(std::string(scope->NextArgString()), text) << length;
        EXPECT_EQ(scope->NextArgInteger(), 9) << length;
    }
}

TEST_F(BinaryReadTest, UnknownArgumentTypeCarriesNoValue) {
    // 3 is the first code after the known ones and 255 the largest a byte can hold.
    for (uint8_t type : {uint8_t(3), uint8_t(255)}) {
        Put("odd.bin", BinaryFile().U32(1).Scope(1, 2).U8(type).Int(5).U32(0).bytes);
        Remount();
        PTree tree;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(tree.AddFile("odd.bin"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported type in binary file!\n");
        FScope* scope = tree.GetGlobalScope()->NextFunction();
        ASSERT_NE(scope, nullptr);
        // The unknown argument still gets a node, so the arguments after it keep their positions.
        const VNode* empty = scope->NextArgument();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetAtomicType(), VNode::AT_NONE);
        EXPECT_EQ(scope->NextArgInteger(), 5); // nothing was consumed for the unknown type
    }
}

// A scope at depth d is read with d + 1 levels open, so the limit of 256 is first exceeded at
// depth 256. That scope is kept and its descendants are passed over, so 257 scopes of the chain
// remain and 43 are dropped under a single message.
TEST_F(BinaryReadTest, NestingDeeperThanTheLimitIsSkipped) {
    // A chain of 300 scopes, each the only child of the one before, then a second top-level scope.
    const int chain = 300;
    BinaryFile file;
    file.U32(2);
    for (int i = 0; i < chain; ++i) file.Scope(0x100 + i, 1).Int(i).U32(i + 1 < chain ? 1 : 0);
    // This scope comes out right only if the skipped part was consumed to its exact end, arguments
    // and child counts included.
    file.Scope(0xE, 0).U32(0);
    PTree tree;
    const Result r = ReadInto(tree, "deep.bin", file.bytes);
    EXPECT_EQ(r.messages,
              "Scopes nested deeper than " + std::to_string(PTree::kMaxScopeDepth) + ": contents skipped\n");
    // Scopes down to the limit are kept (the top-level scope is at depth 0).
    FScope* root = tree.GetGlobalScope();
    // Starts at -1 so that the first scope found counts as depth 0.
    int depth = -1;
    for (FScope* scope = root->GetChild(); scope; scope = scope->GetChild()) ++depth;
    EXPECT_EQ(depth, PTree::kMaxScopeDepth);
    const FScope* second = root->GetChild()->GetSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNameCRC(), 0xEu);
}

// The binary scope must land between the braces of binOuter and ahead of binAfter, which shows
// that the text parser resumes after the include in the same scope. Names from the text print as
// words, the one from the binary file as its CRC.
TEST_F(BinaryReadTest, BinaryFileIncludedFromTextLandsInTheIncludingScope) {
    Put("inner.bin", BinaryFile().U32(1).Scope(0xB, 1).Int(2).U32(0).bytes);
    PTree tree;
    const Result r =
        ReadInto(tree, "outer.cfg", "binBefore(); binOuter(1) { #include \"inner.bin\" binAfter(); }\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.tree, "GlobalScope() {\n"
                      "  binBefore()\n"
                      "  binOuter(1) {\n"
                      "    #0000000B(2)\n"
                      "    binAfter()\n"
                      "  }\n"
                      "}\n");
}

// The engine heap filled so that the file's own buffer still fits and nothing more does, with the
// free elements of the node pools (and, with `scopesToo`, of the scope pool) taken first: the read
// then finds no storage for its first value (or scope), and must stop there with a message.
class OutOfStorageTest : public binary_test::ReadTest {
protected:
    struct Outcome {
        bool ok;
        std::string tree;
        std::string messages;
    };

    // Reads a 20-scope file with almost no heap left. The order matters: warm the pools, create
    // the tree, fill the heap, drain the pools, and only then read.
    Outcome ReadStarved(bool scopesToo) {
        BinaryFile file;
        file.U32(20);
        for (uint32_t i = 1; i <= 20; ++i) file.Scope(i, 2).Int(int32_t(i)).Str("value").U32(0);
        Put("starved.bin", file.bytes);
        Remount();
        {
            // Every pool and allocator the read uses exists, with free elements, before the heap
            // is filled: making one then would stop the engine.
            PTree warm;
            EXPECT_TRUE(warm.AddFile("starved.bin"));
        }
        PTree tree;
        // Capture starts before the heap is filled and the pools are drained, so anything those
        // steps report is in the messages too. The tests therefore count one text instead of
        // comparing the whole output.
        testing::internal::CaptureStderr();
        std::vector<VNode*> nodes;
        std::vector<FScope*> scopes;
        const host::os::HeapHandle heap = host::os::GetCurrentHeap();
        // The file's buffer is rounded up to 32 bytes, and the heap charges 32 more for it.
        const uint32_t fileCharge = ((uint32_t(file.bytes.size()) + 31) & ~31u) + 32;
        const uint32_t room = host::os::HeapCapacity(heap) - host::os::HeapUsedBytes(heap);
        // The extra 32 is the filler's own charge. With 10016 bytes of room and a file charge of
        // 544, the filler asks for 9440, costs 9472 and leaves exactly 544.
        void* filler = room > fileCharge + 32 ? KedoMalloc(room - fileCharge - 32) : nullptr;
        // Both tests rest on this: with less room the file itself could not be loaded, and with
        // more a pool might grow and the read would not starve.
        EXPECT_EQ(host::os::HeapCapacity(heap) - host::os::HeapUsedBytes(heap), fileCharge);
        // What the pools hold already is taken too; a new pool block no longer fits.
        while (VNode* node = new VNode) nodes.push_back(node);
        if (scopesToo)
            while (FScope* scope = new (false) FScope) scopes.push_back(scope);
        Outcome outcome;
        outcome.ok = tree.AddFile("starved.bin");
        outcome.messages = testing::internal::GetCapturedStderr();
        ScopePrinter::Print(*tree.GetGlobalScope(), outcome.tree);
        KedoFree(filler);
        for (VNode* node : nodes) delete node;
        // Scopes are given back with Release, as the reader does, while nodes are deleted
        // directly.
        for (FScope* scope : scopes) scope->Release();
        return outcome;
    }
};

TEST_F(OutOfStorageTest, NoNodeForAValueStopsTheReadWithAMessage) {
    const Outcome r = ReadStarved(false);
    // Running out of storage cuts the tree short but does not make AddFile fail, just like a
    // truncated body.
    EXPECT_TRUE(r.ok);
    // The first scope came from the free scopes; its first value found no node.
    EXPECT_EQ(r.tree, "GlobalScope() {\n  #00000001()\n}\n");
    // Nineteen more scopes follow in the file, so a count of one shows that the read ended at the
    // first failure and did not try them.
    EXPECT_EQ(Count(r.messages, "Out of memory reading binary data"), 1) << r.messages;
}

TEST_F(OutOfStorageTest, NoStorageForAScopeStopsTheReadWithAMessage) {
    const Outcome r = ReadStarved(true);
    EXPECT_TRUE(r.ok);
    // The name CRC was read, but no scope could be made to attach, so the root stays empty.
    EXPECT_EQ(r.tree, "GlobalScope()\n");
    EXPECT_EQ(Count(r.messages, "Out of memory reading binary data"), 1) << r.messages;
}

} // namespace
