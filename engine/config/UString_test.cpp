/*
 * Checks the 16-bit text helpers and the formatter against fixed expected texts. Format and
 * Formatted turn a call with plain arguments into the va_list that u_vsnprintf takes; the first
 * passes the caller's limit on, the second also checks the returned count. Where the end of
 * writing matters, buffers are filled with '#' beforehand, so an untouched unit shows where it
 * stopped. The last test uses the LocalizeTest fixture, which must load its texts before the key
 * forms look them up.
 */
#include "engine/config/UString.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/config/LocalizeDisc_test.h"

namespace {

int Format(char16_t* dst, long n, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int count = u_vsnprintf(dst, n, format, args);
    va_end(args);
    return count;
}

TEST(UString, CopyCompareAndLength) {
    char16_t buffer[16];
    EXPECT_EQ(u_strlen(u""), 0u);
    EXPECT_EQ(u_strlen(u"abc"), 3u);
    EXPECT_EQ(u_strcpy(buffer, u"ab"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    u_strcat(buffer, u"\u4E2Dc");
    EXPECT_EQ(std::u16string(buffer), u"ab\u4E2Dc");

    struct Case {
        const char16_t* a;
        const char16_t* b;
        int difference;
    };
    // A text that ends first gives 0 minus the other's unit, here 0 - 'c' = -99. The last row
    // shows that units compare as unsigned: 0xFFFF counts as 65535, not -1.
    const Case cases[] = {
        {u"ab", u"abc", -99},
        {u"abc", u"ab", 99},
        {u"", u"", 0},
        {u"same", u"same", 0},
        {u"\uFFFF", u"a", 0xFFFF - 'a'},
    };
    for (const Case& c : cases) EXPECT_EQ(u_strcmp(c.a, c.b), c.difference);
}

TEST(UString, NCopyAddsNoTerminatorWhenNRunsOut) {
    char16_t buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    u_strncpy(buffer, u"abcdef", 3);
    EXPECT_EQ(std::u16string(buffer, 6), u"abc###");
    u_strncpy(buffer, u"x", 5); // stops after the terminator
    // The length is given because the text contains a zero; the 'c' at index 2 is left from the
    // first copy.
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"x\0c###", 6));
}

TEST(UString, WidenAndNarrow) {
    char16_t wide[8];
    s2wcpy(wide, "A\xE9\xFF");
    EXPECT_EQ(std::u16string(wide), (std::u16string{u'A', 0xE9, 0xFF}));
    char narrow[8];
    // Only the low bytes survive: 0x01E9 becomes 0xE9 and 0x4E2D becomes 0x2D, which is '-'.
    const char16_t units[] = {u'A', 0x01E9, 0x4E2D, 0};
    w2scpy(narrow, units);
    EXPECT_EQ(std::string(narrow), "A\xE9-");
}

// The formatted text, after checking that the count returned is its length.
std::u16string Formatted(const char16_t* format, ...) {
    // The limit of 255 used below lets the formatter terminate texts of up to 254 units; a longer
    // one would leave `out` unterminated.
    char16_t out[256];
    va_list args;
    va_start(args, format);
    int count = u_vsnprintf(out, 255, format, args);
    va_end(args);
    std::u16string text(out);
    EXPECT_EQ(size_t(count), text.size()) << std::string(text.begin(), text.end());
    return text;
}

TEST(UString, FormatsByTheTable) {
    EXPECT_EQ(Formatted(u"%d of %d", 3, 10), u"3 of 10");
    EXPECT_EQ(Formatted(u"%d", -2147483647 - 1), u"-2147483648");
    EXPECT_EQ(Formatted(u"%f", 1.5), u"1.50");
    EXPECT_EQ(Formatted(u"%f", 2.0f), u"2.00"); // a float is passed as a double
    EXPECT_EQ(Formatted(u"%f|%f", -0.004, 1e10), u"-0.00|10000000000.00");
    EXPECT_EQ(Formatted(u"100%%"), u"100%");
    EXPECT_EQ(Formatted(u"%x%d", 4), u"x4"); // no argument taken by %x
    EXPECT_EQ(Formatted(u"%5d", 7), u"5d");  // no widths
    // 0x10041 & 0xFFFF is 0x41, the letter A.
    EXPECT_EQ(Formatted(u"[%c%c]", 0x10041, int(u'\u4E2D')), u"[A\u4E2D]");
    EXPECT_EQ(Formatted(u"<%s>", u"in\u00E9"), u"<in\u00E9>");
    EXPECT_EQ(Formatted(u"<%s>", static_cast<const char16_t*>(nullptr)), u"<>");
    EXPECT_EQ(Formatted(u"end%"), u"end"); // a closing percent sign has nothing after it
    EXPECT_EQ(Formatted(u""), u"");

    // The unbounded form formats the same way.
    char16_t out[32];
    EXPECT_EQ(u_sprintf(out, u"%d of %d", 3, 10), 7);
    EXPECT_EQ(std::u16string(out), u"3 of 10");
}

TEST(UString, FormatterStopsAtN) {
    struct Case {
        long n;
        std::u16string written;
        bool terminated;
    };
    // The whole text has 7 units, so n = 7 is filled without a terminator and n = 8 is the first
    // to get one. With n = 3 the number is cut after "12".
    const Case cases[] = {
        {0, u"", false},        {1, u"a", false},      {3, u"a12", false}, {4, u"a123", false},
        {7, u"a123-xy", false}, {8, u"a123-xy", true}, {-5, u"", false},
    };
    for (const Case& c : cases) {
        char16_t out[16];
        std::fill(std::begin(out), std::end(out), u'#');
        int count = Format(out, c.n, u"a%d-%s", 123, u"xy");
        EXPECT_EQ(count, int(c.written.size())) << c.n;
        EXPECT_EQ(std::u16string(out, c.written.size()), c.written) << c.n;
        EXPECT_EQ(out[c.written.size()], c.terminated ? u'\0' : u'#') << c.n;
    }
}

TEST(UString, BoundedFormIsAlwaysTerminated) {
    struct Case {
        long size;
        std::u16string text;
    };
    const Case cases[] = {{1, u""}, {2, u"L"}, {5, u"Long"}, {64, u"Longer than 4"}};
    for (const Case& c : cases) {
        char16_t out[80];
        std::fill(std::begin(out), std::end(out), u'#');
        int count = u_snprintf(out, c.size, u"Long%s %d", u"er than", 4);
        EXPECT_EQ(count, int(c.text.size())) << c.size;
        EXPECT_EQ(std::u16string(out), c.text) << c.size;
        // The array is larger than the biggest size in the table, so out[c.size] exists even for
        // 64.
        EXPECT_EQ(out[c.size], u'#') << c.size; // nothing past the buffer
    }
    char16_t untouched = u'#';
    EXPECT_EQ(u_snprintf(&untouched, 0, u"abc"), 0);
    EXPECT_EQ(untouched, u'#');
}

using localize_test::File;
using localize_test::Group;
using localize_test::LocalizeTest;
using localize_test::Text;

TEST_F(LocalizeTest, KeyFormsUseTheLocalisedText) {
    std::u16string longText(500, u'z');
    // The 500 units of "long" exceed the 320-unit working buffer but fit `out`, so copying
    // directly and copying through that buffer give different results. A text inside a group is
    // reached as "hud.name".
    Load(File(Text("score", u"%d of %d") + Group("hud", Text("name", u"Pilot")) + Text("long", longText)));

    char16_t out[600];
    EXPECT_EQ(u_sprintf(out, "score", 3, 10), 7);
    EXPECT_EQ(std::u16string(out), u"3 of 10");
    u_sprintf(out, "no.such.key", 3);
    EXPECT_EQ(std::u16string(out), u"<<NULL>>");

    GetLocalizedString(out, "hud.name");
    EXPECT_EQ(std::u16string(out), u"Pilot");
    GetLocalizedString(out, "hud.missing");
    EXPECT_EQ(std::u16string(out), u"<<NULL>>");
    GetLocalizedString(out, "long");
    EXPECT_EQ(std::u16string(out), longText);
    GetLocalizedString(out, 4, "hud.name");
    EXPECT_EQ(std::u16string(out), u"Pil");

    EXPECT_EQ(u_strcpy(out, "hud.name"), out);
    u_strcat(out, "hud.name");
    EXPECT_EQ(std::u16string(out), u"PilotPilot");

    // Through the working buffer a text keeps its first 319 units.
    u_strcpy(out, "long");
    EXPECT_EQ(std::u16string(out), longText.substr(0, kLocalizedWorkUnits - 1));
    // Emptied first so that the append starts at unit 0 and the result is only what came through
    // the working buffer.
    out[0] = 0;
    u_strcat(out, "long");
    EXPECT_EQ(std::u16string(out), longText.substr(0, kLocalizedWorkUnits - 1));

    char16_t small[6];
    // "100 of 200" has 10 units; size 6 keeps 5 of them and the terminator.
    EXPECT_EQ(u_snprintf(small, 6, "score", 100, 200), 5);
    EXPECT_EQ(std::u16string(small), u"100 o");
}

} // namespace
