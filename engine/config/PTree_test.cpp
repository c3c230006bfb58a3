/*
 * Tests the parser from whole files to the finished tree. The fixture puts files on a small disc,
 * mounts it, parses main.cfg into its tree and captures the debug output. Tests then compare the
 * token buffer messages and look up variables and child scopes from the root. The tree, the result
 * and the captured output stay in the fixture, so a test can add further files or search the full
 * lines. Tests that run through many broken texts use a new tree for each.
 */
#include "engine/config/PTree.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The message part of each "<file>(<line>): Error! (col <n>) <message>" line of the debug output.
std::vector<std::string> TokenMessages(const std::string& output) {
    std::vector<std::string> messages;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("Error! (col ");
        // Other debug lines are passed over, so a message list holds token buffer errors only.
        if (at == std::string::npos) continue;
        // The search starts at the marker, so brackets in the file name or line number are not
        // met. From "(col 7) Unknown" the 2 skips the bracket and the space.
        const auto close = line.find(") ", at);
        messages.push_back(line.substr(close + 2));
    }
    return messages;
}

// Files of a small disc, parsed from "main.cfg" into one tree. Bare names find disc files through
// the root search path, as includes in the game's data do.
class ParseTest : public DiscTest {
protected:
    using Files = std::vector<std::pair<std::string, std::string>>;

    // Parses and returns the messages of the token buffers.
    std::vector<std::string> ParseFiles(const Files& files) {
        for (const auto& [name, text] : files) Put(name, text);
        Mount();
        KedoFile::AddPath("/", false);
        // Capturing starts just before the parse, which keeps output from the disc setup out of
        // the messages.
        testing::internal::CaptureStderr();
        result = tree.AddFile("main.cfg");
        output = testing::internal::GetCapturedStderr();
        return TokenMessages(output);
    }
    std::vector<std::string> Parse(const std::string& text) { return ParseFiles({{"main.cfg", text}}); }

    FScope* Root() { return tree.GetGlobalScope(); }
    // Looks in the root scope only and gives null when the name is not there. The hash is taken in
    // lower case, so "v5" finds V5.
    VNode* Var(const char* name) { return Root()->FindVariableInScope(CalcLowerCRC(name, 0)); }
    // Names of the scope's children, in order.
    static std::vector<std::string> Children(FScope* scope) {
        std::vector<std::string> names;
        // Starts from the first child even if a test has already stepped through the scope. The
        // walk moves the scope's own cursor to its end.
        scope->InitIterators();
        while (FScope* child = scope->NextFunction())
            names.push_back(child->GetName() ? child->GetName() : "?");
        return names;
    }

    PTree tree;
    bool result = false;
    std::string output;
};

using Strings = std::vector<std::string>;

// ---- Values -----------------------------------------------------------------------------------

TEST_F(ParseTest, NumbersFollowTheirForm) {
    struct Case {
        const char* word;
        VNode::VNodeAtomicType type;
        double value;
        const char* message; // empty: none
    };
    // The prefix 0x decides before any suffix, so the B of 0x1B is a digit. A bad digit is
    // reported and counts as zero: 0x1G2 gives 0x102, and 121b is read as 101b, which is 5.
    // Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    const Case cases[] = {
        {"0x1B", VNode::AT_INTEGER, 27, ""},
        {"0x1d", VNode::AT_INTEGER, 29, ""}, // hexadecimal before suffixes: d is a digit here
        {"0xFFc", VNode::AT_INTEGER, 4092, ""},
        {"0xff", VNode::AT_INTEGER, 255, ""},
        {"0XfF", VNode::AT_INTEGER, 255, ""},
        {"101b", VNode::AT_INTEGER, 5, ""},
        {"11B", VNode::AT_INTEGER, 3, ""},
        {"2k", VNode::AT_FPOINT, 2000, ""},
        {"5m", VNode::AT_FPOINT, 0.005, ""},
        {"5M", VNode::AT_FPOINT, 5000000, ""},
        {"50%", VNode::AT_FPOINT, 0.5, ""},
        {"3G", VNode::AT_FPOINT, 3e9, ""},
        {"2u", VNode::AT_FPOINT, 2e-6, ""},
        {"1.5c", VNode::AT_FPOINT, 0.015, ""},
        {"12", VNode::AT_INTEGER, 12, ""},
        {"1.5", VNode::AT_FPOINT, 1.5, ""},
        {".25", VNode::AT_FPOINT, 0.25, ""},
        {"5e3", VNode::AT_INTEGER, 5, ""}, // no "." and no suffix: the leading digits
        {"3o", VNode::AT_INTEGER, 3, ""},  // "o" and "l" are not suffixes
        {"-2k", VNode::AT_FPOINT, -2000, ""},
        {"-12", VNode::AT_INTEGER, -12, ""},
        {"+7", VNode::AT_INTEGER, 7, ""},
        {"-0x10", VNode::AT_INTEGER, -16, ""},
        {"-xyz", VNode::AT_INTEGER, 0, "Invalid numeric value"},
        {"+abc", VNode::AT_FPOINT, 0, ""}, // its last letter is the suffix c
        {"0x1G2", VNode::AT_INTEGER, 0x102, "Invalid character in hexadecimal number"},
        {"121b", VNode::AT_INTEGER, 5, "Invalid character in binary number"},
        // Out of range: wraps, never undefined.
        {"0x123456789", VNode::AT_INTEGER, 0x23456789, ""},
        {"4294967297", VNode::AT_INTEGER, 1, ""},
        {"-2147483648", VNode::AT_INTEGER, INT_MIN, ""},
        {"3e38k", VNode::AT_FPOINT, HUGE_VAL, ""},
        {"-1e39.", VNode::AT_FPOINT, -HUGE_VAL, ""},
    };
    std::string text;
    // The words become variables v0, v1 and so on in one file, so the messages must come in the
    // order of the table.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "v" + std::to_string(i) + " = " + cases[i].word + ";\n";
    const Strings messages = Parse(text);

    Strings expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (*c.message) expected.push_back(c.message);
        const VNode* v = Var(("v" + std::to_string(i)).c_str());
        ASSERT_NE(v, nullptr) << c.word;
        ASSERT_EQ(v->GetAtomicType(), c.type) << c.word;
        // The type was asserted first because it decides which getter applies. For the overflowing
        // words the cast to float keeps the infinity.
        if (c.type == VNode::AT_INTEGER)
            EXPECT_EQ(v->GetInteger(), int(c.value)) << c.word;
        else
            EXPECT_FLOAT_EQ(v->GetFloat(), float(c.value)) << c.word;
    }
    EXPECT_EQ(messages, expected);
}

// Floats are atof of the word, rounded to single precision.
TEST_F(ParseTest, DecimalsReadAsAtofDoes) {
    // Each word has a point, which makes it a float. 16777217 is 2^24 + 1 and lies halfway between
    // two floats; 9007199254740993 is 2^53 + 1 and does not fit a double. For "3.25.7" atof stops
    // at the second point and gives 3.25.
    const char* words[] = {"0.1",
                           "1234.5625",
                           "0.000001",
                           "5.",
                           ".",
                           "000.250",
                           "0.30000000000000004",
                           "16777217.0",
                           "9007199254740993.0",
                           "123456789012345678901.5",
                           "1.00000000000000000000000001",
                           "0.0000000000000000000000123",
                           "1.5e3",
                           "2.5E0",
                           "3.25.7",
                           "340282356779733661637539395458142568448.0"};
    std::string text;
    for (size_t i = 0; i < std::size(words); ++i) text += "v" + std::to_string(i) + " = " + words[i] + ";\n";
    EXPECT_TRUE(Parse(text).empty());
    for (size_t i = 0; i < std::size(words); ++i) {
        const VNode* v = Var(("v" + std::to_string(i)).c_str());
        ASSERT_EQ(v->GetAtomicType(), VNode::AT_FPOINT) << words[i];
        const double exact = std::atof(words[i]);
        // The limit is the largest finite float. The last word, about 3.4028236e38, lies above it
        // and must read as infinity, so the test picks that value itself instead of casting.
        const float expected = exact > 3.4028234663852886e38 ? HUGE_VALF : float(exact);
        // Compared exactly, not within a tolerance, because a difference in the last bit would
        // mean wrong rounding.
        EXPECT_EQ(v->GetFloat(), expected) << words[i];
    }
}

TEST_F(ParseTest, StringsInEitherQuote) {
    // Commas, slashes, spaces and the other kind of quote are plain text inside a string, and an
    // empty string is a valid value.
    const Strings messages = Parse("a = \"x, y /z\"; b = 'it\"s'; c = \"\"; d = '';");
    EXPECT_TRUE(messages.empty());
    EXPECT_STREQ(Var("a")->GetString(), "x, y /z");
    EXPECT_STREQ(Var("b")->GetString(), "it\"s");
    EXPECT_STREQ(Var("c")->GetString(), "");
    EXPECT_STREQ(Var("d")->GetString(), "");
    EXPECT_EQ(Var("a")->GetVariableCrc(), CalcLowerCRC("a", 0));
    // The variable carries the hash of its name, its value the hash of the text. Upper case
    // letters here show that the string hash ignores case too.
    EXPECT_EQ(Var("a")->GetVariableValue()->GetStringCrc(), CalcLowerCRC("X, Y /Z", 0));
}

TEST_F(ParseTest, ReferenceCopiesAndPointerFollows) {
    // y takes the value 5 and keeps it. z holds a link to x, so it reads 7 after the later
    // assignment.
    const Strings messages = Parse("x = 5; y = x; z = &x; x = 7; f(x, &x);");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Var("y")->GetInteger(), 5);
    EXPECT_EQ(Var("z")->GetVariableValue()->GetNodeType(), VNode::VT_POINTER);
    EXPECT_EQ(Var("z")->GetInteger(), 7);
    // Arguments keep the value at the time, never the link.
    FScope* f = Root()->NextFunction();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->NextArgument()->GetNodeType(), VNode::VT_INTEGER);
    const VNode* second = f->NextArgument();
    EXPECT_EQ(second->GetNodeType(), VNode::VT_INTEGER);
    EXPECT_EQ(second->GetInteger(), 7);
}

TEST_F(ParseTest, RedefinitionKeepsPlaceAndReportsTypeChange) {
    const Strings messages = Parse("x = 5; w = 1; x = \"a\";");
    EXPECT_EQ(messages, Strings{"Atomic type of 'x' is different to previous definition"});
    EXPECT_STREQ(Var("x")->GetString(), "a");
    // The second definition of x replaces the value in its existing entry. An appended entry would
    // give a count of 3.
    ASSERT_EQ(Root()->GetVariables().GetCount(), 2);
    EXPECT_EQ(Root()->GetVariables().GetFirst()->GetValue(), Var("x"));
}

TEST_F(ParseTest, SelfPointingVariableReadsAsNothingInsteadOfHanging) {
    const Strings messages = Parse("x = 1; x = &x; y = &x;");
    EXPECT_TRUE(messages.empty());
    // The parse is silent; the error comes only when the value is read. Following y leads to x,
    // which leads back to itself, so the read has to give up and return 0.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Var("y")->GetInteger(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown integer node type"), std::string::npos);
}

TEST_F(ParseTest, VariablesAreSeenFromInnerScopesOnly) {
    // b lies inside a and sees both r from the root and s from a. c lies outside a, so s is
    // unknown there and the argument is dropped.
    Parse("r = 1; a() { s = 2; b(r, s); } c(s);");
    FScope* root = Root();
    FScope* a = root->NextFunction();
    FScope* c = root->NextFunction();
    FScope* b = a->NextFunction();
    EXPECT_EQ(b->NextArgInteger(), 1);
    EXPECT_EQ(b->NextArgInteger(), 2);
    EXPECT_EQ(c->GetArgumentCount(), 0);
    EXPECT_NE(output.find("'s' : undeclared identifier"), std::string::npos);
}

TEST_F(ParseTest, EnumerationsCountFromZeroOrTheLastValue) {
    const Strings messages = Parse("enum { A, B = 10, C }; enum { D }; enum { E = 0x7FFFFFFF, F };");
    EXPECT_TRUE(messages.empty());
    // C follows B = 10 and gets 11, while D starts a new enumeration at 0. F is one past
    // 0x7FFFFFFF and wraps to INT_MIN.
    const std::pair<const char*, int> expected[] = {{"A", 0}, {"B", 10},      {"C", 11},
                                                    {"D", 0}, {"E", INT_MAX}, {"F", INT_MIN}};
    for (const auto& [name, value] : expected) {
        ASSERT_NE(Var(name), nullptr) << name;
        EXPECT_EQ(Var(name)->GetInteger(), value) << name;
    }
}

TEST_F(ParseTest, ManyVariablesFindTheFirstOfEachName) {
    std::string text = "enum { ";
    // Makes V0 to V39, each with its own number as value.
    for (int i = 0; i < 40; ++i) text += "V" + std::to_string(i) + (i < 39 ? ", " : " };\n");
    text += "enum { V5 = 100 }; V7 = 3; late = V5;";
    const Strings messages = Parse(text);
    EXPECT_TRUE(messages.empty());
    // 40 from the first enumeration, one more V5 from the second, and late. The assignment to V7
    // reuses the entry it finds and adds nothing.
    EXPECT_EQ(Root()->GetVariables().GetCount(), 42);
    EXPECT_EQ(Var("v5")->GetInteger(), 5); // enumerations append without looking; the first one counts
    EXPECT_EQ(Var("V7")->GetInteger(), 3);
    EXPECT_EQ(Var("V39")->GetInteger(), 39);
    EXPECT_EQ(Var("late")->GetInteger(), 5);
    EXPECT_EQ(Var("V40"), nullptr);
}

TEST_F(ParseTest, EnumerationValueMustBeInteger) {
    const Strings messages = Parse("enum { A = 1.5, B }; x = 1;");
    // Only the first message is fixed here; the test leaves open what else follows. A keeps its
    // starting value 0 although its own value was refused.
    EXPECT_EQ(messages.front(), "Expected integer value but found '='");
    EXPECT_EQ(Var("A")->GetInteger(), 0);
    EXPECT_EQ(Var("x")->GetInteger(), 1);
}

// ---- Scopes -----------------------------------------------------------------------------------

TEST_F(ParseTest, FunctionsNestWithArgumentsInOrder) {
    const Strings messages = Parse("f(); Middle(1, \"a\", 2.5) { h(); } last();");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(result);
    EXPECT_EQ(Children(Root()), (Strings{"f", "Middle", "last"}));
    FScope* root = Root();
    // Children has already walked the root to its end, yet the first scope is expected here again.
    FScope* f = root->NextFunction();
    FScope* g = root->NextFunction();
    EXPECT_EQ(f->GetArgumentCount(), 0);
    EXPECT_EQ(g->GetArgumentCount(), 3);
    EXPECT_EQ(Children(g), Strings{"h"});
    EXPECT_EQ(g->GetNameCRC(), CalcLowerCRC("MIDDLE", 0));
}

TEST_F(ParseTest, KeywordsMatchInAnyCase) {
    const Strings messages = Parse("#INCLUDE \"b.cfg\" #Log \"hello\" x = 1;");
    // The failed open proves that #INCLUDE was recognised. #Log adds no token message, and the
    // assignment after both directives is still read.
    EXPECT_EQ(messages, Strings{"#include error : Unable to open file 'b.cfg'"});
    EXPECT_EQ(Var("x")->GetInteger(), 1);
}

TEST_F(ParseTest, EmptyFileAddsNothing) {
    Parse("");
    EXPECT_TRUE(result);
    EXPECT_EQ(Root()->GetChild(), nullptr);
}

TEST_F(ParseTest, MissingFileFails) {
    // No search path is added here, so the file is named from the root of the disc.
    Mount();
    EXPECT_FALSE(tree.AddFile("/nope.cfg"));
    EXPECT_STREQ(tree.LastError(), "Unable to open file '/nope.cfg'");
}

TEST_F(ParseTest, AddsAfterWhatTheScopeHolds) {
    ParseFiles({{"main.cfg", "a();"}, {"more.cfg", "b();"}});
    FScope* a = Root()->NextFunction();
    // more.cfg lies on the disc from the start but is first parsed here. Adding it once to a and
    // once to the root must give each of them its own b.
    EXPECT_TRUE(tree.AddFileToScope("more.cfg", a));
    EXPECT_TRUE(tree.AddFile("more.cfg"));
    EXPECT_EQ(Children(Root()), (Strings{"a", "b"}));
    EXPECT_EQ(Children(a), Strings{"b"});
}

// ---- Includes ---------------------------------------------------------------------------------

TEST_F(ParseTest, IncludesNestIntoTheCurrentScope) {
    const Strings messages = ParseFiles({
        {"main.cfg", "a(); s() { #include \"one.cfg\" } z();"},
        {"one.cfg", "b(); #include \"two.cfg\" c();"},
        {"two.cfg", "d();"},
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Children(Root()), (Strings{"a", "s", "z"}));
    FScope* root = Root();
    // Steps over a, so that the next call gives s.
    root->NextFunction();
    // The contents of two.cfg land where the include stands, between b and c, and not at the end
    // of the scope.
    EXPECT_EQ(Children(root->NextFunction()), (Strings{"b", "d", "c"}));
}

TEST_F(ParseTest, IncludedFileSeesTheIncludersVariables) {
    // Visibility goes both ways: f in one.cfg reads n from main.cfg, and k, defined in one.cfg, is
    // known to main.cfg after the include.
    ParseFiles({{"main.cfg", "n = 4; #include \"one.cfg\" m = k;"}, {"one.cfg", "f(n); k = 9;"}});
    EXPECT_EQ(Root()->NextFunction()->NextArgInteger(), 4);
    EXPECT_EQ(Var("m")->GetInteger(), 9);
}

TEST_F(ParseTest, FileIncludingItselfIsRefusedAndParsingGoesOn) {
    const Strings messages = Parse("a(); #include \"main.cfg\" b();");
    EXPECT_EQ(messages,
              Strings{"#include error : Unable to read 'main.cfg': the file is already being read"});
    EXPECT_EQ(Children(Root()), (Strings{"a", "b"}));
}

TEST_F(ParseTest, IncludeCycleIsRefused) {
    const Strings messages = ParseFiles({
        {"main.cfg", "#include \"one.cfg\" m();"},
        {"one.cfg", "o(); #include \"two.cfg\""},
        {"two.cfg", "t(); #include \"ONE.cfg\""},
    });
    // The file in progress is recognised whatever the case of its name, and the message keeps the
    // spelling of the include.
    EXPECT_EQ(messages, Strings{"#include error : Unable to read 'ONE.cfg': the file is already being read"});
    // The refused include ends only itself. Both open files are then finished in turn, so m still
    // follows o and t.
    EXPECT_EQ(Children(Root()), (Strings{"o", "t", "m"}));
}

TEST_F(ParseTest, IncludeDepthIsLimited) {
    Files files{{"main.cfg", "#include \"f1.cfg\" done();"}};
    const int chain = PTree::kMaxIncludeDepth + 4;
    // File number i adds the scope "s" plus i and includes the next one. The chain is four longer
    // than the limit, so the depth stops it and not a missing file.
    for (int i = 1; i <= chain; ++i)
        files.emplace_back("f" + std::to_string(i) + ".cfg",
                           "s" + std::to_string(i) + "(); #include \"f" + std::to_string(i + 1) + ".cfg\"");
    const Strings messages = ParseFiles(files);
    const std::string deepest = "f" + std::to_string(PTree::kMaxIncludeDepth) + ".cfg";
    EXPECT_EQ(messages, Strings{"#include error : Unable to read '" + deepest +
                                "': files nested deeper than " + std::to_string(PTree::kMaxIncludeDepth)});
    // main.cfg and f1 to f15 are read; f16 would be the seventeenth file open at once.
    EXPECT_EQ(int(Children(Root()).size()), PTree::kMaxIncludeDepth);
    EXPECT_EQ(Children(Root()).back(), "done");
}

TEST_F(ParseTest, MissingIncludeIsReportedWithItsName) {
    const Strings messages = Parse("#include \"gone.cfg\"\nx = 1;");
    EXPECT_EQ(messages, Strings{"#include error : Unable to open file 'gone.cfg'"});
    EXPECT_EQ(Var("x")->GetInteger(), 1);
}

TEST_F(ParseTest, IncludeNeedsAQuotedName) {
    const Strings messages = Parse("#include gone.cfg\nx = 1;");
    // The unquoted word is reported and dropped, and parsing resumes with the next line.
    EXPECT_EQ(messages, Strings{"Expecting '\"' but found 'gone.cfg'"});
    EXPECT_EQ(Var("x")->GetInteger(), 1);
}

// ---- Bad input --------------------------------------------------------------------------------

TEST_F(ParseTest, ErrorsAreReportedAndParsingGoesOn) {
    struct Case {
        const char* text;
        Strings messages;
    };
    // Each text ends with "ok();", which must still be read.
    const Case cases[] = {
        {"#frob ok();", {"Unknown pre-processor directive 'frob'"}},
        {"} ok();", {}}, // a stray closing brace at the top level is taken as one
        {") ok();", {"Expecting '}' but found ')'"}},
        {"f(1,); ok();", {"Expected function argument but found ','"}},
        {"f() g; ok();", {"Expected '{' or ';' but found 'g'", "Expecting '}' but found ';'"}},
        {"x = ; ok();", {"Expected variable value but found '='"}},
        {"x = &nope; ok();", {"'nope' : undeclared identifier", "Expected variable value but found 'nope'"}},
        {"x = nope; ok();", {"'nope' : undeclared identifier", "Expected variable value but found 'nope'"}},
        {"9lives = 1; ok();", {"Illegal identifier name '9lives'"}},
        {"While(); ok();", {"Illegal identifier name 'While'"}},
        {"foo { A }; ok();", {"Expected enum but found 'foo'"}},
        {"x = 1 2; ok();",
         {"Expected punctuation but found '2'", "Expecting ';' but found '2'",
          "Expecting '}' but found ';'"}},
        {"f(- ); ok();", {"Numeric value required"}},
        {"x; ok();", {"Expected function scope construct but found ';'", "Expecting '}' but found ';'"}},
    };
    // A new tree for each text keeps the scopes of one case from hiding a failure in the next.
    for (const Case& c : cases) {
        PTree local;
        Put("bad.cfg", std::string(c.text));
        Mount();
        testing::internal::CaptureStderr();
        // Syntax errors do not make AddFile fail; they show only in the debug output.
        EXPECT_TRUE(local.AddFile("/bad.cfg"));
        const Strings messages = TokenMessages(testing::internal::GetCapturedStderr());
        EXPECT_EQ(messages, c.messages) << c.text;
        FScope* root = local.GetGlobalScope();
        // Broken texts may leave scopes of their own, so only the last child is checked: it must
        // be ok.
        FScope* last = nullptr;
        while (FScope* child = root->NextFunction()) last = child;
        ASSERT_NE(last, nullptr) << c.text;
        EXPECT_EQ(last->GetNameCRC(), CalcLowerCRC("ok", 0)) << c.text;
    }
}

TEST_F(ParseTest, ErrorsNameTheFileAndLine) {
    Parse("a();\n  #frob");
    // Counted from 1, the two spaces and the "#" fill columns 1 to 3, so column 7 is the last
    // letter of frob.
    EXPECT_NE(output.find("main.cfg(2): Error! (col 7) Unknown pre-processor directive 'frob'"),
              std::string::npos)
        << output;
}

TEST_F(ParseTest, UnterminatedConstructsEnd) {
    // Each text breaks off inside a construct. The end of the file must end every loop that waits
    // for a closing token, or the test would never finish.
    const char* texts[] = {
        "f(", "f(1",   "f() {", "f() { g() { x = ", "enum {", "enum { A = ", "x = \"abc", "#include \"",
        "#",  "x = -", "f(1,"};
    for (const char* text : texts) {
        PTree local;
        Put("cut.cfg", text);
        Mount();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(local.AddFile("/cut.cfg")) << text;
        // The wording is left open; what counts is that the cut is reported at all.
        EXPECT_FALSE(TokenMessages(testing::internal::GetCapturedStderr()).empty()) << text;
    }
}

TEST_F(ParseTest, DeepNestingIsCutNotOverflowed) {
    const int levels = 100000;
    std::string text;
    for (int i = 0; i < levels; ++i) text += "a() { ";
    // The brace in the string is text, so skipping the contents must go by tokens and not count it
    // as the end of a scope.
    text += "x = \"}\"; ";
    for (int i = 0; i < levels; ++i) text += "} ";
    text += "after();";
    const Strings messages = Parse(text);
    // One message covers the whole skipped part, however many levels it has.
    EXPECT_EQ(messages, Strings{"Scopes nested deeper than " + std::to_string(PTree::kMaxScopeDepth) +
                                ": contents skipped"});
    int depth = 0;
    for (FScope* s = Root()->GetChild(); s; s = s->GetChild()) ++depth;
    // Follows the first child down from the root. The scope that meets the limit is still created
    // and only its contents are skipped, which gives the extra one.
    EXPECT_EQ(depth, PTree::kMaxScopeDepth + 1);
    // The skipping must end at the matching brace, or after would not become a child of the root.
    EXPECT_EQ(Children(Root()), (Strings{"a", "after"}));
}

// ---- Binary form ------------------------------------------------------------------------------

TEST_F(ParseTest, BinaryHeaderChoosesTheForm) {
    std::string header = "ALAL";
    // The explicit lengths are needed because a literal with zero bytes would otherwise end at the
    // first of them.
    header += std::string("\x02\x00\x00\x00", 4) + std::string(32, '\0');
    std::string empty = "ALAL";
    // Behind the 40 header bytes comes the child count of the root, here 0, which makes this the
    // smallest complete file.
    empty += std::string("\x01\x00\x00\x00", 4) + std::string(32, '\0') + std::string(4, '\0');
    // main.cfg is empty and serves only to get the disc mounted and the search path set.
    ParseFiles({{"main.cfg", ""},
                {"v2.cfg", header + std::string(4, '\0')},
                {"v1.cfg", empty},
                {"short.cfg", "ALAL();"}});
    EXPECT_FALSE(tree.AddFile("v2.cfg"));
    EXPECT_STREQ(tree.LastError(), "Unsupported binary PTree type 'v2.cfg'");
    EXPECT_TRUE(tree.AddFile("v1.cfg"));
    // Neither the refused file nor the empty one may leave a scope behind.
    EXPECT_EQ(Root()->GetChild(), nullptr);
    // Shorter than the header: text, whatever it starts with.
    EXPECT_TRUE(tree.AddFile("short.cfg"));
    // The 7 bytes begin like a binary file but are parsed as a function named ALAL.
    EXPECT_EQ(Children(Root()), Strings{"ALAL"});
}

} // namespace
