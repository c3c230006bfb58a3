/*
 * Checks the text listing of scope trees, from single values up to whole trees. The first tests
 * call the append helpers directly with an empty string and compare the exact text. The
 * fixture-based tests parse a short configuration source into a tree and compare its listing,
 * including order, indentation and pointers that lead back to themselves.
 */
#include "engine/config/ScopePrinter.h"

#include "engine/config/PTreeBinaryTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// AppendFloat adds ".0" only when the %.9g text has no point, exponent, "inf" or "nan": 2000
// prints as "2000" and becomes "2000.0", while 1e30 already shows an exponent and stays as it is.
TEST(ScopePrinter, FloatsAlwaysReadAsFloats) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1.5f, "1.5"},
        {2000.0f, "2000.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-3.0f, "-3.0"},
        {0.1f, "0.100000001"},
        {16777216.0f, "16777216.0"},
        {123456789.0f, "123456792.0"}, // nine significant digits, still no exponent
        {1e30f, "1.00000002e+30"},
        {1e-5f, "9.99999975e-06"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        std::string out;
        ScopePrinter::AppendFloat(c.value, out);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ScopePrinter, StringsEscapeQuoteAndBackslashOnly) {
    struct Case {
        const char* text;
        const char* quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"a\"b", "\"a\\\"b\""},
        {"c:\\dir\\", "\"c:\\\\dir\\\\\""},
        {"tab\tand\nnewline", "\"tab\tand\nnewline\""},
    };
    for (const Case& c : cases) {
        std::string out;
        ScopePrinter::AppendQuoted(c.text, out);
        EXPECT_EQ(out, c.quoted);
    }
}

TEST(ScopePrinter, UnknownNamesPrintTheirCrc) {
    std::string out;
    ScopePrinter::AppendName(CalcLowerCRC("neverRecordedAnywhere", 0), out);
    char expected[16];
    // The hex form is padded to eight digits, so a key with leading zeros keeps its full width.
    std::snprintf(expected, sizeof(expected), "#%08X", CalcLowerCRC("neverRecordedAnywhere", 0));
    EXPECT_EQ(out, expected);

    // The helpers append, so the earlier text has to go before the next comparison.
    out.clear();
    ScopePrinter::AppendName(CalcStrCRC("RecordedName", 0), out);
    EXPECT_EQ(out, "RecordedName");
}

class ScopePrinterTest : public binary_test::ReadTest {};

// Variables are listed before child scopes whatever their order in the source, so z and y precede
// PrnSky. Assigning x again keeps its first position, and PrnLayer prints without braces because
// its body is empty.
TEST_F(ScopePrinterTest, ListsVariablesThenChildren) {
    PTree tree;
    const Result r = ReadInto(tree, "world.cfg",
                              "x = 5; label = 'say \"hi\"';\n"
                              "PrnSky(\"day\", 2k) { fog = 0.5; PrnColour(255, 128, 0); PrnLayer() { } }\n"
                              "z = &x; y = x; x = 7;\n"
                              "PrnEmpty();\n");
    EXPECT_EQ(r.messages, "");
    // z points at x and so follows its later value; y took a copy.
    EXPECT_EQ(r.tree, "GlobalScope() {\n"
                      "  x = 7\n"
                      "  label = \"say \\\"hi\\\"\"\n"
                      "  z = 7\n"
                      "  y = 5\n"
                      "  PrnSky(\"day\", 2000.0) {\n"
                      "    fog = 0.5\n"
                      "    PrnColour(255, 128, 0)\n"
                      "    PrnLayer()\n"
                      "  }\n"
                      "  PrnEmpty()\n"
                      "}\n");
}

// The pointer in x targets x itself, so following it never reaches a value; the walk stops after a
// fixed number of steps and "none" is printed.
TEST_F(ScopePrinterTest, PointerCycleEndsAsNone) {
    PTree tree;
    const Result r = ReadInto(tree, "cycle.cfg", "x = 1; x = &x;\n");
    EXPECT_EQ(r.tree, "GlobalScope() {\n  x = none\n}\n");
}

TEST_F(ScopePrinterTest, DepthSetsTheIndentation) {
    PTree tree;
    ReadInto(tree, "nest.cfg", "PrnA() { PrnB() { PrnC(1); } }\n");
    std::string out;
    // Starts at PrnA, so the global scope is not listed. Depth 2 gives 4 spaces, and each nested
    // scope adds 2 more.
    ScopePrinter::Print(*tree.GetGlobalScope()->GetChild(), out, 2);
    EXPECT_EQ(out, "    PrnA() {\n"
                   "      PrnB() {\n"
                   "        PrnC(1)\n"
                   "      }\n"
                   "    }\n");
}

} // namespace
