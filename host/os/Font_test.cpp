#include "host/os/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace host::os;

class FontTest : public testing::Test {
protected:
    void SetUp() override { ResetFontForTests(); }
    void TearDown() override { ResetFontForTests(); }
    FontHeader* Load(uint32_t size) {
        mBuffer.assign(size / 4 + 1, 0);
        auto* header = reinterpret_cast<FontHeader*>(mBuffer.data());
        return InitFont(header, size) ? header : nullptr;
    }
    // Intensity of a texel of an I4 sheet in the console's tiled layout.
    static int Texel(const FontHeader* font, const void* sheet, int x, int y) {
        const auto* bytes = static_cast<const uint8_t*>(sheet);
        const int tile = (y / 8) * (font->sheetWidth / 8) + x / 8;
        const uint8_t b = bytes[tile * 32 + (y % 8) * 4 + (x % 8) / 2];
        return x % 2 == 0 ? b >> 4 : b & 0xF;
    }
    std::vector<uint32_t> mBuffer;
};

TEST_F(FontTest, NeedsTheConsolesBufferSize) {
    EXPECT_EQ(Load(kFontSizeAnsi - 1), nullptr);
    EXPECT_FALSE(InitFont(nullptr, kFontSizeAnsi));
    const FontHeader* font = Load(kFontSizeAnsi);
    ASSERT_NE(font, nullptr);
    EXPECT_LE(font->totalBytes, kFontSizeAnsi);
    EXPECT_EQ(font->sheetOffset % 32, 0u);
    EXPECT_EQ(font->ascent + font->descent, font->cellHeight);
    SetFontEncode(kFontEncodeSjis);
    EXPECT_EQ(Load(kFontSizeAnsi), nullptr);
    EXPECT_NE(Load(kFontSizeSjis), nullptr);
}

TEST_F(FontTest, GlyphCellsHoldTheLetterAtTwiceItsDesign) {
    const FontHeader* font = Load(kFontSizeAnsi);
    ASSERT_NE(font, nullptr);
    const void* sheet = nullptr;
    int32_t x = -1, y = -1, width = 0;
    const char* text = "AB";
    EXPECT_EQ(GetFontTexture(text, &sheet, &x, &y, &width), text + 1);
    const int cell = 'A' - font->firstChar;
    EXPECT_EQ(x, (cell % font->cellsPerRow) * font->cellWidth);
    EXPECT_EQ(y, (cell / font->cellsPerRow) * font->cellHeight);
    // "A": a closed top, both sides down to the baseline, a bar on its fourth row. The glyph starts
    // one design row (two texels) below the cell's top, whose last body row ends at the ascent.
    const char* design[] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            for (int d = 0; d < 4; ++d)
                EXPECT_EQ(Texel(font, sheet, x + 2 * c + d % 2, y + 2 + 2 * r + d / 2),
                          design[r][c] == '#' ? 15 : 0)
                    << r << "," << c;
    EXPECT_EQ(Texel(font, sheet, x, y + font->ascent), 0); // nothing below the baseline
    EXPECT_EQ(width, 13);
}

TEST_F(FontTest, AdvancesAreProportional) {
    ASSERT_NE(Load(kFontSizeAnsi), nullptr);
    int32_t i = 0, m = 0, space = 0;
    GetFontWidth("i", &i);
    GetFontWidth("M", &m);
    GetFontWidth(" ", &space);
    EXPECT_LT(i, m);
    EXPECT_GT(space, 0);
}

TEST_F(FontTest, AccentedLettersAndUnknownCharacters) {
    const FontHeader* font = Load(kFontSizeAnsi);
    ASSERT_NE(font, nullptr);
    const void* sheet = nullptr;
    int32_t x = 0, y = 0, width = 0;
    // e-acute: the plain e with a mark above its x-height.
    GetFontTexture("\xE9", &sheet, &x, &y, &width);
    int32_t ex = 0, ey = 0;
    GetFontTexture("e", &sheet, &ex, &ey, &width);
    int markTexels = 0, plainTexels = 0;
    for (int ty = 0; ty < 6; ++ty)
        for (int tx = 0; tx < font->cellWidth; ++tx) {
            markTexels += Texel(font, sheet, x + tx, y + ty) != 0;
            plainTexels += Texel(font, sheet, ex + tx, ey + ty) != 0;
        }
    EXPECT_GT(markTexels, 0);
    EXPECT_EQ(plainTexels, 0);
    // A character with no drawing shows the invalid-character box.
    int32_t bx = 0, by = 0;
    GetFontTexture("\x7F", &sheet, &bx, &by, &width);
    GetFontTexture("\xD7", &sheet, &x, &y, &width);
    int boxTexels = 0;
    for (int ty = 0; ty < font->cellHeight; ++ty)
        for (int tx = 0; tx < font->cellWidth; ++tx) {
            EXPECT_EQ(Texel(font, sheet, x + tx, y + ty), Texel(font, sheet, bx + tx, by + ty))
                << tx << "," << ty;
            boxTexels += Texel(font, sheet, bx + tx, by + ty) != 0;
        }
    EXPECT_GT(boxTexels, 0);
}

TEST_F(FontTest, ShiftJisDoubleBytesAreOneCharacter) {
    SetFontEncode(kFontEncodeSjis);
    ASSERT_NE(Load(kFontSizeSjis), nullptr);
    const char* text = "\x83\x65"
                       "A";
    int32_t width = 0;
    EXPECT_EQ(GetFontWidth(text, &width), text + 2);
    EXPECT_EQ(GetFontWidth(text + 2, &width), text + 3);
    // A lone lead byte at the end is one character.
    const char* lone = "\x83";
    EXPECT_EQ(GetFontWidth(lone, &width), lone + 1);
}

} // namespace
