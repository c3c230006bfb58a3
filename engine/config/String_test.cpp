/*
 * Checks which string operations share a record and which make a new one, and that length, CRC and
 * capacity follow the text. Sharing is seen from equal text pointers and from the reference count.
 */
#include "engine/config/String.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KedoCRC.h"

namespace {

TEST(String, EmptyAndFromText) {
    String empty;
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.GetCRC(), 0u);
    EXPECT_EQ(empty.GetCapacity(), 1u);
    EXPECT_EQ(empty.GetReferences(), 1u);

    String text("Hello");
    EXPECT_STREQ(*text, "Hello");
    EXPECT_EQ(text.GetLength(), 5u);
    // Five letters and the terminator.
    EXPECT_EQ(text.GetCapacity(), 6u);
    EXPECT_EQ(text.GetCRC(), CalcLowerCRC("hello", 0));

    String null(static_cast<const char*>(nullptr));
    EXPECT_STREQ(null, "");
}

TEST(String, AssignSharesAndDupSeparates) {
    String a("alpha");
    String b("beta");
    // The "beta" record loses its last handle here and is freed.
    b = a;
    EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
    EXPECT_EQ(a.GetReferences(), 2u);

    // Dup takes its argument by value, so three handles share the record during the call; a alone
    // is left afterwards.
    b.Dup(a);
    EXPECT_NE(static_cast<const char*>(a), static_cast<const char*>(b));
    EXPECT_STREQ(b, "alpha");
    EXPECT_EQ(b.GetCRC(), a.GetCRC());
    EXPECT_EQ(a.GetReferences(), 1u);
    EXPECT_EQ(b.GetReferences(), 1u);

    // Self-assignment and a self-Dup keep the text.
    String& same = b;
    b = same;
    // The by-value argument keeps the old record alive while b lets go of it.
    b.Dup(same);
    EXPECT_STREQ(b, "alpha");
    EXPECT_EQ(b.GetReferences(), 1u);
}

TEST(String, AppendLeavesSharingHandlesAlone) {
    String a("a");
    String b(a);
    a += String("B");
    EXPECT_STREQ(a, "aB");
    EXPECT_STREQ(b, "a");
    EXPECT_EQ(b.GetReferences(), 1u);
    EXPECT_EQ(a.GetReferences(), 1u);
}

TEST(String, AppendContinuesTheCRC) {
    struct Case {
        const char* left;
        const char* right;
        const char* whole;
    };
    // An empty right side returns early, leaving the CRC as it was.
    const Case cases[] = {
        {"a", "B", "ab"}, {"", "Text", "text"}, {"Name", "", "name"}, {"x.", "Y.z", "x.y.z"}};
    for (const Case& c : cases) {
        String s(c.left);
        s += String(c.right);
        EXPECT_EQ(s.GetCRC(), CalcLowerCRC(c.whole, 0)) << c.whole;
        EXPECT_EQ(s.GetLength(), std::strlen(c.whole));
        EXPECT_EQ(std::strlen(s), std::strlen(c.whole));
    }
}

TEST(String, AppendToItself) {
    String s("ab");
    // Source and target are one record, so its text must be copied before it is dropped.
    s += s;
    EXPECT_STREQ(s, "abab");
    EXPECT_EQ(s.GetCRC(), CalcLowerCRC("abab", 0));
    EXPECT_EQ(s.GetCapacity(), 5u); // exactly what the text needs
}

} // namespace
