#include "game/views/Font.h"

#include <gtest/gtest.h>

#include "engine/config/LocalizeDisc_test.h"
#include "engine/render/RenderFakes_test.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "game/views/FontFile_test.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

namespace {

using fontfile_test::Bytes;
using fontfile_test::Glyph;

class FontTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    // With wide set, the built file holds 16-bit character codes; otherwise a code has to fit in
    // one byte. The result is that of the read, so tests of good files assert it before they use
    // any glyph.
    bool Load(const std::vector<Glyph>& glyphs, bool wide = false) {
        return fontfile_test::Read(font, Bytes(glyphs, wide), &video);
    }
    // Pixel position of a glyph on its page.
    static int X(const Font::CharData* g) { return int(g->uLeft * 128.0f + 0.5f); }
    // Adding a half before the cast rounds to the nearest pixel, so a product that lands just
    // below 7 still gives 7.
    static int Y(const Font::CharData* g) { return int(g->vTop * 128.0f + 0.5f); }

    // Members are destroyed in reverse order, so the video declared first outlives the font that
    // was loaded with it.
    SizedSurfaceVideo video;
    Font font;
};

TEST_F(FontTest, GlyphsArePackedInRowsWithAFreeColumnAndRowAndWrapBeforeTheEdge) {
    std::vector<Glyph> glyphs;
    // The code comes first, then the advance of 11, the width of 10 and the height of 5. The
    // advance plays no part in the packing.
    for (uint16_t i = 0; i < 12; ++i) glyphs.push_back({uint16_t('a' + i), 11, 10, 5});
    ASSERT_TRUE(Load(glyphs));
    const Font::CharData* first = font.FindChar('a');
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(X(first), 1);
    EXPECT_EQ(Y(first), 1);
    // The edges are exact pixel borders without an inset: left 1 plus width 10 is 11, and top 1
    // plus height 5 is 6.
    EXPECT_FLOAT_EQ(first->uRight, 11.0f / 128);
    EXPECT_FLOAT_EQ(first->vBottom, 6.0f / 128);
    // The eleventh starts at x = 1 + 10 * 11; the twelfth wraps since 122 + 10 + 1 > 127.
    EXPECT_EQ(X(font.FindChar('a' + 10)), 111);
    EXPECT_EQ(Y(font.FindChar('a' + 10)), 1);
    EXPECT_EQ(X(font.FindChar('a' + 11)), 1);
    // The second row starts at 1 + 5 + 1 = 7: the first row's top, the glyph height and one free
    // row.
    EXPECT_EQ(Y(font.FindChar('a' + 11)), 7);
    EXPECT_EQ(font.GetPageCount(), 1);
    EXPECT_EQ(font.height, 12u);
    EXPECT_EQ(font.headerValue2, 7u);
    EXPECT_EQ(font.headerValue3, 9u);
    EXPECT_STREQ(font.name, "test.fff");
    // Each page is a material with its surface and the glyph states.
    KedoMaterial* page = font.pages[0];
    ASSERT_NE(page, nullptr);
    // The surface is asserted before its width is read, because a null here would crash the test
    // program instead of failing one test.
    ASSERT_NE(page->GetSurface(0), nullptr);
    EXPECT_EQ(page->GetSurface(0)->GetWidth(), 128);
    EXPECT_EQ(page->GetRenderStates(), Font::renderStates);
    EXPECT_EQ(page->GetSurfaceStages(0), Font::surfaceStages);
}

TEST_F(FontTest, ZeroWidthTakesNoRoomAndZeroHeightTakesAOnePixelRow) {
    ASSERT_TRUE(Load({{' ', 4, 0, 9}, {'x', 6, 5, 0}, {'y', 6, 120, 3}}));
    const Font::CharData* space = font.FindChar(' ');
    EXPECT_EQ(space->advance, 4u);
    EXPECT_EQ(space->page, 0);
    // The record's height of 9 is dropped along with the zero width. If it counted for the row,
    // 'y' below would start at 11 and not at 2.
    EXPECT_EQ(space->bottom, 0u);
    EXPECT_EQ(space->vBottom, 0.0f);
    EXPECT_EQ(X(font.FindChar('x')), 1);
    // 7 + 120 + 1 > 127: a new row below the one-pixel row of 'x'.
    EXPECT_EQ(X(font.FindChar('y')), 1);
    EXPECT_EQ(Y(font.FindChar('y')), 2);
}

// Lookup stops at the first record of a code in file order, so the advance is 3 and not 9. The
// second record is still stored and packed.
TEST_F(FontTest, TheFirstOfTwoRecordsOfACodeIsFoundAndBothTakeRoom) {
    ASSERT_TRUE(Load({{'q', 3, 10, 4}, {'q', 9, 10, 4}, {'r', 5, 10, 4}}));
    EXPECT_EQ(font.FindChar('q')->advance, 3u);
    EXPECT_EQ(font.GetBucket('q').count, 2);
    // The two 'q' records occupy x = 1 and x = 12, each 10 wide plus a free column, which leaves
    // 23 for 'r'.
    EXPECT_EQ(X(font.FindChar('r')), 23);
}

TEST_F(FontTest, WideKindHoldsSixteenBitCodesInTheBucketOfTheirLowByte) {
    ASSERT_TRUE(Load({{0x1234, 8, 4, 4}, {0x34, 2, 4, 4}, {0xFFFF, 5, 0, 0}}, true));
    EXPECT_EQ(font.FindChar(0x1234)->advance, 8u);
    EXPECT_EQ(font.FindChar(0x34)->advance, 2u);
    EXPECT_EQ(font.FindChar(0xFFFF)->advance, 5u);
    EXPECT_EQ(font.GetBucket(0x34).count, 2);
    // 0x1334 shares the low byte 0x34 with two stored glyphs, so this fails if the lookup trusts
    // the bucket and does not compare the full code.
    EXPECT_EQ(font.FindChar(0x1334), nullptr);
}

TEST_F(FontTest, GlyphsOfTheLargestSizeTakeAPageEachAndGlyphsBeyondTheLastPageAreBlank) {
    // 125 x 125 fills a page; 257 of them need one page more than a font holds.
    std::vector<Glyph> glyphs;
    for (int i = 0; i < 257; ++i) glyphs.push_back({uint16_t(0x100 + i), 7, 125, 125, uint8_t(i)});
    // At 125 the edge test is 1 + 125 + 1 = 127, which just fits; one pixel more would not. The
    // wide kind is needed because the codes start at 0x100.
    ASSERT_TRUE(Load(glyphs, true));
    EXPECT_EQ(font.GetPageCount(), Font::kMaxPages);
    EXPECT_EQ(font.FindChar(0x100)->page, 0);
    EXPECT_EQ(font.FindChar(0x100 + 255)->page, 255);
    const Font::CharData* last = font.FindChar(0x100 + 256);
    ASSERT_NE(last, nullptr);
    // A glyph without a page keeps its advance, so text containing it still has its proper width.
    // The zero right edge marks it as having no picture.
    EXPECT_EQ(last->advance, 7u);
    EXPECT_EQ(last->right, 0u);
    EXPECT_EQ(last->page, 0);
}

// With 126 pixels the edge test gives 1 + 126 + 1 = 128 > 127 even on a fresh page, so such a
// glyph can never be placed. One glyph breaks the limit in width, the other in height.
TEST_F(FontTest, GlyphsWiderOrTallerThanAPageHoldsAreKeptBlankAndTheRestIsPacked) {
    ASSERT_TRUE(Load({{'w', 9, 126, 4}, {'t', 8, 4, 126}, {'o', 5, 4, 4}}));
    for (char c : {'w', 't'}) {
        const Font::CharData* g = font.FindChar(uint8_t(c));
        ASSERT_NE(g, nullptr) << c;
        EXPECT_EQ(g->right, 0u) << c;
        EXPECT_EQ(g->uRight, 0.0f) << c;
    }
    EXPECT_EQ(font.FindChar('w')->advance, 9u);
    // The oversized glyphs came first in the file yet moved neither the column nor the row, so 'o'
    // gets the very first place.
    EXPECT_EQ(X(font.FindChar('o')), 1);
    EXPECT_EQ(font.GetPageCount(), 1);
}

TEST_F(FontTest, FilesCutShortOrOfNoKnownKindAreRefused) {
    // The cuts below follow this layout: 8 bytes of header, two records of 6 bytes each, then the
    // bitmap part from byte 20 on.
    const std::string good = Bytes({{'a', 5, 3, 3}, {'b', 5, 2, 2}});
    std::string countTooLarge = good;
    countTooLarge[4] = char(3); // three records announced, two present and their bitmaps after them
    std::string wideCountTooLarge = Bytes({{'a', 5, 3, 3}}, true);
    wideCountTooLarge[5] = char(0x40);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"magic only", "FONT"},
        {"other magic", "TNOF" + good.substr(4)},
        {"header cut", good.substr(0, 6)},
        {"records cut", good.substr(0, 8 + 6 + 3)},
        {"bitmap size cut", good.substr(0, 8 + 12 + 1)},
        {"bitmap cut", good.substr(0, good.size() - 1)},
        {"count past the records", countTooLarge},
        {"wide count past the records", wideCountTooLarge},
    };
    for (const Case& c : cases) {
        // A new font for each case makes the page count of 0 a result of this refusal, not
        // something left from an earlier read.
        Font f;
        EXPECT_FALSE(fontfile_test::Read(f, c.bytes, &video)) << c.name;
        EXPECT_EQ(f.GetPageCount(), 0) << c.name;
    }
    // The undamaged bytes must load, or the refusals above could come from a bad sample and prove
    // nothing about the damage.
    Font f;
    EXPECT_TRUE(fontfile_test::Read(f, good, &video));
}

TEST_F(FontTest, EightBitBytesAboveTheAsciiRangeAreTheCodes128To255) {
    ASSERT_TRUE(Load({{0xE9, 6, 3, 3}, {'e', 4, 3, 3}}));
    // The literal is split because a hex escape takes every hex digit that follows, and "\xE9e"
    // would be read as one escape. If char is signed, 0xE9 is negative and has to be taken as
    // unsigned to find its glyph; the sum is 6 + 4.
    EXPECT_EQ(font.Width("\xE9"
                         "e",
                         2),
              10u);
    RecordingCamera camera;
    font.Draw(&camera, 0, 0, "\xE9", 1, KedoColor(255, 255, 255, 255), false, 1.0f);
    EXPECT_EQ(Quads(camera).size(), 1u);
}

// A character without a glyph adds nothing, so "a?b" is 5 + 7 = 12. A count of zero or below gives
// 0, as does null text whatever the count.
TEST_F(FontTest, WidthSumsAdvancesUnscaledAndSkipsCharactersWithoutGlyph) {
    ASSERT_TRUE(Load({{'a', 5, 3, 3}, {'b', 7, 3, 3}, {' ', 3, 0, 0}}));
    struct Case {
        const char16_t* text;
        int count;
        unsigned int width;
    } cases[] = {{u"ab", 2, 12}, {u"a b", 3, 15}, {u"a?b", 3, 12},
                 {u"ab", 1, 5},  {u"ab", 0, 0},   {u"ab", -3, 0}};
    for (const Case& c : cases) EXPECT_EQ(font.WidthDB(c.text, c.count), c.width) << c.count;
    EXPECT_EQ(font.Width("ab", 2), 12u);
    EXPECT_EQ(font.Width(nullptr, 4), 0u);
}

TEST_F(FontTest, EachGlyphIsOneIndexedQuadAndThePenMovesByTheTruncatedScaledAdvance) {
    ASSERT_TRUE(Load({{'a', 7, 4, 6}, {'b', 7, 4, 6}}));
    RecordingCamera camera;
    const KedoColor colour(10, 20, 30, 40);
    font.Draw(&camera, 100, 50, "ab", 2, colour, false, 1.0f);
    // Both glyphs lie on one page: one triangle list of two quads.
    ASSERT_EQ(camera.draws.size(), 1u);
    const RecordedDraw& d = camera.draws[0];
    EXPECT_EQ(d.format, 0x111u);
    EXPECT_EQ(d.primitive, 4u);
    EXPECT_EQ(d.vertexCount, 8);
    EXPECT_EQ(d.indexCount, 12);
    // Each quad is two triangles that share the diagonal from corner 0 to corner 2. The second
    // quad repeats the pattern with 4 added.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(d.material, font.pages[0]);
    const Font::CharData* a = font.FindChar('a');
    // Corners run from top left through top right and bottom right to bottom left. Position and
    // size come from the pen and the 4 x 6 glyph, and the advance of 7 does not show in them.
    const float expected[4][4] = {{100, 50, a->uLeft, a->vTop},
                                  {104, 50, a->uRight, a->vTop},
                                  {104, 56, a->uRight, a->vBottom},
                                  {100, 56, a->uLeft, a->vBottom}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.vertices[size_t(i)].x, expected[i][0]);
        EXPECT_EQ(d.vertices[size_t(i)].y, expected[i][1]);
        EXPECT_EQ(d.vertices[size_t(i)].z, 0.0f);
        EXPECT_EQ(d.vertices[size_t(i)].w, 1.0f);
        EXPECT_EQ(d.vertices[size_t(i)].u, expected[i][2]);
        EXPECT_EQ(d.vertices[size_t(i)].v, expected[i][3]);
        EXPECT_EQ(d.vertices[size_t(i)].colour, colour);
    }
    struct Case {
        float scale;
        float secondX;
    } cases[] = {{1.0f, 107}, {2.0f, 114}, {1.5f, 110}};
    // At scale 1.5 the advance is 7 * 1.5 = 10.5, cut to 10, so the second glyph starts at 110.
    // Its width is not cut: 4 * 1.5 = 6 puts the right edge at 116.
    for (const Case& c : cases) {
        camera.draws.clear();
        font.Draw(&camera, 100, 50, "ab", 2, colour, false, c.scale);
        const std::vector<RecordedQuad> quads = Quads(camera);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[1][0].x, c.secondX) << c.scale;
        EXPECT_EQ(quads[1][2].x, c.secondX + 4 * c.scale) << c.scale;
    }
}

TEST_F(FontTest, GlyphsOfEachPageAreDrawnTogetherInTextOrder) {
    // Two glyphs of 125 x 125 fill a page each; 'a' shares the first page with nothing.
    ASSERT_TRUE(Load({{'p', 130, 125, 125}, {'q', 130, 125, 125}, {'a', 5, 2, 2}}));
    ASSERT_EQ(font.GetPageCount(), 3);
    RecordingCamera camera;
    font.Draw(&camera, 0, 0, "pqpa", 4, KedoColor(1, 1, 1, 1), false, 1.0f);
    ASSERT_EQ(camera.draws.size(), 3u);
    EXPECT_EQ(camera.draws[0].material, font.pages[0]);
    EXPECT_EQ(camera.draws[0].vertexCount, 8); // both p, in text order
    // Vertex 4 is the first corner of the second 'p', which stands after 'p' and 'q' at 2 * 130.
    // Grouping by page must not change where a glyph lands.
    EXPECT_EQ(camera.draws[0].vertices[4].x, 260.0f);
    EXPECT_EQ(camera.draws[1].material, font.pages[1]);
    EXPECT_EQ(camera.draws[2].material, font.pages[2]);
    EXPECT_EQ(camera.draws[2].vertices[0].x, 390.0f);
    // A text longer than one batch still draws every glyph once.
    camera.draws.clear();
    // Two full batches and a rest of three cover both the flush of a full batch and the one at the
    // end of the text.
    const std::string many(Font::kQuadBatch * 2 + 3, 'a');
    font.Draw(&camera, 0, 0, many.c_str(), unsigned(many.size()), KedoColor(1, 1, 1, 1), false, 1.0f);
    const std::vector<RecordedQuad> quads = Quads(camera);
    ASSERT_EQ(quads.size(), many.size());
    for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(quads[i][0].x, float(5 * i));
}

TEST_F(FontTest, DrawOffsetsMoveAndGrowEveryGlyphButTheSpace) {
    ASSERT_TRUE(Load({{' ', 4, 2, 2}, {'a', 6, 4, 4}}));
    font.drawOffsetX = 1.0f;
    font.drawOffsetY = 2.0f;
    font.drawGrowX = 3.0f;
    RecordingCamera camera;
    font.DrawDB(&camera, 0, 0, u" a", 2, KedoColor(0, 0, 0, 255), 2.0f);
    const std::vector<RecordedQuad> quads = Quads(camera);
    ASSERT_EQ(quads.size(), 2u);
    // The space keeps its plain rectangle, 2 * 2 = 4 wide from the pen, with neither offset nor
    // growth applied.
    EXPECT_EQ(quads[0][0].x, 0.0f);
    EXPECT_EQ(quads[0][2].x, 4.0f);
    // 'a' after the space's advance of 8: (8 + 2·1, 0 + 2·2) to (8 + 2·4 + 2·(1 + 3), 2·4 + 2·2).
    EXPECT_EQ(quads[1][0].x, 10.0f);
    EXPECT_EQ(quads[1][0].y, 4.0f);
    EXPECT_EQ(quads[1][2].x, 24.0f);
    EXPECT_EQ(quads[1][2].y, 12.0f);
}

TEST_F(FontTest, NullCameraOrTextDrawsNothing) {
    ASSERT_TRUE(Load({{'a', 7, 4, 6}}));
    RecordingCamera camera;
    font.Draw(nullptr, 0, 0, "a", 1, KedoColor(0, 0, 0, 255), false, 1.0f);
    font.Draw(&camera, 0, 0, nullptr, 1, KedoColor(0, 0, 0, 255), false, 1.0f);
    font.DrawDB(&camera, 0, 0, nullptr, 1, KedoColor(0, 0, 0, 255), 1.0f);
    EXPECT_TRUE(camera.draws.empty());
}

// The text is cut in place: the space or line feed at the break becomes 0 and the position after
// it is returned. Null means that no further line follows, which covers both a rest that fits and
// a first word that cannot be broken.
TEST_F(FontTest, SplitStringBreaksAtTheLastSpaceOrLineFeedAndRefusesAWordWiderThanTheLimit) {
    ASSERT_TRUE(Load({{'a', 5, 3, 3}, {'b', 5, 3, 3}, {' ', 5, 0, 0}}));
    struct Case {
        const char16_t* text;
        int limit;
        int next;             // offset of the returned position, -1 for null
        const char16_t* line; // the text up to its first 0 afterwards
    } cases[] = {
        {u"ab ab", 15, 3, u"ab"},                                 // "ab " fits, the next letter does not
        {u"ab ab", 19, 3, u"ab"},   {u"ab ab", 25, -1, u"ab ab"}, // the rest fits
        {u"abab", 10, -1, u"abab"},                               // one word wider than the limit stays whole
        {u"ab\nab", 100, 3, u"ab"},                               // a line feed ends the line
        {u"a b ab", 20, 4, u"a b"},                               // the last space before the overflow
    };
    for (const Case& c : cases) {
        // The split writes into its text, so each case works on its own copy and not on the
        // literal.
        std::u16string text(c.text);
        char16_t* next = font.SplitStringDB(text.data(), c.limit);
        if (c.next < 0) {
            EXPECT_EQ(next, nullptr) << c.limit;
        } else {
            EXPECT_EQ(next, text.data() + c.next) << c.limit;
        }
        // Building from c_str stops at the first 0, which leaves only the first line for the
        // comparison.
        EXPECT_EQ(std::u16string(text.c_str()), c.line) << c.limit;
    }
    EXPECT_EQ(font.SplitStringDB(nullptr, 10), nullptr);
}

class FontLocalisedTest : public localize_test::LocalizeTest {};

TEST_F(FontLocalisedTest, LocalisedKeyDrawsItsTextAndAMissingKeyDrawsNullMarker) {
    using namespace localize_test;
    Load(File(Group("hud", Text("go", u"ab"))));
    SizedSurfaceVideo video;
    Font font;
    std::vector<Glyph> glyphs;
    // The glyphs are those the marker for a missing key is made of. A character without a glyph
    // would draw no quad and spoil the count below.
    for (char c : std::string("<>NUL")) glyphs.push_back({uint16_t(c), 6, 4, 4});
    glyphs.push_back({'a', 5, 4, 4});
    glyphs.push_back({'b', 5, 4, 4});
    ASSERT_TRUE(fontfile_test::Read(font, Bytes(glyphs), &video));
    RecordingCamera camera;
    // The count is 0 and still both letters of the found text are drawn, so with the localised
    // flag the count does not limit the text.
    font.Draw(&camera, 10, 20, "hud.go", 0, KedoColor(1, 2, 3, 4), true, 1.0f);
    EXPECT_EQ(Quads(camera).size(), 2u);
    camera.draws.clear();
    font.Draw(&camera, 10, 20, "hud.nothing", 3, KedoColor(1, 2, 3, 4), true, 2.0f);
    const std::vector<RecordedQuad> quads = Quads(camera);
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(quads[0][0].x, 10.0f);
    // The marker takes the scale like other text: 10 + 6 * 2 = 22.
    EXPECT_EQ(quads[1][0].x, 22.0f);
    EXPECT_EQ(quads[7][0].colour, KedoColor(1, 2, 3, 4));
}

} // namespace
