/*
 * Feeds small configuration texts through the parser and checks what a reader gets back: typed
 * arguments, child scopes, visible variables and the exact wording of messages. Most cases put a
 * file on a test disc, mount it, parse it into a tree and walk the scopes; a few build scopes by
 * hand to reach naming, message cutting and reference counts. The ProcessConfig cases pass a plain
 * function as handler, so its results travel through one static list that has to be cleared before
 * each reading. Messages are compared by capturing standard error around the call that prints
 * them.
 */
#include "engine/config/FScope.h"

#include "engine/config/PTree.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoFile.h"
#include "host/os/ReportsHeard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One tree parsed from text on a small disc; Report output is captured per call.
class ScopeTest : public DiscTest {
protected:
    // Only for text that parses without a message, since captured output must be empty. The file
    // has to be put before the disc is mounted. The returned root has its iterators reset, so the
    // first NextFunction gives the first construct.
    FScope* Parse(const std::string& text) {
        Put("scopes.cfg", text);
        Mount();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(tree.AddFile("/scopes.cfg"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return tree.GetGlobalScope();
    }

    // Owns the scopes and texts the tests hold pointers to, so it has to outlive them.
    PTree tree;
};

// Runs `read` and returns what it printed.
template <class Read>
std::string Printed(Read read) {
    // Google Test allows one capture of standard error at a time, so `read` must not call Parse or
    // Printed itself.
    testing::internal::CaptureStderr();
    read();
    return testing::internal::GetCapturedStderr();
}

TEST_F(ScopeTest, ArgumentsComeInOrderByType) {
    FScope* f = Parse("f(1, \"a\", 2.5);")->NextFunction();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->NextArgInteger(), 1);
    EXPECT_STREQ(f->NextArgString(), "a");
    EXPECT_FLOAT_EQ(f->NextArgFloat(), 2.5f);
    EXPECT_EQ(f->NextArgument(), nullptr);
}

// "3" has no point or suffix, so the parser stores an integer node; the float read has to convert
// it instead of reporting a wrong type.
TEST_F(ScopeTest, FloatArgumentTakesAnInteger) {
    FScope* f = Parse("f(3);")->NextFunction();
    EXPECT_FLOAT_EQ(f->NextArgFloat(), 3.0f);
}

// Positions count from 1 and include arguments already taken: "f(1, 2);" with one skipped reports
// pos 2. A wrong type gives two lines for integer and string reads but one for float, and a
// missing argument gives one line.
TEST_F(ScopeTest, WrongOrMissingArgumentsAreReportedWithTheirPosition) {
    struct Case {
        const char* text;
        int skip; // arguments taken before the read
        const char* read;
        std::string printed;
    };
    const Case cases[] = {
        {"f(\"a\", 2);", 0, "integer",
         "(f) Error! 'integer' argument expected (pos 1) but found type 'string'\nUnknown integer node type "
         "(3)\n"},
        {"f(1);", 1, "integer", "(f) Error! 'integer' argument expected (pos 2)\n"},
        {"f(1, 2);", 1, "string",
         "(f) Error! 'string' argument expected (pos 2) but found type 'integer'\nUnknown string node type "
         "(1)\n"},
        {"f();", 0, "string", "(f) Error! 'string' argument expected (pos 1)\n"},
        {"f(\"x\");", 0, "float",
         "(f) Error! Floating Point argument expected (pos 1) but found type 'string'\n"},
        {"f(1.5);", 1, "float", "(f) Error! 'floating point' argument expected (pos 2)\n"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case: files added to one tree share its root, so the first child
        // would stay the "f" of the first case.
        PTree local;
        Put("args.cfg", c.text);
        Mount();
        local.AddFile("/args.cfg");
        FScope* f = local.GetGlobalScope()->NextFunction();
        ASSERT_NE(f, nullptr) << c.text;
        for (int i = 0; i < c.skip; ++i) f->NextArgument();
        const std::string read = c.read;
        const std::string printed = Printed([&] {
            if (read == "integer") {
                EXPECT_EQ(f->NextArgInteger(), 0) << c.text;
            } else if (read == "float") {
                EXPECT_EQ(f->NextArgFloat(), 0.0f) << c.text;
            } else {
                // Never null: readers copy it at once.
                const char* text = f->NextArgString();
                // ASSERT_NE returns from the lambda only, so the capture still ends and the
                // printed text is still compared.
                ASSERT_NE(text, nullptr) << c.text;
                EXPECT_STREQ(text, "") << c.text;
            }
        });
        EXPECT_EQ(printed, c.printed) << c.text;
    }
}

TEST_F(ScopeTest, NextFunctionWalksChildrenAndRestarts) {
    FScope* root = Parse("a(1); b(); c();");
    std::vector<unsigned> seen;
    while (FScope* child = root->NextFunction()) seen.push_back(child->GetNameCRC());
    EXPECT_EQ(seen,
              (std::vector<unsigned>{CalcLowerCRC("a", 0), CalcLowerCRC("b", 0), CalcLowerCRC("c", 0)}));
    // A finished walk stays at its end; only InitIterators starts it over.
    EXPECT_EQ(root->NextFunction(), nullptr);
    root->InitIterators();
    FScope* a = root->NextFunction();
    EXPECT_EQ(a->GetNameCRC(), CalcLowerCRC("a", 0));
    EXPECT_EQ(a->NextArgInteger(), 1);
    // Handing a scope out again restarts its arguments.
    root->InitIterators();
    // The argument of "a" was used up just above, so reading 1 again shows that NextFunction reset
    // the child's iterators.
    EXPECT_EQ(root->NextFunction()->NextArgInteger(), 1);
}

TEST_F(ScopeTest, VariablesAreVisibleDownwardsNotSideways) {
    FScope* root = Parse("top = 1; a() { inA = 2; deep() { } } b() { }");
    FScope* a = root->NextFunction();
    FScope* b = root->NextFunction();
    FScope* deep = a->NextFunction();
    // Compares node addresses: the lookup climbs from "deep" through "a" to the root and finds the
    // very same variable. "TOP" matches "top" because the CRC ignores letter case.
    EXPECT_EQ(deep->FindVariableVisible(CalcLowerCRC("TOP", 0)),
              root->FindVariableInScope(CalcLowerCRC("top", 0)));
    EXPECT_NE(deep->FindVariableVisible(CalcLowerCRC("inA", 0)), nullptr);
    EXPECT_EQ(deep->FindVariableInScope(CalcLowerCRC("inA", 0)), nullptr);
    EXPECT_EQ(b->FindVariableVisible(CalcLowerCRC("inA", 0)), nullptr);
    EXPECT_NE(b->FindVariableVisible(CalcLowerCRC("top", 0)), nullptr);
}

// "enumerate" is legal because a reserved word counts only as the whole name, and "a-b.c" because
// only the first character must be a letter.
TEST(FScopeIdent, LegalIdentifiers) {
    const std::pair<const char*, bool> cases[] = {
        {"While", false}, {"9lives", false}, {"_x", false},  {"x9", true}, {"enumerate", true},
        {"ENUM", false},  {"If", false},     {"for", false}, {"", false},  {"a-b.c", true},
    };
    for (const auto& [name, legal] : cases) EXPECT_EQ(FScope::IsLegalIdent(name), legal) << name;
    EXPECT_FALSE(FScope::IsLegalIdent(nullptr));
}

// Pins the CRC function itself. The parser knows one directive by its CRC number alone, which
// would stop matching if the function gave other values.
TEST(FScopeIdent, ReservedWordsHaveTheirKnownCrcs) {
    EXPECT_EQ(CalcLowerCRC("enum", 0), 0x9F507DD0u);
    EXPECT_EQ(CalcLowerCRC("if", 0), 0x70DFC843u);
    EXPECT_EQ(CalcLowerCRC("while", 0), 0x50ABC1D6u);
    EXPECT_EQ(CalcLowerCRC("for", 0), 0x34229906u);
    EXPECT_EQ(CalcLowerCRC("include", 0), 0x8CBCE90Au);
    EXPECT_EQ(CalcLowerCRC("log", 0), 0x6282142Bu);
}

// Of the 5000 characters 1023 remain, one byte of the 1024 going to the terminator. The scope name
// prefix and the line end do not count towards that limit.
TEST(FScopeError, LongMessagesAreCutToTheBuffer) {
    FScope scope;
    scope.Setup(nullptr, "cut", 0);
    const std::string huge(5000, 'e');
    const std::string printed = Printed([&] { scope.ScopeError("%s", huge.c_str()); });
    EXPECT_EQ(printed, "(cut) Error! " + huge.substr(0, FScope::kMessageBytes - 1) + "\n");
}

TEST(FScopeError, ScopeWithoutRecordedNameShowsItsCrc) {
    FScope scope;
    scope.Setup(nullptr, nullptr, 0x12AB34CDu);
    EXPECT_EQ(Printed([&] { scope.ScopeError("x"); }), "(0x12AB34CD) Error! x\n");
}

// Each scope starts with the reference from `new`, and attaching adds the parent's, which is why
// an attached child shows 2.
TEST(FScopeTree, ChildrenKeepOrderAcrossDetach) {
    FScope root;
    root.Setup(nullptr, "root", 0);
    FScope* made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = new (false) FScope;
        ASSERT_NE(made[i], nullptr);
    }
    made[0]->Setup(&root, nullptr, 1);
    made[1]->Setup(&root, nullptr, 2);
    made[1]->AddRef(); // kept across its detach
    // This child is the last one at that moment, so the remembered append point must go with it;
    // otherwise the next Setup would append behind a scope that has left the list.
    made[1]->Detach();
    made[2]->Setup(&root, nullptr, 3);
    made[3]->Setup(&root, nullptr, 4);
    std::vector<unsigned> order;
    root.InitIterators();
    while (FScope* child = root.NextFunction()) order.push_back(child->GetNameCRC());
    EXPECT_EQ(order, (std::vector<unsigned>{1, 3, 4}));
    EXPECT_EQ(made[3]->GetRefCount(), 2);
    // Gives up the references from `new`. Children 1, 3 and 4 are then held by the root alone, and
    // the detached one by the extra AddRef.
    for (FScope* scope : made) scope->Release();
    EXPECT_EQ(made[1]->GetRefCount(), 1); // ours, from AddRef
    made[1]->Release();
    root.Close();
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_FALSE(root.IsSetup());
}

// ---- ProcessConfig ----------------------------------------------------------------------------

std::vector<unsigned>& Handled() {
    // Lives as long as the program, so entries of an earlier test remain until cleared.
    static std::vector<unsigned> handled;
    return handled;
}

// Records the scope's CRC, then its first argument as an integer if it has one: "a(7)" adds two
// entries, "b()" one.
void Handle(FScope* scope) {
    Handled().push_back(scope->GetNameCRC());
    // Each scope is handed out with its arguments at the start.
    if (scope->GetArgumentCount()) Handled().push_back(unsigned(scope->NextArgInteger()));
}

using ProcessConfigTest = DiscTest;

// "inner" and "deeper" are nested and "x" is a variable, so none of them is handed out. The
// included file is parsed into the scope holding the directive, which makes "c" a top-level scope
// after "b".
TEST_F(ProcessConfigTest, HandlerSeesEachTopLevelScopeOnce) {
    Put("world.cfg", "a(7) { inner(); } x = 1; b() { deeper() { } } #include \"more.cfg\"");
    Put("more.cfg", "c(8);");
    Mount();
    // Lets "world.cfg" and the included "more.cfg" be found without a leading slash.
    KedoFile::AddPath("/", false);
    Handled().clear();
    EXPECT_TRUE(ProcessConfig("world.cfg", Handle, true));
    EXPECT_EQ(Handled(), (std::vector<unsigned>{CalcLowerCRC("a", 0), 7, CalcLowerCRC("b", 0),
                                                CalcLowerCRC("c", 0), 8}));
}

// An empty file counts as read: the parser returns success before looking at its contents.
TEST_F(ProcessConfigTest, EmptyFileCallsNothing) {
    Put("empty.cfg", "");
    Mount();
    Handled().clear();
    EXPECT_TRUE(ProcessConfig("/empty.cfg", Handle, true));
    EXPECT_TRUE(Handled().empty());
}

TEST_F(ProcessConfigTest, MissingFileIsReportedOnlyWhenRequired) {
    Mount();
    Handled().clear();
    bool ok = true;
    EXPECT_EQ(Printed([&] { ok = ProcessConfig("/nope.cfg", Handle, false); }), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Printed([&] { ok = ProcessConfig("/nope.cfg", Handle, true); }),
              "Unable to execute a required file '/nope.cfg'\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Handled().empty());
}

// Parse errors are reported and reading goes on with the following tokens, so "b" is still reached
// and the call succeeds. Only the last entry is checked, leaving open what becomes of the broken
// "a".
TEST_F(ProcessConfigTest, SyntaxErrorsDoNotFail) {
    Put("bad.cfg", "a(; } b();");
    Mount();
    Handled().clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ProcessConfig("/bad.cfg", Handle, true));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Handled().back(), CalcLowerCRC("b", 0));
}

TEST_F(ProcessConfigTest, ProcessScopeHandsOutTheRemainingChildren) {
    Put("nest.cfg", "p() { q(1); r(2); s(3); }");
    Mount();
    PTree tree;
    ASSERT_TRUE(tree.AddFile("/nest.cfg"));
    FScope* p = tree.GetGlobalScope()->NextFunction();
    // Takes "q", so ProcessScope, which does not reset the iterator, begins at "r".
    p->NextFunction();
    Handled().clear();
    ProcessScope(p, Handle);
    EXPECT_EQ(Handled(), (std::vector<unsigned>{CalcLowerCRC("r", 0), 2, CalcLowerCRC("s", 0), 3}));
}

TEST_F(ProcessConfigTest, MessagesForNobodyAreDroppedAndTheReadingStaysTheSame) {
    // Token errors and a wrong argument type: printed when someone listens, silent otherwise,
    // and the same functions handled either way.
    Put("bad.cfg", "a(; } b(\"x\");");
    Mount();
    // Returns a copy of the list, so clearing it for the second reading leaves the first result
    // intact.
    auto read = [] {
        Handled().clear();
        EXPECT_TRUE(ProcessConfig("/bad.cfg", Handle, true));
        return Handled();
    };
    std::vector<unsigned> heard;
    const std::string printed = Printed([&] { heard = read(); });
    host::os::SetReportsHeard(false);
    std::vector<unsigned> unheard;
    const std::string dropped = Printed([&] { unheard = read(); });
    // Switched on again at once, because other tests compare printed messages.
    host::os::SetReportsHeard(true);
    EXPECT_NE(printed.find("Error! (col"), std::string::npos);
    // The handler reads the text argument of "b" as an integer, which prints this message and
    // records 0 in both readings.
    EXPECT_NE(printed.find("(b) Error! 'integer' argument expected"), std::string::npos);
    EXPECT_EQ(dropped, "");
    EXPECT_EQ(unheard, heard);
}

} // namespace
