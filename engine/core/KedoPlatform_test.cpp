/*
 * Exercises the ASCII-only string helpers: a table of pairs goes through both comparers, then the
 * length limit and the in-place conversions are tested. Bytes above 127 recur because they must
 * stay unfolded and compare as unsigned.
 */
#include "engine/core/KedoPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The comparers return a difference, not -1, 0 or 1, so the table compares signs.
int Sign(int v) {
    return (v > 0) - (v < 0);
}
} // namespace

TEST(KedoString, CompareIgnoresAsciiCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Folding goes to lower case: '[' (91) sorts before 'a' (97), but would sort after 'A' (65).
    const Case cases[] = {
        {"Walker", "WALKER", 0}, {"abc", "abd", -1},   {"ab", "a", 1},
        {"a", "ab", -1},         {"", "", 0},          {"Z", "a", 1},
        {"[", "a", -1}, // '[' sits between the cases
        {"\xE9", "a", 1},        {"\xC9", "\xE9", -1}, {"mission_01", "MISSION_01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(KedoString::strcmpi(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(KedoString::strnicmp(c.a, c.b, 100)), c.sign);
    }
    // The difference of the last folded characters, read unsigned.
    EXPECT_EQ(KedoString::strcmpi("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(KedoString::strcmpi("ab", "A"), 'b');
    // 233 - 97 = 136; a signed char would make this negative.
    EXPECT_EQ(KedoString::strcmpi("\xE9", "A"), 0xE9 - 'a');
}

TEST(KedoString, LimitedCompareStopsAfterNCharactersOrTheEndOfTheFirst) {
    EXPECT_EQ(KedoString::strnicmp("TankA", "tankB", 4), 0);
    EXPECT_LT(KedoString::strnicmp("TankA", "tankB", 5), 0);
    EXPECT_EQ(KedoString::strnicmp("x", "y", 0), 0);
    // Both strings end at the embedded null, so x and y are never compared.
    EXPECT_EQ(KedoString::strnicmp("ab\0x", "AB\0y", 10), 0);
    EXPECT_GT(KedoString::strnicmp("abc", "ab", 3), 0);
    EXPECT_EQ(KedoString::strnicmp("abc", "ab", 2), 0);
}

TEST(KedoString, CaseConversionTouchesOnlyAsciiLetters) {
    char lower[] = "MISSION_01.WLD";
    KedoString::strlwr(lower);
    EXPECT_STREQ(lower, "mission_01.wld");
    char upper[] = "mission_01.wld";
    KedoString::strupr(upper);
    EXPECT_STREQ(upper, "MISSION_01.WLD");
    // The symbols include the direct neighbours of both letter ranges, which catches a bound that
    // is off by one.
    char mixed[] = "\xC9t\xE9-[]`{}@";
    KedoString::strupr(mixed);
    EXPECT_STREQ(mixed, "\xC9T\xE9-[]`{}@");
    KedoString::strlwr(mixed);
    EXPECT_STREQ(mixed, "\xC9t\xE9-[]`{}@");
    char empty[] = "";
    KedoString::strupr(empty);
    EXPECT_STREQ(empty, "");
}
