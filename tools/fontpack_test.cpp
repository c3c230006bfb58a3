// fontpack: the font files it writes, read back with the game's font reader.
#include <gtest/gtest.h>

#include "engine/core/KedoStartup.h"
#include "engine/render/RenderFakes_test.h"
#include "game/views/Font.h"
#include "tools/RunTool_test.h"
#include "tools/gctpack_image.h"

namespace {

// Runs the packer on lists that each test writes into its folder, then reads the result with the
// game's Font class and, for bitmaps and the kind, byte by byte. Pack uses the same list and
// output names on each call, so a later call in one test replaces what an earlier one wrote. The
// last test skips the packer and feeds fonts from the demo disc to the same reader, which checks
// that reader against real data.
class FontPackTest : public tooltest::ToolFolderTest {
protected:
    FontPackTest() : ToolFolderTest("kedo-fontpack") {}
    void SetUp() override {
        ToolFolderTest::SetUp();
        KedoStartup::InitEngine();
    }
    Run Pack(const std::string& list, const std::string& options = "") {
        Put("font.txt", list);
        return Tool(KEDO_FONTPACK, "font.txt out.fff " + options);
    }
    // Reads OUT back; false when it is not a font.
    bool ReadBack(Font& font, const std::string& path) {
        const std::string bytes = Get(path);
        return font.ReadBytes(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()),
                              &video);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // Fonts are handed its address. As a fixture member it outlives the Font objects that are
    // local to a test.
    SizedSurfaceVideo video;
};

// A 2 x 2 sheet: white opaque, white half transparent, grey opaque, black opaque.
void PutSheet(const std::string& path) {
    gctpack::Image sheet;
    sheet.width = sheet.height = 2;
    sheet.rgba = {255, 255, 255, 255, 255, 255, 255, 128, 90, 90, 90, 255, 0, 0, 0, 255};
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test goes on and fails later for want
    // of its sheet.
    ASSERT_TRUE(gctpack::WritePng(path, sheet, error)) << error;
}

// Covers the three glyph forms in one list: no image, rows of bits and a sheet rectangle. Their
// codes are also given in three ways: decimal, quoted and hexadecimal.
TEST_F(FontPackTest, WritesGlyphsFromBitsAndFromASheetInListOrder) {
    PutSheet(Path("sheet.png"));
    const Run run = Pack("kind FONT\nheight 11\nheader 3 4\nimage sheet.png\n"
                         "glyph 32 4\n"
                         "glyph 'A' 6 1 2 bits 3 5 2   # two rows: #.# and .#.\n"
                         "glyph 0x42 7 0 1 sheet 0 0 2 2\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = Get("out.fff");
    EXPECT_EQ(bytes.substr(0, 4), "FONT");
    Font font;
    ASSERT_TRUE(ReadBack(font, "out.fff"));
    EXPECT_EQ(font.height, 11u);
    EXPECT_EQ(font.headerValue2, 3u);
    EXPECT_EQ(font.headerValue3, 4u);
    EXPECT_EQ(font.FindChar(' ')->advance, 4u);
    // A glyph without image gets a box of zeros, so its right edge is 0.
    EXPECT_EQ(font.FindChar(' ')->right, 0u);
    const Font::CharData* a = font.FindChar('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 6u);
    EXPECT_EQ(a->left, 1u);
    EXPECT_EQ(a->top, 2u);
    // The record holds edges, not sizes: left 1 plus width 3 is 4, and top 2 plus height 2 is 4.
    EXPECT_EQ(a->right, 4u);
    EXPECT_EQ(a->bottom, 4u);
    // The bitmaps follow the records: space (0 x 0), 'A' (3 x 2), 'B' (2 x 2).
    const size_t bitmaps = 8 + 3 * 6;
    // The expected strings carry their lengths because they contain zero bytes, at which a plain
    // literal would end.
    EXPECT_EQ(bytes.substr(bitmaps, 2), std::string("\0\0", 2));
    // Width 3 and height 2, then the rows 5 (101) and 2 (010) as full or no coverage.
    EXPECT_EQ(bytes.substr(bitmaps + 2, 8), std::string("\3\2\xFF\0\xFF\0\xFF\0", 8));
    // Coverage: grey times alpha / 255.
    EXPECT_EQ(bytes.substr(bitmaps + 10, 6), std::string("\2\2\xFF\x80\x5A\0", 6));
}

// The list has no kind line, so this also shows --kind replacing the default. The height becomes
// 11 * 2 = 22 and the advance 6 * 2 + 1 = 13, the 1 coming from bold after scaling.
TEST_F(FontPackTest, ScaleAndBoldGrowTheImagesAndTheMetrics) {
    const Run run = Pack("height 11\nglyph 'i' 6 1 2 bits 2 2 1\n", "--scale 2 --bold --kind BORK");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("out.fff").substr(0, 4), "BORK");
    Font font;
    ASSERT_TRUE(ReadBack(font, "out.fff"));
    EXPECT_EQ(font.height, 22u);
    const Font::CharData* i = font.FindChar('i');
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->advance, 13u);
    EXPECT_EQ(i->left, 2u);
    EXPECT_EQ(i->top, 4u);
    EXPECT_EQ(i->right, 2u + 5u); // 2 x 2 pixels wide, one more for bold
    EXPECT_EQ(i->bottom, 4u + 4u);
    // The rows #. and .# (bit 1 is the left pixel) twice each at double width, then widened:
    // ###.. and ..###.
    const std::string bytes = Get("out.fff");
    // A BORK header is 9 bytes (magic 4, count 2, height, two header bytes) and the single record
    // is 7, its code taking two.
    const size_t bitmap = 9 + 7;
    // Width 2 * 2 + 1 = 5 and height 2 * 2 = 4; bold adds no row.
    EXPECT_EQ(bytes.substr(bitmap, 2), "\5\4");
    EXPECT_EQ(bytes.substr(bitmap + 2, 5), std::string("\xFF\xFF\xFF\0\0", 5));
    EXPECT_EQ(bytes.substr(bitmap + 7, 5), std::string("\xFF\xFF\xFF\0\0", 5));
    EXPECT_EQ(bytes.substr(bitmap + 12, 5), std::string("\0\0\xFF\xFF\xFF", 5));
}

TEST_F(FontPackTest, ListsItCannotWriteFailWithAMessageAndLeaveNothing) {
    PutSheet(Path("sheet.png"));
    struct Case {
        const char* name;
        std::string list;
        std::string options;
    } cases[] = {
        {"no height", "glyph 'a' 5 0 0 bits 1 1\n", ""},
        {"unknown line", "height 5\nwidth 5\n", ""},
        {"unknown kind", "kind WIDE\nheight 5\n", ""},
        {"bad row", "height 5\nglyph 'a' 5 0 0 bits 4 1F\n", ""},
        {"bad code", "height 5\nglyph abc 5\n", ""},
        {"sheet before image", "height 5\nglyph 'a' 5 0 0 sheet 0 0 1 1\n", ""},
        {"outside the sheet", "height 5\nimage sheet.png\nglyph 'a' 5 0 0 sheet 1 1 2 1\n", ""},
        {"missing sheet", "height 5\nimage none.png\n", ""},
        {"wide code in FONT", "height 5\nglyph 0x3042 5\n", ""},
        {"larger than a page", "height 5\nglyph 'a' 5 0 0 bits 32 1\n", "--scale 4"},
        {"box past 255", "height 5\nglyph 'a' 5 250 0 bits 8 FF\n", ""},
        {"height past 255", "height 200\n", "--scale 2"},
    };
    // No pack has succeeded in this folder yet, so an existing out.fff could only come from the
    // failing run. The last three cases parse well and fail on the final numbers: 32 * 4 = 128
    // pixels wide, a right edge of 250 + 8 = 258 and a height of 200 * 2 = 400.
    for (const Case& c : cases) {
        const Run run = Pack(c.list, c.options);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find("fontpack: "), std::string::npos) << c.name;
        EXPECT_FALSE(Exists("out.fff")) << c.name;
    }
    std::string many = "height 5\n";
    // Codes 0 to 255 all fit 8 bits, so the number of glyphs, one above the 255 that FONT holds,
    // is the one thing wrong. The same list must pass as BORK.
    for (int i = 0; i < 256; ++i) many += "glyph " + std::to_string(i) + " 3\n";
    EXPECT_EQ(Pack(many).status, 1);
    EXPECT_EQ(Pack(many, "--kind BORK").status, 0);
    // Uses another output name because the BORK run above has just created out.fff.
    EXPECT_EQ(Tool(KEDO_FONTPACK, "missing.txt out2.fff").status, 1);
    EXPECT_FALSE(Exists("out2.fff"));
}

TEST_F(FontPackTest, TheDemoDiscsFontsAreReadableFontsOfBothKinds) {
    struct Case {
        const char* file;
        const char* magic;
    } cases[] = {{"bg14.fff", "FONT"}, {"bg12.fff", "BORK"}, {"bg16b.fff", "FONT"}};
    for (const Case& c : cases) {
        const std::string path = std::string(KEDO_DEMO_DISC) + "/Data/Fonts/" + c.file;
        std::ifstream in(path, std::ios::binary);
        // A font that cannot be opened fails the test; it is not skipped.
        ASSERT_TRUE(in) << path;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(0, 4), c.magic);
        Font font;
        ASSERT_TRUE(font.ReadBytes(c.file, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()),
                                   &video));
        // Codes 33 to 126 are the printable ASCII characters that have ink. The space, 32, is left
        // out because its box may be empty.
        for (int code = 33; code < 127; ++code) {
            const Font::CharData* g = font.FindChar(unsigned(code));
            ASSERT_NE(g, nullptr) << c.file << " " << code;
            EXPECT_GT(g->right, g->left) << c.file << " " << code;
        }
        EXPECT_GT(font.height, 0u);
        EXPECT_GE(font.GetPageCount(), 1);
    }
}

} // namespace
