/*
 * Runs the token buffer over short texts and checks the tokens, their types, the line and column
 * reached and the errors reported. Start sets the character classes, then hands the text to Setup
 * with Collect as the callback, so that errors land in the list behind Errors(). The buffer does
 * not act on quotes by itself: a test of a string constant reads the opening quote, calls
 * ReadConstant, and then reads the contents and the closing quote as separate tokens.
 */
#include "engine/config/TBuf.h"

#include "engine/config/PTree.h"
#include "engine/core/KedoCRC.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds copies of the texts, because the message passed to the callback lies in a local buffer of
// TokenError and is gone after the call.
struct Reported {
    std::string file;
    unsigned column;
    unsigned line;
    std::string message;
};

// The callback is a plain function pointer with no user data, so the list has to be reachable
// without an object.
std::vector<Reported>& Errors() {
    static std::vector<Reported> errors;
    return errors;
}

void Collect(const char* file, unsigned column, unsigned line, const char* message) {
    Errors().push_back({file ? file : "", column, line, message});
}

// A token buffer over `text` with the parser's classes; errors go to Errors().
class TBufTest : public testing::Test {
protected:
    void SetUp() override { Errors().clear(); }

    // Can be called again within a test: Setup resets the position, line, column, held token and
    // comment or constant state, while the classes stay.
    void Start(const std::string& source) {
        // Copied into the fixture because the buffer reads the caller's memory without owning it,
        // and `source` may be a temporary.
        text = source;
        tbuf.SetCharType(PTREE_PUNCTUATION, TBUF_PUNCTUATION);
        // A later class replaces an earlier one for the same byte, so this holds whatever the
        // punctuation set contains.
        tbuf.SetCharType("/", TBUF_COMMENT);
        tbuf.Setup(text.data(), unsigned(text.size()), "tokens.cfg", Collect);
    }

    // Every token up to the end of the data, with its type.
    std::vector<std::pair<int, std::string>> All() {
        std::vector<std::pair<int, std::string>> tokens;
        for (int type; (type = tbuf.NextToken()) != TBuf::TOKEN_END;) tokens.emplace_back(type, tbuf.Token());
        return tokens;
    }

    std::string text;
    TBuf tbuf;
};

constexpr int W = TBuf::TOKEN_WORD;
constexpr int P = TBuf::TOKEN_PUNCT;

TEST_F(TBufTest, SplitsWordsAtPunctuationSpaceAndComments) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::string>> tokens;
    };
    // Numbers get no special treatment, so "1e-5" is three tokens. A carriage return vanishes
    // without ending the word, which makes "a\rb" one word, while a comment swallows the rest of
    // its line and the newline then ends the word before it.
    const Case cases[] = {
        {"ab-12", {{W, "ab"}, {P, "-"}, {W, "12"}}},
        {"1e-5", {{W, "1e"}, {P, "-"}, {W, "5"}}},
        {"x=1;/note", {{W, "x"}, {P, "="}, {W, "1"}, {P, ";"}}},
        {"a\tb", {{W, "a"}, {W, "b"}}},
        {"a\rb", {{W, "ab"}}},
        {"a/ b c\nd", {{W, "a"}, {W, "d"}}},
        {"f(1,\"x\")", {{W, "f"}, {P, "("}, {W, "1"}, {P, ","}, {P, "\""}, {W, "x"}, {P, "\""}, {P, ")"}}},
        {"#{}&+'", {{P, "#"}, {P, "{"}, {P, "}"}, {P, "&"}, {P, "+"}, {P, "'"}}},
        {"a.b:c*d", {{W, "a.b:c*d"}}},
        {" \t\r\n ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Start(c.text);
        EXPECT_EQ(All(), c.tokens) << c.text;
        EXPECT_TRUE(Errors().empty()) << c.text;
    }
}

// Every token with the line and column the buffer stands at once it is read.
struct Placed {
    int type;
    std::string text;
    unsigned line;
    unsigned column;
    bool operator==(const Placed&) const = default;
};

// Lets a failed comparison print tokens in readable form; it must be in the namespace of Placed to
// be found.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << "{" << p.type << ", \"" << p.text << "\", " << p.line << ", " << p.column << "}";
}

std::vector<Placed> Places(TBuf& tbuf) {
    std::vector<Placed> tokens;
    for (int type; (type = tbuf.NextToken()) != TBuf::TOKEN_END;)
        tokens.push_back({type, tbuf.Token(), tbuf.GetLine(), tbuf.GetColumn()});
    return tokens;
}

TEST_F(TBufTest, BlanksBeforeAndAfterWordsMoveLineAndColumn) {
    // A blank, tab or newline that ends a word is taken with it; carriage returns take no column.
    Start("ab\tcd\n\r\n  ef\r\ngh ;\t\tij\n");
    const std::vector<Placed> expected = {
        {W, "ab", 1, 3}, {W, "cd", 2, 0}, {W, "ef", 4, 0}, {W, "gh", 4, 3}, {P, ";", 4, 4}, {W, "ij", 5, 0},
    };
    EXPECT_EQ(Places(tbuf), expected);
    EXPECT_EQ(tbuf.GetLine(), 5u);
    EXPECT_EQ(tbuf.GetColumn(), 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TBufTest, BlanksTakeTheClassesTheyAreGiven) {
    struct Case {
        const char* blank;
        TBufCharType type;
        const char* text;
        std::vector<Placed> tokens;
    };
    const Case cases[] = {
        // A tab of the comment class starts a comment; the word before it ends with the line.
        {"\t", TBUF_COMMENT, "a\tb c\nd e", {{W, "a", 2, 0}, {W, "d", 2, 2}, {W, "e", 2, 3}}},
        // A newline of the punctuation class is still a blank.
        {"\n",
         TBUF_PUNCTUATION,
         "a\nb\n\n(c",
         {{W, "a", 2, 0}, {W, "b", 3, 0}, {P, "(", 4, 1}, {W, "c", 4, 2}}},
        // A blank of the comment class is skipped before a token and starts a comment after one.
        {" ", TBUF_COMMENT, "a b\n c d", {{W, "a", 2, 0}, {W, "c", 2, 4}}},
        {"\r", TBUF_COMMENT, "a\rb\n\rc", {{W, "a", 2, 0}}},
    };
    for (const Case& c : cases) {
        // A new buffer for each case, since Setup would keep the blank's class from the case
        // before.
        TBuf classed;
        classed.SetCharType(PTREE_PUNCTUATION, TBUF_PUNCTUATION);
        classed.SetCharType("/", TBUF_COMMENT);
        // Set last, so that it overrides any class given above.
        classed.SetCharType(c.blank, c.type);
        const std::string source = c.text;
        classed.Setup(source.data(), unsigned(source.size()), "tokens.cfg", Collect);
        EXPECT_EQ(Places(classed), c.tokens) << c.text;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TBufTest, EndOfDataRepeatsWithEmptyToken) {
    Start("a");
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_EQ(tbuf.NextToken(), TBuf::TOKEN_END);
    // The end of data clears the current token, so the last word does not linger.
    EXPECT_STREQ(tbuf.Token(), "");
    EXPECT_EQ(tbuf.NextToken(), TBuf::TOKEN_END);
}

TEST_F(TBufTest, LongWordIsCutAt255WithOneReportPerDroppedByte) {
    Start(std::string(300, 'q') + " next");
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_EQ(std::string(tbuf.Token()), std::string(255, 'q'));
    // 300 bytes less the 255 that fit. The assertion stops the test here if the list could be too
    // short for the index below.
    ASSERT_EQ(Errors().size(), 45u);
    EXPECT_EQ(Errors()[0].message, "maximum token length [255 bytes] exceeded");
    // The dropped bytes are consumed, so the rest of the long word does not come back as a second
    // token.
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "next");
}

TEST_F(TBufTest, ConstantKeepsSpacesPunctuationAndComments) {
    Start("\"a b,c/d\" x");
    EXPECT_EQ(tbuf.NextToken(), P);
    // Must follow the read of the opening quote: called earlier, it would make that quote the
    // terminator and end the constant at once.
    tbuf.ReadConstant('"');
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "a b,c/d");
    EXPECT_EQ(tbuf.NextToken(), P);
    EXPECT_STREQ(tbuf.Token(), "\"");
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "x");
    EXPECT_TRUE(Errors().empty());
}

// Inside a constant a tab is a space and a carriage return is dropped without a column, as
// anywhere else; past 255 bytes each byte is reported and dropped, and the quote still ends it.
TEST_F(TBufTest, ConstantTakesTabsAndReturnsAsTextDoesAndIsCutAt255) {
    Start("\"a\tb\rc\" x");
    tbuf.NextToken();
    tbuf.ReadConstant('"');
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "a bc");
    EXPECT_EQ(tbuf.NextToken(), P);
    // Quote, "a", tab, "b", "c" and quote make six.
    EXPECT_EQ(tbuf.GetColumn(), 6u); // the closing quote: six bytes that take a column
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "x");
    EXPECT_TRUE(Errors().empty());

    Start("\"" + std::string(300, 'q') + "\" next");
    tbuf.NextToken();
    tbuf.ReadConstant('"');
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_EQ(std::string(tbuf.Token()), std::string(255, 'q'));
    ASSERT_EQ(Errors().size(), 45u);
    EXPECT_EQ(Errors()[0].message, "maximum token length [255 bytes] exceeded");
    EXPECT_EQ(tbuf.NextToken(), P);
    // 1 for the opening quote, 300 for the contents and 1 for the closing quote: dropped bytes
    // still count as columns.
    EXPECT_EQ(tbuf.GetColumn(), 302u);
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "next");
}

TEST_F(TBufTest, EmptyConstantGivesTheQuoteAtOnce) {
    Start("\"\"x");
    tbuf.NextToken();
    tbuf.ReadConstant('"');
    // No empty word comes first, so a caller must take punctuation right after ReadConstant as an
    // empty constant.
    EXPECT_EQ(tbuf.NextToken(), P);
    EXPECT_STREQ(tbuf.Token(), "\"");
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "x");
}

TEST_F(TBufTest, NewlineInConstantIsReportedOnTheNextLineAndKept) {
    Start("\"ab\ncd\"");
    tbuf.NextToken();
    tbuf.ReadConstant('"');
    EXPECT_EQ(tbuf.NextToken(), W);
    // The newline is an error but not an end: it stays in the text and the constant runs on to its
    // quote.
    EXPECT_STREQ(tbuf.Token(), "ab\ncd");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].message, "newline in string constant");
    EXPECT_EQ(Errors()[0].line, 2u);
    EXPECT_EQ(Errors()[0].column, 0u);
}

TEST_F(TBufTest, UnterminatedConstantIsReportedOnce) {
    Start("\"abc");
    tbuf.NextToken();
    tbuf.ReadConstant('"');
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "abc");
    // Reaching the end also leaves constant mode, so this read adds no second report.
    EXPECT_EQ(tbuf.NextToken(), TBuf::TOKEN_END);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].message, "reached end of data in string constant");
}

TEST_F(TBufTest, PeekHoldsOneTokenBack) {
    Start("a b c");
    tbuf.NextToken();
    EXPECT_EQ(tbuf.PeekToken(), W);
    EXPECT_STREQ(tbuf.PeekText(), "b");
    // The held token is returned again; a second peek does not move on to "c".
    EXPECT_EQ(tbuf.PeekToken(), W);
    EXPECT_STREQ(tbuf.PeekText(), "b");
    EXPECT_STREQ(tbuf.Token(), "a");
    // Takes the held token without reading any text: the three token buffers change roles, and "a"
    // becomes the previous one.
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "b");
    EXPECT_STREQ(tbuf.PrevToken(), "a");
    EXPECT_EQ(tbuf.NextToken(), W);
    EXPECT_STREQ(tbuf.Token(), "c");
    EXPECT_STREQ(tbuf.PrevToken(), "b");
}

TEST_F(TBufTest, PushedBackPunctuationKeepsTheColumn) {
    Start("ab;\n  cd");
    tbuf.NextToken();
    EXPECT_EQ(tbuf.GetColumn(), 2u); // the ";" is read again
    tbuf.NextToken();
    EXPECT_EQ(tbuf.GetColumn(), 3u);
    tbuf.NextToken();
    EXPECT_EQ(tbuf.GetLine(), 2u);
    // The newline puts the column back to 0, then two blanks and "cd" make 4.
    EXPECT_EQ(tbuf.GetColumn(), 4u);
}

TEST_F(TBufTest, AcceptFamilyReportsWhatItFound) {
    struct Case {
        const char* text;
        int (*call)(TBuf&);
        const char* message; // empty: no report
    };
    // A wrong token gives "Expecting" with the text in quotes from Accept, but the end of the data
    // gives "Expected" without them.
    const Case cases[] = {
        {";", [](TBuf& t) { return t.Accept(";"); }, ""},
        {"x", [](TBuf& t) { return t.Accept(";"); }, "Expecting ';' but found 'x'"},
        {"", [](TBuf& t) { return t.Accept(";"); }, "Expected ; but reached end of data"},
        {"x", [](TBuf& t) { return t.AcceptPunct(); }, "Expected punctuation but found 'x'"},
        {"", [](TBuf& t) { return t.AcceptPunct(); }, "Expected punctuation but reached end of data"},
        {"(", [](TBuf& t) { return t.AcceptIdent(); }, "Expected identifier but found '('"},
        {"", [](TBuf& t) { return t.AcceptIdent(); }, "Expected identifier but reached end of data"},
        {"x", [](TBuf& t) { return t.AcceptIdent(); }, ""},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case has to empty the list itself.
        Errors().clear();
        Start(c.text);
        c.call(tbuf);
        if (*c.message) {
            ASSERT_EQ(Errors().size(), 1u) << c.text;
            EXPECT_EQ(Errors()[0].message, c.message);
        } else {
            EXPECT_TRUE(Errors().empty()) << c.text;
        }
    }
    Errors().clear();
    Start("a");
    // Expect checks the current token and reads nothing, so one must be read first.
    tbuf.NextToken();
    tbuf.Expect("b");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].message, "Expecting 'b' but found 'a'");
}

TEST_F(TBufTest, ErrorsCarryFileLineAndColumn) {
    Start("a\nbc d");
    tbuf.NextToken();
    tbuf.NextToken();
    tbuf.TokenError("odd %d", 7);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "tokens.cfg");
    EXPECT_EQ(Errors()[0].line, 2u);
    // "bc" takes two columns and the blank taken with it the third: errors carry the place
    // reached, not the start of the token.
    EXPECT_EQ(Errors()[0].column, 3u);
    EXPECT_EQ(Errors()[0].message, "odd 7");
}

TEST_F(TBufTest, LongMessagesAreCutToTheBuffer) {
    Start("");
    const std::string huge(3000, 'm');
    tbuf.TokenError("%s", huge.c_str());
    ASSERT_EQ(Errors().size(), 1u);
    // One byte of the message buffer goes to the terminator, which leaves 1023 characters.
    EXPECT_EQ(Errors()[0].message, huge.substr(0, TBuf::kMessageBytes - 1));
}

TEST(TBufDefaultError, PrintsFileLineColumnAndMessage) {
    // Records the lower-case spelling first; both spellings have the same CRC, so looking it up
    // gives this one.
    CalcStrCRC("world.wld", 0);
    TBuf tbuf;
    tbuf.Setup("", 0, "WORLD.WLD", nullptr); // the name recorded first is the one shown
    // Capturing has to start before the call, as the report is expected on the error stream.
    testing::internal::CaptureStderr();
    // The arguments are column, then line, while the printed text puts the line first: 7 is the
    // column and 3 the line.
    TBuf::DefaultError(InvertCRC(tbuf.GetFileCRC()), 7, 3, "bad thing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "world.wld(3): Error! (col 7) bad thing\n");
}

} // namespace
