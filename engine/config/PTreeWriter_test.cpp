/*
 * Checks the binary form of a scope tree byte by byte, by reading it back and at its limits. One
 * fixture parses text into a tree and writes that tree, so its tests cover what the text form can
 * express. The other builds scopes and argument nodes by hand under its own root. Round trips
 * compare the listing of the tree read back, or a value in it, with the source.
 */
#include "engine/config/PTreeWriter.h"

#include "engine/config/PTreeBinaryTestSupport_test.h"

#include <gtest/gtest.h>

namespace {

using binary_test::BinaryFile;

class PTreeWriterTest : public binary_test::ReadTest {
protected:
    // Parses the text and writes its binary form; true when the writer accepted the tree.
    bool Convert(const std::string& text, std::string& bytes, std::string& error) {
        PTree tree;
        const Result r = ReadInto(tree, "source.cfg", text);
        // The source text must parse without messages, or a later mismatch could come from the
        // parser and not from the writer.
        EXPECT_EQ(r.messages, "") << text;
        std::vector<uint8_t> out;
        const bool ok = PTreeWriter::Write(*tree.GetGlobalScope(), out, error);
        bytes.assign(out.begin(), out.end());
        return ok;
    }
};

TEST_F(PTreeWriterTest, WritesTheLayoutFieldByField) {
    std::string bytes, error;
    ASSERT_TRUE(Convert("WrA(1, \"xy\", 0.5, -2) { WrB(); }\nWrC();\n", bytes, error));
    // The body opens with the number of top-level scopes, 2. Each argument is a tag and its value:
    // 1 integer, 0 string, 2 float. The child count comes after the arguments, so WrB's record
    // sits between WrA's and WrC's. Names are hashed in lower case.
    const std::string expected = BinaryFile()
                                     .U32(2)
                                     .Scope(CalcLowerCRC("wra", 0), 4)
                                     .U8(1)
                                     .U32(1)
                                     .U8(0)
                                     .U16(2)
                                     .U8('x')
                                     .U8('y')
                                     .U8(2)
                                     .U32(0x3F000000) // 0.5
                                     .U8(1)
                                     .U32(0xFFFFFFFE)
                                     .U32(1)
                                     .Scope(CalcLowerCRC("wrb", 0), 0)
                                     .U32(0)
                                     .Scope(CalcLowerCRC("wrc", 0), 0)
                                     .U32(0)
                                     .bytes;
    EXPECT_EQ(bytes, expected);
    // The header: the magic little-endian, version 1, 32 unused bytes of zero.
    EXPECT_EQ(bytes.substr(0, 8), std::string("ALAL\x01\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, 32), std::string(32, '\0'));
}

TEST_F(PTreeWriterTest, TextAndBinaryFormsListTheSame) {
    const char* texts[] = {
        "",
        "RtEmpty();",
        "RtWorld(\"w1\") { RtObject('a\"b', \"c:\\\\x\") { RtPos(1.5, -2.25, 1e3.); RtTeam(-2147483648); } }",
        "RtNum(0x1B, 0xFFFFFFFF, 101b, 2k, 5m, 5M, -2k, 12, 1.5, .25, 3.4028235e38.);",
        "RtA() { RtB() { RtC() { RtD(\"deep\"); } } RtE(); } RtF(\"\");",
        "RtList(0, 1, 2, 3, 4, 5, 6, 7, 8, 9); RtList(10); RtList(11) { RtList(12); }",
    };
    for (const char* text : texts) {
        std::string bytes, error;
        ASSERT_TRUE(Convert(text, bytes, error)) << error;
        // Two separate trees, since adding both forms to one would append the second to the first.
        PTree textTree, binaryTree;
        const Result fromText = ReadInto(textTree, "form.cfg", text);
        const Result fromBinary = ReadInto(binaryTree, "form.bin", bytes);
        EXPECT_EQ(fromBinary.messages, "") << text;
        EXPECT_EQ(fromBinary.tree, fromText.tree) << text;
    }
}

TEST_F(PTreeWriterTest, VariablesAreLeftOut) {
    std::string bytes, error;
    // The argument vx is stored as the value it had, 1, so the scope reads back complete without
    // the variable.
    ASSERT_TRUE(Convert("vx = 1; VarF(vx) { vy = 2; VarG(); }", bytes, error));
    const Result r = Read(bytes);
    EXPECT_EQ(r.tree, "GlobalScope() {\n  VarF(1) {\n    VarG()\n  }\n}\n");
}

TEST_F(PTreeWriterTest, ArgumentCountIsLimitedTo255) {
    for (int count : {255, 256}) {
        // The arguments count from 0, so the 255 that still fit end with 254, the number searched
        // for below.
        std::string text = "LimArgs(0";
        for (int i = 1; i < count; ++i) text += ", " + std::to_string(i);
        text += ");";
        std::string bytes, error;
        const bool ok = Convert(text, bytes, error);
        EXPECT_EQ(ok, count <= 255) << count;
        if (ok) {
            const Result r = Read(bytes);
            EXPECT_NE(r.tree.find(", 254)"), std::string::npos);
        } else {
            EXPECT_EQ(error, "Scope LimArgs has 256 arguments; the form holds 255");
        }
    }
}

// Trees the text form cannot make: strings past the token length, an argument without a value.
class PTreeWriterBuiltTest : public binary_test::ReadTest {
protected:
    PTreeWriterBuiltTest() { root.Setup(nullptr, "GlobalScope", 0); }
    ~PTreeWriterBuiltTest() override { root.Close(); }

    void AddScope(VNode* argument) {
        FScope* scope = new (false) FScope;
        ASSERT_NE(scope, nullptr);
        // Without a name the scope has only its CRC, which is why the expected errors show it as
        // #00005C0E.
        scope->Setup(&root, nullptr, 0x5C0E);
        scope->AddArgument(argument);
        // Gives up this function's own reference. The tests still reach the scope through root, so
        // the link made by Setup has to keep it alive.
        scope->Release();
    }
    static VNode* String(size_t length) {
        VNode* node = new VNode;
        node->SetupString(std::string(length, 's').c_str());
        return node;
    }

    FScope root;
};

TEST_F(PTreeWriterBuiltTest, StringsUpTo65535BytesRoundTrip) {
    AddScope(String(65535));
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(PTreeWriter::Write(root, out, error));
    PTree tree;
    const Result r = ReadInto(tree, "long.bin", std::string(out.begin(), out.end()));
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(std::string(tree.GetGlobalScope()->NextFunction()->NextArgString()), std::string(65535, 's'));
}

TEST_F(PTreeWriterBuiltTest, RefusesWhatTheFormCannotHold) {
    struct Case {
        VNode* argument;
        const char* error;
    };
    const Case cases[] = {
        {String(65536), "Scope #00005C0E has a string of 65536 bytes; the form holds 65535"},
        {new VNode, "Scope #00005C0E has an argument without a value"},
    };
    for (const Case& c : cases) {
        // Each case needs an empty root. With the first case's scope still there, the second would
        // also meet the string of 65536 bytes.
        root.Close();
        root.Setup(nullptr, "GlobalScope", 0);
        AddScope(c.argument);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(PTreeWriter::Write(root, out, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
