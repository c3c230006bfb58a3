/*
 * Checks the measuring and drawing of boot-ROM text against advances worked out separately from
 * the host's glyph widths. The fixture reloads the Latin font for each test, because the loaded
 * font and gLanguage are shared static state, and clears both afterwards.
 */
#include "platform/rules/ROMFont.h"

#include <gtest/gtest.h>

#include "host/os/Font.h"
#include "platform/rules/Language.h"

namespace {

class ROMFontTest : public testing::Test {
protected:
    void SetUp() override {
        gLanguage = 0;
        // Init does nothing while a font is loaded, so one left over from elsewhere is dropped
        // first.
        ROMFont::Done();
        ROMFont::Init();
        ASSERT_TRUE(ROMFont::IsLoaded());
    }
    void TearDown() override {
        ROMFont::Done();
        gLanguage = 0;
        host::os::ResetFontForTests();
    }
    // Pixels the pen moves for a text of one line: each glyph's advance, one pixel tighter.
    static int Advance(const char* text) {
        int sixteenths = 0;
        for (const char* p = text; *p;) {
            int32_t width = 0;
            p = host::os::GetFontWidth(p, &width);
            sixteenths += width * 16 - 16;
        }
        return (sixteenths + 15) / 16;
    }
};

TEST_F(ROMFontTest, WidthIsTheWidestLineAndHeightCountsLines) {
    EXPECT_EQ(ROMFont::GetTextWidth("Hello"), Advance("Hello"));
    // The widest line is in the middle, so neither the first nor the last line can pass for the
    // answer.
    EXPECT_EQ(ROMFont::GetTextWidth("ab\nlonger line\nc"), Advance("longer line"));
    EXPECT_EQ(ROMFont::GetTextWidth(""), 0);
    EXPECT_EQ(ROMFont::GetTextHeight("one"), 20);
    // Three lines at a leading of 20 pixels.
    EXPECT_EQ(ROMFont::GetTextHeight("one\ntwo\nthree"), 60);
}

TEST_F(ROMFontTest, PutsReturnsTheLastLineWidth) {
    EXPECT_EQ(ROMFont::Puts(10, 30, 0, "first line\nend"), Advance("end"));
    EXPECT_EQ(ROMFont::Puts(0, 0, 0, "x"), Advance("x"));
}

TEST_F(ROMFontTest, JapaneseLoadsTheShiftJisFont) {
    // The fixture has already loaded the Latin font; without this the new language would be
    // ignored.
    ROMFont::Done();
    gLanguage = kLanguageJapanese;
    ROMFont::Init();
    ASSERT_TRUE(ROMFont::IsLoaded());
    EXPECT_EQ(host::os::GetFontEncode(), host::os::kFontEncodeSjis);
    // A double-byte character is one glyph.
    EXPECT_EQ(ROMFont::GetTextWidth("\x83\x65"), Advance("\x7F"));
    ROMFont::Init(); // loaded: nothing happens
    EXPECT_TRUE(ROMFont::IsLoaded());
}

} // namespace
