// The texture palette loader over files on a disc in memory: a good file's textures, palettes and
// fields where the layout puts them, and every kind of bad file refused with one message.
#include "host/tex/TEX.h"

#include "host/dvd/DVD.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace dvd = host::dvd;
namespace os = host::os;
using host::tex::TEXGet;
using host::tex::TEXGetPalette;
using host::tex::TEXPalette;
using host::tex::TEXReleasePalette;

// A file of three textures: an 8 x 4 RGB5A3 image and two 8 x 4 C8 images sharing one palette of
// four entries. Its layout, by byte:
//     0 header             36 image header 0   144 palette header   224 image 1 (32 bytes)
//    12 table (3 x 8)      72 image header 1   160 image 0 (64)     256 image 2 (32)
//                         108 image header 2                        288 palette (8); 296 the end
constexpr uint32_t kImageHeader[3] = {36, 72, 108};
// Follows the three image headers (108 + 36 = 144) and ends at 156; the gap up to 160 puts the
// first image on a multiple of 32.
constexpr uint32_t kPaletteHeader = 144;
constexpr uint32_t kImageData[3] = {160, 224, 256};
// An 8 x 4 image has 32 texels: two bytes each in RGB5A3 give 64, one byte each in C8 gives 32.
constexpr uint32_t kImageBytes[3] = {64, 32, 32};
constexpr uint32_t kPaletteData = 288;
constexpr uint32_t kFileBytes = 296;

// Starts as zeros, so a field nobody writes reads 0. Each Put returns the same object, which lets
// a bad case be written as one chained expression on a temporary; the result has to be copied
// before that expression ends.
struct File {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kFileBytes, 0);
    // Neither Put checks its offset: the whole value must fit before kFileBytes.
    File& Put16(uint32_t at, uint16_t v) {
        os::StoreBE16(&bytes[at], v);
        return *this;
    }
    File& Put32(uint32_t at, uint32_t v) {
        os::StoreBE32(&bytes[at], v);
        return *this;
    }
};

File GoodFile() {
    File f;
    f.Put32(0, host::tex::kTplMagic).Put32(4, 3).Put32(8, 12);
    for (uint32_t i = 0; i < 3; ++i) {
        // Entry i takes bytes 12 + 8i to 19 + 8i, image header offset first: texture 1 has its
        // image header offset at 20 and its palette header offset at 24. A palette offset of 0
        // means none.
        f.Put32(12 + 8 * i, kImageHeader[i]).Put32(16 + 8 * i, i == 0 ? 0 : kPaletteHeader);
        const uint32_t h = kImageHeader[i];
        // Height comes before width in the file; the two differ, so a loader that swapped them
        // would fail the field checks.
        f.Put16(h, 4).Put16(h + 2, 8);
        f.Put32(h + 4, uint32_t(i == 0 ? host::gx::TexFormat::RGB5A3 : host::gx::TexFormat::C8));
        f.Put32(h + 8, kImageData[i]);
        f.Put32(h + 12, 1).Put32(h + 16, 2).Put32(h + 20, 4).Put32(h + 24, 1);
        f.Put32(h + 28, 0x3F000000); // 0.5
        // Edge LOD. The minimum and maximum LOD in the next two bytes stay 0, so each image has a
        // single level.
        f.bytes[h + 32] = 1;
        // Each image gets its own range of values (0 to 3, 64 to 67, 128 to 131), so data taken
        // from the wrong image cannot compare equal.
        for (uint32_t b = 0; b < kImageBytes[i]; ++b) f.bytes[kImageData[i] + b] = uint8_t(i * 64 + b % 4);
    }
    f.Put16(kPaletteHeader, 4).Put32(kPaletteHeader + 4, host::tex::kTplPaletteRgb5A3);
    f.Put32(kPaletteHeader + 8, kPaletteData);
    // Four different entries: 0x8000, 0x9111, 0xA222 and 0xB333.
    for (uint16_t e = 0; e < 4; ++e) f.Put16(kPaletteData + 2 * e, uint16_t(0x8000 | e * 0x1111));
    return f;
}

class TEXTest : public testing::Test {
protected:
    void SetUp() override {
        os::ResetForTests();
        dvd::ResetForTests();
    }
    void TearDown() override { dvd::ResetForTests(); }

    // A failed ASSERT leaves only this helper, not the calling test. The tests that loop call it
    // again without a reset, so each mount has to take the place of the one before.
    static void Mount(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(dvd::MountMemory({{"Data/Interface/test.tpl", bytes}}));
    }
};

TEST_F(TEXTest, AGoodFileGivesEachTextureWithItsFieldsAndData) {
    const File file = GoodFile();
    Mount(file.bytes);
    TEXPalette* palette = TEXGetPalette("Data/Interface/test.tpl");
    ASSERT_NE(palette, nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const host::tex::TEXDescriptor* d = TEXGet(palette, i);
        ASSERT_NE(d, nullptr);
        const host::tex::TEXHeader& h = *d->textureHeader;
        EXPECT_EQ(h.width, 8);
        EXPECT_EQ(h.height, 4);
        // The codes are written as numbers, so the check ties the loader to the values in the file
        // and not only to the enum that GoodFile used.
        EXPECT_EQ(h.format, i == 0 ? 5u : 9u);
        EXPECT_EQ(h.dataBytes, kImageBytes[i]);
        EXPECT_EQ(0, std::memcmp(h.data, &file.bytes[kImageData[i]], kImageBytes[i]));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h.data) % 32, 0u) << "data keeps the file's alignment";
        EXPECT_EQ(h.wrapS, 1u);
        EXPECT_EQ(h.wrapT, 2u);
        EXPECT_EQ(h.minFilter, 4u);
        EXPECT_EQ(h.magFilter, 1u);
        EXPECT_EQ(h.lodBias, 0.5f);
        EXPECT_EQ(h.edgeLodEnable, 1);
        EXPECT_EQ(h.maxLod, 0);
        // Texture 0 is the one with a palette offset of 0.
        if (i == 0) {
            EXPECT_EQ(d->clutHeader, nullptr);
            continue;
        }
        ASSERT_NE(d->clutHeader, nullptr);
        EXPECT_EQ(d->clutHeader->numEntries, 4);
        EXPECT_EQ(d->clutHeader->format, host::tex::kTplPaletteRgb5A3);
        // Four entries of two bytes, compared as raw bytes because the loader leaves them
        // big-endian.
        EXPECT_EQ(0, std::memcmp(d->clutHeader->data, &file.bytes[kPaletteData], 8));
    }
    // Both C8 textures name one palette header: one colour table.
    EXPECT_EQ(TEXGet(palette, 1)->clutHeader, TEXGet(palette, 2)->clutHeader);
    // With three textures, 3 is the first index outside the count; the largest index catches a
    // check that overflows or treats it as signed.
    EXPECT_EQ(TEXGet(palette, 3), nullptr);
    EXPECT_EQ(TEXGet(palette, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(TEXGet(nullptr, 0), nullptr);
    TEXReleasePalette(&palette);
    EXPECT_EQ(palette, nullptr);
    // The first release set the pointer to null, so this one must do nothing, as must the call
    // with no pointer at all.
    TEXReleasePalette(&palette);
    TEXReleasePalette(nullptr);
}

TEST_F(TEXTest, EveryBadFileGivesNullAndOneMessage) {
    struct Case {
        const char* name;
        File file;
        const char* message; // a part of the one message
    };
    // Each good() builds a fresh file, so a case carries its own change and none from the cases
    // before it.
    auto good = GoodFile;
    // Offsets near the end miss by a few bytes: an image header at 296 - 35 has 35 of its 36.
    // Others defeat 32-bit sums: 2^31 table entries of 8 bytes come to 0, and a table at
    // 0xFFFFFFF8 with 24 bytes ends at 16. A height of 64 asks for 8 x 64 x 2 = 1024 bytes. The
    // mip case sets maximum LOD 1: the 4 x 2 level still fills a whole 32-byte C8 block, so image
    // 2 needs 256 + 64 = 320 bytes of a 296-byte file.
    const Case cases[] = {
        {"wrong magic", good().Put32(0, 0x0020AF31), "magic 0x0020AF31"},
        {"no textures", good().Put32(4, 0), "no textures"},
        {"count of 2^31", good().Put32(4, 0x80000000u), "table of 2147483648 textures"},
        {"count of 2^32 - 1", good().Put32(4, 0xFFFFFFFFu), "runs past the end"},
        {"table past the end", good().Put32(8, kFileBytes - 8), "runs past the end"},
        {"table offset wrapping", good().Put32(8, 0xFFFFFFF8u), "runs past the end"},
        {"image header past the end", good().Put32(20, kFileBytes - 35), "texture 1's image header"},
        {"image header offset wrapping", good().Put32(12, 0xFFFFFFF0u), "texture 0's image header"},
        {"no image header", good().Put32(28, 0), "texture 2 has no image header"},
        {"palette header past the end", good().Put32(16 + 8, kFileBytes - 11), "texture 1's palette header"},
        {"image data past the end", good().Put32(kImageHeader[1] + 8, kFileBytes - 31),
         "texture 1's image data"},
        {"image data offset wrapping", good().Put32(kImageHeader[0] + 8, 0xFFFFFFE0u),
         "texture 0's image data"},
        {"image taller than its data", good().Put16(kImageHeader[0], 64), "texture 0's image data"},
        {"mip levels past the end", good().Put32(kImageHeader[2] + 32, 0x01000100), "texture 2's image data"},
        {"palette data past the end", good().Put32(kPaletteHeader + 8, kFileBytes - 6), "palette data"},
        {"palette of 256 entries", good().Put16(kPaletteHeader, 256), "palette data (512 bytes"},
        {"empty palette", good().Put16(kPaletteHeader, 0), "palette is empty"},
        {"unknown image format", good().Put32(kImageHeader[0] + 4, 7), "unknown image format (7)"},
        {"copy-only image format", good().Put32(kImageHeader[0] + 4, 0x11), "unknown image format (17)"},
        {"unknown palette format", good().Put32(kPaletteHeader + 4, 1), "unknown format (1)"},
        {"C8 without a palette", good().Put32(16 + 8, 0), "texture 1 is colour-indexed but has no palette"},
        {"empty image", good().Put16(kImageHeader[2] + 2, 0), "texture 2 is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mount(c.file.bytes);
        testing::internal::CaptureStderr();
        // The leading slash is absent from the mounted name, so this also checks that the lookup
        // accepts it and that the message repeats the path as the caller gave it.
        TEXPalette* palette = TEXGetPalette("/Data/Interface/test.tpl");
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(palette, nullptr);
        // Does nothing when the load was refused as expected; if a bad file did load, it is freed
        // before the next case.
        TEXReleasePalette(&palette);
        // Each message ends in a newline, so counting newlines counts messages: a second fault
        // reported for the same file would fail here.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        EXPECT_NE(messages.find("\"/Data/Interface/test.tpl\""), std::string::npos) << messages;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// The file cut anywhere, inside a header field or a data block, is refused: its last bytes are the
// palette's data, which one texture needs.
TEST_F(TEXTest, AFileCutAnywhereGivesNullAndOneMessage) {
    const File file = GoodFile();
    // Runs from an empty file to 295 bytes, which lacks just the last byte of the palette. The
    // full 296 is left out because that file is good.
    for (uint32_t length = 0; length < kFileBytes; ++length) {
        SCOPED_TRACE(length);
        Mount(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + length));
        testing::internal::CaptureStderr();
        TEXPalette* palette = TEXGetPalette("Data/Interface/test.tpl");
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(palette, nullptr);
        TEXReleasePalette(&palette);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        // Only the file name is looked for, since the fault reported depends on where the cut
        // falls.
        EXPECT_NE(messages.find("test.tpl"), std::string::npos) << messages;
    }
}

TEST_F(TEXTest, AMissingFileGivesNullAndOneMessage) {
    // A good file is mounted under another name, so what is missing is the file and not the disc.
    Mount(GoodFile().bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TEXGetPalette("Data/Interface/icon.tpl"), nullptr);
    EXPECT_EQ(TEXGetPalette(nullptr), nullptr);
    const std::string messages = testing::internal::GetCapturedStderr();
    // One message for the absent file and one for the null path, both inside the same capture.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 2) << messages;
    EXPECT_NE(messages.find("\"Data/Interface/icon.tpl\": is not on the disc"), std::string::npos)
        << messages;
}

} // namespace
