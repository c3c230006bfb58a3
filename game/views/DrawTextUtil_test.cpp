/*
 * Checks where text lands and in what colour by drawing with a small font built in memory into a
 * recording camera and reading back the quads. The fixture resets the drawer before and after a
 * test, since its font, colour and shadow switch are static and would carry over into the next
 * one. The default font comes through a global pointer that stays null unless a test sets it.
 */
#include "game/views/DrawTextUtil.h"

#include <gtest/gtest.h>

#include "engine/render/RenderFakes_test.h"
#include "game/views/FontFile_test.h"
#include "game/views/FontSys.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

namespace {

using fontfile_test::Glyph;

Font* gDefaultFont = nullptr;
Font* DefaultFont() {
    return gDefaultFont;
}

// Glyphs "a" to "j" of advance 10 (so "aaaaaaaaaa" is 100 wide) and a space of advance 10.
class DrawTextUtilTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        std::vector<Glyph> glyphs;
        for (char c = 'a'; c <= 'j'; ++c) glyphs.push_back({uint16_t(c), 10, 8, 12});
        glyphs.push_back({' ', 10, 0, 0});
        ASSERT_TRUE(fontfile_test::Read(font, fontfile_test::Bytes(glyphs, false, 14), &video));
        // Reset clears the font, so it has to come before SetFont.
        DrawTextUtil::Reset();
        DrawTextUtil::SetFont(&font);
        DrawTextUtil::SetDefaultFontSource(DefaultFont);
    }
    void TearDown() override {
        // Drops the drawer's pointer to the fixture's font before that font is destroyed.
        DrawTextUtil::Reset();
        DrawTextUtil::SetDefaultFontSource(nullptr);
        FontSys::SetJapanese(false);
        gDefaultFont = nullptr;
    }

    // Declared before the font so that it is destroyed after it: the font's destructor still
    // releases its page materials.
    SizedSurfaceVideo video;
    Font font;
    RecordingCamera camera;
};

TEST_F(DrawTextUtilTest, AlignmentComesFromTheUnscaledWidthTimesTheScaleThenIsTruncated) {
    DrawTextUtil::EnabledShadow(false);
    struct Case {
        float x;
        char align;
        float scale;
        float start;
    } cases[] = {
        {320, 0, 1.0f, 270},     {320, 0, 2.0f, 220},    {320, 1, 1.0f, 220},
        {100.9f, -1, 1.0f, 100}, {100.9f, 5, 1.0f, 100}, {320.9f, 0, 1.0f, 270},
    };
    // Ten advances of 10 make 100: 320 less half of that is 270, and at scale 2 it is 320 less
    // 100. 320.9 gives 270.9, cut to 270. With the shadow off, quads[0] is the text's first glyph.
    for (const Case& c : cases) {
        camera.draws.clear();
        DrawTextUtil::Draw(&camera, "aaaaaaaaaa", c.x, 40.7f, c.align, 1.0f, c.scale);
        const std::vector<RecordedQuad> quads = Quads(camera);
        ASSERT_EQ(quads.size(), 10u);
        EXPECT_EQ(quads[0][0].x, c.start) << c.x << " " << int(c.align) << " " << c.scale;
        EXPECT_EQ(quads[0][0].y, 40.0f);
    }
}

TEST_F(DrawTextUtilTest, ShadowIsDrawnFirstOnePixelOffInBlackAndFadeScalesBothAlphas) {
    DrawTextUtil::SetColor(KedoColor(200, 100, 50, 255));
    struct Case {
        float fade;
        uint8_t alpha;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {0.0f, 0}, {-2.0f, 0}};
    for (const Case& c : cases) {
        camera.draws.clear();
        DrawTextUtil::Draw(&camera, "a b", 10, 20, -1, c.fade, 2.0f);
        // The space has no image: the shadow and then the text draw two glyphs each.
        ASSERT_EQ(camera.draws.size(), 2u);
        const std::vector<RecordedQuad> quads = Quads(camera);
        ASSERT_EQ(quads.size(), 4u);
        // Quads 0 and 1 belong to the shadow pass, 2 and 3 to the text pass.
        const RecordedVertex& shadow = quads[0][0];
        const RecordedVertex& text = quads[2][0];
        EXPECT_EQ(shadow.colour, KedoColor(0, 0, 0, c.alpha)) << c.fade;
        EXPECT_EQ(text.colour, KedoColor(200, 100, 50, c.alpha)) << c.fade;
        // The shadow's shift of 1 is multiplied by the scale of 2.
        EXPECT_EQ(shadow.x, text.x + 2.0f);
        EXPECT_EQ(shadow.y, text.y + 2.0f);
    }
    // The font's draw offsets are back to 0 afterwards.
    EXPECT_EQ(font.drawOffsetX, 0.0f);
    EXPECT_EQ(font.drawOffsetY, 0.0f);
}

TEST_F(DrawTextUtilTest, OnlyOnePassWithoutShadowOrInTheJapaneseBuild) {
    DrawTextUtil::EnabledShadow(false);
    DrawTextUtil::Draw(&camera, "ab", 0, 0, -1, 1.0f, 1.0f);
    EXPECT_EQ(Quads(camera).size(), 2u);
    DrawTextUtil::EnabledShadow(true);
    camera.draws.clear();
    DrawTextUtil::DrawDB(&camera, u"ab", 2, 0, 0, -1, 1.0f, 1.0f);
    EXPECT_EQ(Quads(camera).size(), 4u);
    // The shadow switch is still on, so the single pass comes from the Japanese setting alone.
    FontSys::SetJapanese(true);
    camera.draws.clear();
    DrawTextUtil::DrawDB(&camera, u"ab", 2, 0, 0, -1, 1.0f, 1.0f);
    EXPECT_EQ(Quads(camera).size(), 2u);
}

TEST_F(DrawTextUtilTest, FontHeightIsZeroUntilAFontIsSetAndTheFirstDrawTakesTheDefault) {
    DrawTextUtil::SetFont(nullptr);
    gDefaultFont = &font;
    // The source already has a font to give, so 0 shows that asking for the height does not fetch
    // it.
    EXPECT_EQ(DrawTextUtil::GetFontHeight(), 0);
    DrawTextUtil::Draw(&camera, "a", 0, 0, -1, 1.0f, 1.0f);
    EXPECT_EQ(DrawTextUtil::GetFont(), &font);
    EXPECT_EQ(DrawTextUtil::GetFontHeight(), 14);
    DrawTextUtil::SetFont(nullptr);
    DrawTextUtil::SetDefaultFont();
    EXPECT_EQ(DrawTextUtil::GetFont(), &font);
}

TEST_F(DrawTextUtilTest, NullTextOrCountZeroDrawsNothingAndNoFontDrawsNothing) {
    DrawTextUtil::Draw(&camera, nullptr, 320, 0, 0, 1.0f, 1.0f);
    // The count of 5 has to be dropped along with the null text.
    DrawTextUtil::DrawDB(&camera, nullptr, 5, 320, 0, 0, 1.0f, 1.0f);
    DrawTextUtil::DrawDB(&camera, u"abc", 0, 320, 0, 0, 1.0f, 1.0f);
    EXPECT_TRUE(camera.draws.empty());
    // gDefaultFont is null in this test, so the source yields no font either.
    DrawTextUtil::SetFont(nullptr);
    DrawTextUtil::Draw(&camera, "abc", 0, 0, -1, 1.0f, 1.0f);
    EXPECT_TRUE(camera.draws.empty());
    EXPECT_EQ(DrawTextUtil::GetFontHeight(), 0);
}

TEST_F(DrawTextUtilTest, SixteenBitTextDrawsTheCountGiven) {
    DrawTextUtil::EnabledShadow(false);
    DrawTextUtil::DrawDB(&camera, u"abcdef", 3, 320, 0, 0, 1.0f, 1.0f);
    const std::vector<RecordedQuad> quads = Quads(camera);
    ASSERT_EQ(quads.size(), 3u);
    // Three advances make 30, and 320 less 15 is 305; measuring all six letters would start the
    // text at 290.
    EXPECT_EQ(quads[0][0].x, 305.0f);
}

} // namespace
