/*
 * Builds small sound table images in memory and checks how they are counted, relocated, parsed and
 * turned into voice settings. Table writes the entries and their decoder records; the tests then
 * shorten or patch that image before passing it on. Relocation changes the image in place, so it
 * comes before GetSoundEntry wherever bank addresses are expected. The refusal test skips
 * relocation, since it only looks at types and decoder offsets.
 */
#include "host/audio/SP.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/audio/AudioFixture_test.h"

namespace host::audio {
namespace {

using host::os::LoadBE32;
using host::os::StoreBE16;
using host::os::StoreBE32;

// A table image: entries of (type, rate, loop, loop end, end, current) and, for ADPCM entries,
// a decoder record after the entries.
std::vector<uint8_t> Table(const std::vector<std::array<uint32_t, 6>>& entries, uint32_t declared = ~0u) {
    std::size_t adpcm = 0;
    for (auto& e : entries) adpcm += e[0] <= 1;
    // Zero-filled, so words not written below read as 0: the decoder offset of PCM entries and the
    // gain in each record.
    std::vector<uint8_t> t(4 + 28 * entries.size() + 46 * adpcm);
    // The default ~0u means the real number of entries.
    StoreBE32(t.data(), declared == ~0u ? uint32_t(entries.size()) : declared);
    std::size_t record = 4 + 28 * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        uint8_t* p = t.data() + 4 + 28 * i;
        for (int w = 0; w < 6; ++w) StoreBE32(p + 4 * w, entries[i][std::size_t(w)]);
        if (entries[i][0] <= 1) {
            StoreBE32(p + 24, uint32_t(record));
            // Runs from -700 to 800 in steps of 100. The cast stores negatives as two's
            // complement, which the parser has to turn back into signed values.
            for (int c = 0; c < 16; ++c) StoreBE16(t.data() + record + 2 * c, uint16_t(c * 100 - 700));
            StoreBE16(t.data() + record + 34, 0x23);   // predictor/scale
            StoreBE16(t.data() + record + 36, 11);     // yn1
            StoreBE16(t.data() + record + 38, 0xFFF6); // yn2 = -10
            StoreBE16(t.data() + record + 40, 0x45);   // loop predictor/scale
            StoreBE16(t.data() + record + 42, 5);
            StoreBE16(t.data() + record + 44, 6);
            record += 46;
        }
    }
    return t;
}

class SoundTableTest : public testing::AudioTest {};

TEST_F(SoundTableTest, RelocatesEachFormatInItsOwnUnits) {
    std::vector<uint8_t> t = Table({
        {1, 22050, 0x12, 0x1F, 0x1F, 0x2},  // ADPCM looped: nibbles
        {3, 32000, 0x10, 0x40, 0x40, 0x8},  // PCM16 looped: samples
        {4, 11025, 0x99, 0x99, 0x80, 0x60}, // PCM8 one-shot: bytes; loop goes to the zero buffer
    });
    // Relocation by this bank adds 0x20000 to nibble addresses, 0x8000 to PCM16 sample addresses
    // and 0x10000 to PCM8 byte addresses.
    const uint32_t bank = 0x10000;
    sp::InitSoundTable(t.data(), t.size(), bank, ar::kZeroBuffer);
    sp::SoundEntry e;
    ASSERT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 0, e));
    EXPECT_EQ(e.type, 1u);
    EXPECT_EQ(e.sampleRate, 22050u);
    EXPECT_EQ(e.currentAddr, bank * 2 + 0x2);
    EXPECT_EQ(e.loopAddr, bank * 2 + 0x12);
    EXPECT_EQ(e.endAddr, bank * 2 + 0x1F);
    EXPECT_EQ(e.adpcm.coefs[0], -700);
    EXPECT_EQ(e.adpcm.coefs[15], 800);
    EXPECT_EQ(e.adpcm.predScale, 0x23);
    EXPECT_EQ(e.adpcm.yn1, 11);
    EXPECT_EQ(e.adpcm.yn2, -10);
    EXPECT_EQ(e.adpcmLoop.loopPredScale, 0x45);
    EXPECT_EQ(e.adpcmLoop.loopYn2, 6);
    ASSERT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 1, e));
    EXPECT_EQ(e.currentAddr, bank / 2 + 0x8);
    EXPECT_EQ(e.loopEndAddr, bank / 2 + 0x40);
    EXPECT_EQ(e.adpcm.gain, 0x800);
    ASSERT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 2, e));
    EXPECT_EQ(e.currentAddr, bank + 0x60);
    EXPECT_EQ(e.endAddr, bank + 0x80);
    // The entry's own 0x99 is replaced, not relocated. PCM8 addresses are bytes, so the zero
    // buffer's address appears unscaled.
    EXPECT_EQ(e.loopAddr, ar::kZeroBuffer);
    EXPECT_EQ(e.adpcm.gain, 0x100);
    EXPECT_FALSE(sp::GetSoundEntry(t.data(), t.size(), 3, e));
}

TEST_F(SoundTableTest, TruncatedImagesHoldOnlyWhatFits) {
    std::vector<uint8_t> full =
        Table({{2, 32000, 0, 0, 9, 0}, {2, 32000, 0, 0, 19, 10}, {2, 32000, 0, 0, 29, 20}});
    struct Case {
        std::size_t bytes;
        uint32_t declared, held;
    } cases[] = {
        {full.size(), 3, 3},
        {4 + 28 * 2 + 27, 3, 2}, // the third entry is cut short
        {4 + 28 * 2, 3, 2},
        {4, 3, 0},
        {3, 3, 0}, // not even a count
        {0, 3, 0},
        {full.size(), 1000000, 3}, // more entries declared than the file holds
        {full.size(), 0xFFFFFFFF, 3},
    };
    for (const Case& c : cases) {
        // An exact-size copy: any access past the image shows under ASan.
        std::vector<uint8_t> image(full.begin(), full.begin() + std::ptrdiff_t(c.bytes));
        if (c.bytes >= 4) StoreBE32(image.data(), c.declared);
        EXPECT_EQ(sp::SoundTableCount(image.empty() ? nullptr : image.data(), image.size()), c.held)
            << c.bytes;
        sp::InitSoundTable(image.empty() ? nullptr : image.data(), image.size(), 0x10000, 0);
        sp::SoundEntry e;
        // Goes one index past the three entries, so even the full image has to refuse one.
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(sp::GetSoundEntry(image.empty() ? nullptr : image.data(), image.size(), i, e),
                      i < c.held)
                << i;
        // Byte 20 of an entry is its current address. PCM16 halves the bank to 0x8000, so the
        // third entry's 20 becomes 0x8014.
        if (c.held == 3) {
            EXPECT_EQ(LoadBE32(image.data() + 4 + 28 * 2 + 20), 0x10000u / 2 + 20); // relocated
        }
    }
}

TEST_F(SoundTableTest, UnusableEntriesAreRefused) {
    std::vector<uint8_t> t = Table({{0, 32000, 0, 0, 0x1F, 2}, {7, 32000, 0, 0, 9, 0}});
    sp::SoundEntry e;
    EXPECT_FALSE(sp::GetSoundEntry(t.data(), t.size(), 1, e)); // unknown type
    const uint32_t recordAt = LoadBE32(t.data() + 4 + 24);
    // The image is 4 + 2 * 28 + 46 = 106 bytes. Offsets 0, 4 and 32 fall in the count or the
    // entries; 61 leaves 45 bytes, one short of a record; 106 leaves none; the last lies far
    // outside and would wrap a careless subtraction.
    for (uint32_t offset : {0u, 4u, 4u + 28u, uint32_t(t.size()) - 45, uint32_t(t.size()), 0xFFFFFFF0u}) {
        StoreBE32(t.data() + 4 + 24, offset);
        EXPECT_FALSE(sp::GetSoundEntry(t.data(), t.size(), 0, e)) << offset;
    }
    // With the right offset back the entry is accepted, so the offset alone caused the refusals.
    StoreBE32(t.data() + 4 + 24, recordAt);
    EXPECT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 0, e));
}

TEST_F(SoundTableTest, PrepareSoundSetsTheVoiceUp) {
    std::vector<uint8_t> t = Table({{1, 16000, 0x12, 0x1F, 0x1F, 0x2}, {4, 48000, 0, 0, 0x80, 0x60}});
    sp::InitSoundTable(t.data(), t.size(), 0x10000, 0);
    sp::SoundEntry e;
    ASSERT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 0, e));
    // One voice serves both entries, so the second PrepareSound has to replace what the first one
    // set, such as the loop flag.
    Voice* v = AcquireVoice(5, nullptr, nullptr);
    sp::PrepareSound(e, v, e.sampleRate);
    EXPECT_EQ(v->addr.format, kFormatAdpcm);
    EXPECT_EQ(v->addr.loopFlag, 1);
    EXPECT_EQ(v->addr.currentAddress, 0x20000u + 2);
    EXPECT_EQ(v->adpcm.predScale, 0x23);
    EXPECT_EQ(v->adpcmLoop.loopYn1, 5);
    // The ratio is 16.16 fixed point split into two halves: 0.5 is 0x00008000 and 1.5 is
    // 0x00018000.
    EXPECT_EQ(v->src.ratioHi, 0);
    EXPECT_EQ(v->src.ratioLo, 0x8000); // 16000 / 32000
    ASSERT_TRUE(sp::GetSoundEntry(t.data(), t.size(), 1, e));
    sp::PrepareSound(e, v, e.sampleRate);
    EXPECT_EQ(v->addr.format, kFormatPcm8);
    EXPECT_EQ(v->addr.loopFlag, 0);
    EXPECT_EQ(v->src.ratioHi, 1);
    EXPECT_EQ(v->src.ratioLo, 0x8000); // 1.5
}

} // namespace
} // namespace host::audio
