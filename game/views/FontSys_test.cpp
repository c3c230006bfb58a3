/*
 * Checks the font registry against small font files put on a made-up disc. Each file has its own
 * line height (9, 16 or 20), so a test can tell from a font's height which file it was read from.
 * The registry is static, so the fixture empties it after each test.
 */
#include "game/views/FontSys.h"

#include <gtest/gtest.h>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/render/RenderFakes_test.h"
#include "game/views/FontFile_test.h"

namespace {

using fontfile_test::Glyph;

class FontSysTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        Put("Data/Fonts/small.fff", fontfile_test::Bytes({{'a', 5, 3, 3}}, false, 9));
        Put("Data/Fonts/wide.fff", fontfile_test::Bytes({{0x3042, 8, 6, 6}}, true, 16));
        Put("japanese.fff", fontfile_test::Bytes({{'j', 4, 3, 3}}, true, 20));
        // Only the magic and a glyph count of 5: the three header bytes are missing, so the read
        // fails after the magic was accepted.
        Put("broken.fff", "FONT\x05");
        Mount();
        // The tests name files without their folder, so finding them rests on this search path.
        KedoFile::AddPath("/", true);
        FontSys::Init(&video);
    }
    void TearDown() override {
        // Runs while the video member is still alive; the Japanese switch is static and would
        // otherwise carry over into the next test.
        FontSys::Done();
        FontSys::SetJapanese(false);
        DiscTest::TearDown();
    }
    SizedSurfaceVideo video;
};

TEST_F(FontSysTest, FontsAreFoundByTheirCaseFoldedName) {
    EXPECT_TRUE(FontSys::Create("DEFAULT", "small.fff", 1, nullptr));
    EXPECT_TRUE(FontSys::Create("Title", "wide.fff", 0, nullptr));
    Font* small = FontSys::GetFont("default");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->height, 9u);
    EXPECT_EQ(FontSys::GetFont(CalcLowerCRC("TITLE", 0))->height, 16u);
    EXPECT_EQ(FontSys::GetFont("LARGE"), nullptr);
    // A name registered already is not read again.
    EXPECT_TRUE(FontSys::Create("Default", "wide.fff", 0, nullptr));
    // The same pointer shows that the second Create neither replaced the font nor read wide.fff.
    EXPECT_EQ(FontSys::GetFont("DEFAULT"), small);
    FontSys::Done();
    EXPECT_EQ(FontSys::GetFont("DEFAULT"), nullptr);
}

TEST_F(FontSysTest, AFontThatCannotBeReadLeavesNoEntry) {
    EXPECT_FALSE(FontSys::Create("LARGE", "missing.fff", 0, nullptr));
    EXPECT_FALSE(FontSys::Create("BROKEN", "broken.fff", 0, nullptr));
    EXPECT_EQ(FontSys::GetFont("LARGE"), nullptr);
    EXPECT_EQ(FontSys::GetFont("BROKEN"), nullptr);
    // The name can be used once the file is there.
    EXPECT_TRUE(FontSys::Create("LARGE", "small.fff", 0, nullptr));
    EXPECT_NE(FontSys::GetFont("LARGE"), nullptr);
}

TEST_F(FontSysTest, TheJapaneseBuildAnswersEveryNameWithTheOneJapaneseFont) {
    FontSys::SetJapanese(true);
    EXPECT_TRUE(FontSys::Create("DEFAULT", "small.fff", 1, nullptr));
    EXPECT_TRUE(FontSys::Create("LARGE", "wide.fff", 0, nullptr));
    Font* font = FontSys::GetFont("TITLE_B");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->height, 20u);
    EXPECT_EQ(FontSys::GetFont("DEFAULT"), font);
    // Lookup by CRC ignores its argument in this mode, so an arbitrary number finds the font too.
    EXPECT_EQ(FontSys::GetFont(12345u), font);
}

} // namespace
