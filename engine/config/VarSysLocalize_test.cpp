/*
 * Loads localised texts from a config file into their own tree of binary items and looks them up
 * again by dotted key. Each test assembles the file's source from small string pieces, starts the
 * variable system over it and compares what a lookup gives; a key without a readable text gives
 * "!<<NULL>>". The tests that walk a table of files restart the fixture for each row, because
 * VarSys::Init does the reading.
 */
#include "engine/config/VarSys.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/config/LocalizeDisc_test.h"
#include "engine/core/KedoCRC.h"

namespace localize_test {
namespace {

TEST_F(LocalizeTest, LoadsTextsAndGroups) {
    Load(File(Text("title", u"Main menu") +
              Group("menu", Text("start", u"Start") + Group("sub", Text("deep", u"Deep"))) +
              Text("wide", u"\u00E9\u4E2D\uFFFF")));
    EXPECT_TRUE(VarSys::sysInit);
    struct Case {
        const char* key;
        std::u16string text;
    };
    // A group is not a text, and a text is only found inside its group.
    const Case cases[] = {
        {"title", u"Main menu"},    {"TITLE", u"Main menu"},         {"menu.start", u"Start"},
        {"Menu.Sub.Deep", u"Deep"}, {"wide", u"\u00E9\u4E2D\uFFFF"}, {"menu", u"!<<NULL>>"},
        {"start", u"!<<NULL>>"},    {"menu.missing", u"!<<NULL>>"},  {"", u"!<<NULL>>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lookup(c.key), c.text) << c.key;

    // Ids continue the CRC from the name of the scope holding the item.
    VarSys::VarItem* menu = VarSys::FindVarItem("menu", true);
    VarSys::VarItem* start = VarSys::FindVarItem("menu.start", true);
    VarSys::VarItem* title = VarSys::FindVarItem("title", true);
    ASSERT_TRUE(menu && start && title);
    EXPECT_EQ(menu->GetId(), CalcLowerCRC("menu", 0));
    // The CRC of "menu" seeds that of "start", so the dot is not hashed. This differs from
    // VarSys::CreateInteger, whose ids cover the whole path, dots included.
    EXPECT_EQ(start->GetId(), CalcLowerCRC("start", CalcLowerCRC("menu", 0)));
    EXPECT_EQ(title->GetId(), CalcLowerCRC("title", 0));
    EXPECT_EQ(start->GetType(), VarSys::kBinary);
}

TEST_F(LocalizeTest, DecodesDigitsLeastSignificantFirst) {
    // size 12 and 24 digits: six units, of which the text is the last four.
    Load(File(std::string(kText) + "(\"k\") { size(12); value(\"000000001234abcdABCD0a0F\"); }\n"));
    // The first digit of a unit is its lowest: "1234" gives 0x4321 and "0a0F" gives 0xF0A0. Upper
    // and lower case digits read alike.
    EXPECT_EQ(Lookup("k"), (std::u16string{0x4321, 0xDCBA, 0xDCBA, 0xF0A0}));
    const VarSys::VarItemBinary* item = KedoCast<VarSys::VarItemBinary>(VarSys::FindVarItem("k", true));
    ASSERT_NE(item, nullptr);
    // The item's size still counts the two leading units: 12 bytes are six units, four of them
    // text.
    EXPECT_EQ(item->GetSize(), 12u);
}

TEST_F(LocalizeTest, JoinsPiecesUpToTheSize) {
    std::u16string text(40, u'x'); // 42 units with the two leading ones: 168 digits
    std::string hex = Hex(std::u16string(2, u'\0') + text);
    // Pieces of 64, 64 and 40 digits; what follows the size's count is not part of the text.
    Load(File(std::string(kText) + "(\"k\") { size(84); value(\"" + hex.substr(0, 64) + "\"); value(\"" +
              hex.substr(64, 64) + "\"); value(\"" + hex.substr(128) + "ZZZZ\"); value(\"junk\"); }\n"));
    // The 40 digits before ZZZZ complete the 168, so neither ZZZZ nor the junk piece is decoded.
    // Decoding them would reject the text over a bad digit.
    EXPECT_EQ(Lookup("k"), text);
}

TEST_F(LocalizeTest, SkipsTextsThatCannotBeRead) {
    struct Case {
        const char* name;
        std::string body;
        const char* message; // null: skipped silently
    };
    const std::string okDigits = Hex(u"\0\0ok");
    // A size of n bytes needs 2n digits, so size(8) with eight digits stops at 8 of 16. Digits
    // given before the size do not count, hence 0 of 16. The high bytes stand in a literal of
    // their own because a \x escape would swallow the hex digits after it.
    const Case cases[] = {
        {"no size", "value(\"" + okDigits + "\");", "has no size"},
        {"value before size", "value(\"" + okDigits + "\"); size(8);", "has 0 of its 16 digits"},
        {"too few digits", "size(8); value(\"00000000\");", "has 8 of its 16 digits"},
        {"1024 bytes", "size(1024); value(\"" + okDigits + "\");", "has a size of 1024 bytes"},
        {"negative size", "size(-4); value(\"" + okDigits + "\");", "has a size of -4 bytes"},
        {"huge size", "size(2147483647); value(\"" + okDigits + "\");", "has a size of 2147483647 bytes"},
        {"letter beyond f", "size(8); value(\"00000000g0000000\");", "Invalid hexadecimal character 0x67"},
        {"blank", "size(4); value(\"0000 000\");", "Invalid hexadecimal character 0x20"},
        {"sign", "size(4); value(\"0000-000\");", "Invalid hexadecimal character 0x2D"},
        {"high byte", std::string("size(4); value(\"0000") + "\xC3\xA9" + "00\");",
         "Invalid hexadecimal character 0xC3"},
    };
    for (const Case& c : cases) {
        // GoogleTest sets the fixture up once per test, so each row restarts it by hand. The first
        // row tears down a fixture that has loaded nothing, and the last is left for the framework
        // to tear down.
        TearDown();
        DiscTest::SetUp();
        testing::internal::CaptureStderr();
        Load(File(std::string(kText) + "(\"k\") { " + c.body + " }\n" + Text("after", u"fine")));
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lookup("k"), u"!<<NULL>>") << c.name;
        // A rejected text must not stop the reading of those after it.
        EXPECT_EQ(Lookup("after"), u"fine") << c.name;
        // The 0xC3 row also catches sign extension: a negative char widened to int would print as
        // 0xFFFFFFC3.
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    }
}

TEST_F(LocalizeTest, ShortAndOddSizes) {
    struct Case {
        const char* body;
        std::u16string text;
    };
    // The unit count is the size halved and rounded down: size(7) gives three units from 12
    // digits. The third, "1400", is 0x0041, 'A', and the X among the spare digits is not reported
    // as a bad one.
    const Case cases[] = {
        {"size(0);", u""},                                    // no units at all
        {"size(2); value(\"4100\");", u""},                   // one unit: only the part that is skipped
        {"size(4); value(\"00000000\");", u""},               // the two leading units
        {"size(7); value(\"0000000014000X\");", u"A"},        // three units and two spare digits
        {"size(4); size(6); value(\"000000002400\");", u"B"}, // a second size starts again
    };
    for (const Case& c : cases) {
        TearDown();
        DiscTest::SetUp();
        Load(File(std::string(kText) + "(\"k\") { " + c.body + " }\n"));
        // A text with no units left is an empty text, not the "!<<NULL>>" of a missing one.
        EXPECT_EQ(Lookup("k"), c.text) << c.body;
    }
}

TEST_F(LocalizeTest, IgnoresOtherScopesAndKeepsTheFirstDuplicate) {
    Load("Other() {\n" + Text("outside", u"no") + "}\n" +
         File(Text("dup", u"first") + Text("dup", u"second") + "unknown(\"x\") { size(4); }\n" +
              std::string(kText) + "() { size(4); value(\"00000000\"); }\n") +
         File(Text("later", u"also read")));
    EXPECT_EQ(Lookup("outside"), u"!<<NULL>>");
    EXPECT_EQ(Lookup("dup"), u"first");
    EXPECT_EQ(Lookup("later"), u"also read");
    EXPECT_EQ(Lookup("unknown"), u"!<<NULL>>");
}

TEST_F(LocalizeTest, VariablesAreNotLocalisedTexts) {
    Load(File(Text("shared", u"text")));
    ASSERT_NE(VarSys::CreateString("only.variable", "x", 0), nullptr);
    EXPECT_EQ(Lookup("only.variable"), u"!<<NULL>>");
    // The second argument picks the tree: false searches the variables, true the localised texts.
    // A name in one is not seen in the other.
    EXPECT_EQ(VarSys::FindVarItem("shared", false), nullptr);
    EXPECT_EQ(Lookup("shared"), u"text");
}

TEST_F(LocalizeTest, MissingOrBrokenFileLeavesTheTreeEmpty) {
    const char* files[] = {nullptr, "", "Strings_acscodey(", "\xFF\xFEgarbage",
                           "Strings_acscodey() { Text_ajobzzic"};
    for (const char* file : files) {
        TearDown();
        DiscTest::SetUp();
        testing::internal::CaptureStderr();
        // The null row leaves the file off the disc, while "" puts an empty one there.
        if (file) Put("localize.cfg", file);
        Mount();
        KedoFile::AddPath("/", false);
        VarSys::Init();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(VarSys::sysInit);
        ASSERT_NE(VarSys::gLocalizedStrings, nullptr);
        // The root exists even when nothing could be read, and a text cut off after its keyword
        // leaves no half-made item under it.
        EXPECT_EQ(VarSys::gLocalizedStrings->GetChild(), nullptr) << (file ? file : "(none)");
    }
}

} // namespace
} // namespace localize_test
