/*
 * Builds memory images in RAM with ImageWriter and reads them back through DecodeRecord and
 * ReadImage, so that framing, checksums, restarts and refusals are tested without a disc.
 * SyntheticStream makes the data, MakeImage turns it into an image, and MemorySource serves that
 * image to the reader, as stored or with its first reads spoiled. A test changes the stored bytes
 * for an error that stays, or sets corruptReads for one that is gone when the read is repeated.
 * ImageName and ZScratch are called directly, the latter with a panic handler that throws.
 */
#include "platform/disc/FastLoadImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace {

// A fatal stop must not return to the allocation that asked for it. Throwing leaves that call and
// gives EXPECT_THROW something to catch.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

// A stream that compresses poorly enough to span many blocks, with a long run of zeros.
std::vector<uint8_t> SyntheticStream(std::size_t size) {
    std::vector<uint8_t> s(size);
    uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Each 65,536-byte stretch opens with 20,000 zeros and goes on with 45,536 noise bytes. A
        // 300,000-byte stream thus holds 200,000 noise bytes, which deflate can hardly shrink, so
        // they fill more than 20 blocks. The noise is the top byte of x because the low bits of
        // such a generator repeat after a short period.
        s[i] = i % 65536 < 20000 ? 0 : uint8_t(x >> 24);
    }
    return s;
}

// Spoils only the copy handed out, and only in the first corruptReads successful reads, so a
// restart finds good bytes again. A byte changed in image itself stays bad however often it is
// read.
struct MemorySource {
    std::vector<uint8_t> image;
    int corruptReads = 0; // reads that come back with a flipped byte
    int reads = 0;

    static bool Read(void* context, uint32_t offset, uint8_t* buffer, uint32_t size) {
        auto* self = static_cast<MemorySource*>(context);
        // The sum is taken in 64 bits, since a 32-bit offset + size could wrap round and pass the
        // test.
        if (offset + uint64_t(size) > self->image.size()) return false;
        std::memcpy(buffer, self->image.data() + offset, size);
        if (self->reads++ < self->corruptReads) buffer[0] ^= 1;
        return true;
    }
    // The source points at this object, which must stay in place for as long as the reader uses
    // it.
    fastload::ImageSource Source() { return {this, uint32_t(image.size()), Read}; }
};

std::vector<uint8_t> MakeImage(const std::vector<uint8_t>& stream, const fastload::Record& record = {}) {
    fastload::ImageWriter writer(record);
    // Several writes of odd sizes, as the dump passes memory ranges.
    std::size_t at = 0;
    // The pieces add up to 28,192 bytes, so a 300,000-byte stream leaves 271,808 for the last
    // write. The first piece that does not fit ends the loop, and the last write takes whatever is
    // left.
    for (std::size_t piece : {std::size_t(1), std::size_t(8191), std::size_t(20000)}) {
        if (at + piece > stream.size()) break;
        writer.Write(stream.data() + at, piece);
        at += piece;
    }
    writer.Write(stream.data() + at, stream.size() - at);
    // Finish returns a reference into the writer, which dies here, so the image is copied out by
    // the return.
    return writer.Finish();
}

} // namespace

TEST(FastLoadImage, FramingRoundTripsASyntheticStream) {
    std::vector<uint8_t> stream = SyntheticStream(300000);
    fastload::Record record;
    record.workBufferSize = 0x123400;
    std::strcpy(record.name, "mission.bin");
    record.saveStateSize = 32768;
    std::vector<uint8_t> image = MakeImage(stream, record);

    ASSERT_GT(image.size(), fastload::kDataOffset + 4 * fastload::kBlockBytes);
    ASSERT_EQ((image.size() - fastload::kDataOffset) % fastload::kBlockBytes, 0u);
    for (std::size_t i = fastload::kRecordBytes; i < fastload::kDataOffset; ++i) ASSERT_EQ(image[i], 0) << i;
    // The size check above makes the last step land exactly on the image's end, so the checksum
    // read stays inside it. Adler-32 starts from 1, and each block has a sum of its own, not a
    // running one.
    for (std::size_t at = fastload::kDataOffset; at < image.size(); at += fastload::kBlockBytes)
        EXPECT_EQ(host::os::LoadBE32(&image[at + 8188]), uint32_t(adler32(1, &image[at], 8188))) << at;

    fastload::Record back;
    std::string error;
    ASSERT_TRUE(fastload::DecodeRecord(image.data(), image.size(), back, error)) << error;
    EXPECT_EQ(back.workBufferSize, 0x123400u);
    EXPECT_STREQ(back.name, "mission.bin");
    EXPECT_EQ(back.saveStateSize, 32768u);

    MemorySource source{image};
    std::vector<uint8_t> out;
    // 1 << 24 is 16 MiB, far above the 300,000 bytes expected, so the size limit plays no part
    // here.
    fastload::ReadResult r = fastload::ReadImage(source.Source(), out, 3, 1u << 24);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.restarts, 0);
    EXPECT_EQ(out, stream);
}

TEST(FastLoadImage, LastBlockIsZeroPaddedBeforeItsChecksum) {
    // A tiny stream ends well inside the first block.
    std::vector<uint8_t> stream(100, 7);
    fastload::ImageWriter writer(fastload::Record{});
    writer.Write(stream.data(), stream.size());
    std::vector<uint8_t> image = writer.Finish();
    ASSERT_EQ(image.size(), fastload::kDataOffset + fastload::kBlockBytes);
    const uint8_t* block = &image[fastload::kDataOffset];
    // Find the deflate output's end: everything after it up to the checksum is zero.
    z_stream z{};
    ASSERT_EQ(inflateInit(&z), Z_OK);
    uint8_t out[200];
    // Only the payload is offered, without the checksum. The cast is there because zlib declares
    // next_in without const by default; inflate does not write through it.
    z.next_in = const_cast<Bytef*>(block);
    z.avail_in = 8188;
    z.next_out = out;
    z.avail_out = sizeof out;
    // With all the input present and room for 200 bytes where 100 are due, one call reaches the
    // stream's end. What avail_in still counts afterwards is padding.
    ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    std::size_t used = 8188 - z.avail_in;
    inflateEnd(&z);
    for (std::size_t i = used; i < 8188; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(host::os::LoadBE32(block + 8188), uint32_t(adler32(1, block, 8188)));
}

TEST(FastLoadImage, ScratchKeptByTheCallerServesReadAfterRead) {
    // One area for every read, whatever the read before left in it: a read given up part-way, a
    // read restarted, a clean read of a different stream, each as with an area of its own.
    const std::vector<uint8_t> first = SyntheticStream(100000);
    const std::vector<uint8_t> second = SyntheticStream(40000);
    MemorySource damaged{MakeImage(first)};
    // Stored damage in the third block, behind two good ones: the one restart allowed meets it
    // again and the read fails.
    damaged.image[fastload::kDataOffset + 2 * fastload::kBlockBytes + 7] ^= 0x01;
    MemorySource flaky{MakeImage(first), 1};
    MemorySource clean{MakeImage(second)};
    fastload::ZScratch scratch;
    std::vector<uint8_t> out;

    testing::internal::CaptureStderr();
    fastload::ReadResult r = fastload::ReadImage(damaged.Source(), out, 1, 1u << 24, &scratch);
    EXPECT_FALSE(r.ok);
    r = fastload::ReadImage(flaky.Source(), out, 1, 1u << 24, &scratch);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.restarts, 1);
    EXPECT_EQ(out, first);
    r = fastload::ReadImage(clean.Source(), out, 1, 1u << 24, &scratch);
    ASSERT_TRUE(r.ok) << r.error;
    // out held the 100,000 bytes of the read before, so equality with the shorter stream also
    // shows that none of them remain.
    EXPECT_EQ(out, second);
}

TEST(FastLoadImage, CorruptedBlockRestartsAndPersistentDamageGivesUp) {
    std::vector<uint8_t> stream = SyntheticStream(100000);
    std::vector<uint8_t> image = MakeImage(stream);
    std::vector<uint8_t> out;

    // A bad read that is good when repeated: one restart, then the stream.
    MemorySource flaky{image, 1};
    testing::internal::CaptureStderr();
    fastload::ReadResult r = fastload::ReadImage(flaky.Source(), out, 3, 1u << 24);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.restarts, 1);
    EXPECT_EQ(out, stream);
    // 1408 is kDataOffset, 384 + 1,024, so the error is reported for the start of the stream,
    // where the spoiled byte lies.
    EXPECT_NE(log.find("chksum err - readOffset(1408)"), std::string::npos) << log;

    // Damage on the disc: read four times (the first and three restarts), then given up.
    MemorySource damaged{image};
    damaged.image[fastload::kDataOffset + 3 * fastload::kBlockBytes + 100] ^= 0x80;
    testing::internal::CaptureStderr();
    r = fastload::ReadImage(damaged.Source(), out, 3, 1u << 24);
    log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.ok);
    // The fourth checksum error still raises the counter before the read is given up, so restarts
    // ends one above the limit of three and equals the number of errors logged.
    EXPECT_EQ(r.restarts, 4);
    EXPECT_NE(r.error.find("giving up"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = log.find("chksum err"); at != std::string::npos;
         at = log.find("chksum err", at + 1))
        ++count;
    EXPECT_EQ(count, 4u);
}

TEST(FastLoadImage, MalformedImagesAreRefusedClearly) {
    std::vector<uint8_t> image = MakeImage(SyntheticStream(50000));
    std::vector<uint8_t> out;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = image;
    // Leaves the last block with 8,092 of its 8,192 bytes, so its checksum is cut off.
    cut.resize(image.size() - 100);
    std::vector<uint8_t> shortStream(image.begin(),
                                     image.begin() + fastload::kDataOffset + fastload::kBlockBytes);
    std::vector<uint8_t> headerOnly(image.begin(), image.begin() + 200);
    // Good checksums over bytes that are not a deflate stream.
    std::vector<uint8_t> garbage(fastload::kDataOffset + fastload::kBlockBytes, 0xEE);
    // A zlib stream has 8 in the low four bits of its first byte for deflate. 0xEE has 14 there,
    // so inflate refuses the header although the checksum matches.
    host::os::StoreBE32(&garbage[fastload::kDataOffset + 8188],
                        uint32_t(adler32(1, &garbage[fastload::kDataOffset], 8188)));
    const Case cases[] = {{"truncated", cut},
                          {"stream cut at a block", shortStream},
                          {"header only", headerOnly},
                          {"not deflate", garbage}};
    for (const Case& c : cases) {
        MemorySource source{c.bytes};
        testing::internal::CaptureStderr();
        fastload::ReadResult r = fastload::ReadImage(source.Source(), out, 3, 1u << 24);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    // A stream larger than the caller allows is refused rather than grown without end.
    MemorySource source{image};
    fastload::ReadResult r = fastload::ReadImage(source.Source(), out, 3, 1000);
    EXPECT_FALSE(r.ok);
}

// Only a dot after the last slash starts an extension, and of several the last one counts. The two
// long names mark the limit: 19 letters and ".bin" make 23 characters, which fill the 24 bytes
// with the closing zero, while 20 letters need 25.
TEST(FastLoadImage, ImageNameReplacesTheExtension) {
    struct Case {
        const char* in;
        const char* out; // null: does not fit
    } cases[] = {{"m01.wld", "m01.bin"},
                 {"missions/m01.wld", "missions/m01.bin"},
                 {"noext", "noext.bin"},
                 {"dir.v2/noext", "dir.v2/noext.bin"},
                 {"a.b.c", "a.b.bin"},
                 {"abcdefghijklmnopqrs.wld", "abcdefghijklmnopqrs.bin"},
                 {"abcdefghijklmnopqrst.wld", nullptr}};
    for (const Case& c : cases) {
        char name[fastload::kNameBytes];
        bool ok = fastload::ImageName(c.in, name);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) {
            EXPECT_STREQ(name, c.out);
        }
    }
    char name[fastload::kNameBytes];
    EXPECT_FALSE(fastload::ImageName(nullptr, name));
}

TEST(FastLoadImage, ScratchServesFiveSizesAndReusesThem) {
    host::os::PanicHandler old = host::os::SetPanicHandler(ThrowingPanic);
    fastload::ZScratch scratch(150000);
    void* a = fastload::ZScratch::ZAlloc(&scratch, 1, 96);   // 100 with the header
    void* b = fastload::ZScratch::ZAlloc(&scratch, 10, 100); // 1,300
    std::size_t used = scratch.Used();
    // A freed block is handed out again for any request of its size class: 50 + 4 bytes take a
    // 100-byte block and 1,000 + 4 a 1,300-byte one. The same addresses come back and Used does
    // not grow.
    fastload::ZScratch::ZFree(&scratch, a);
    EXPECT_EQ(fastload::ZScratch::ZAlloc(&scratch, 1, 50), a);
    fastload::ZScratch::ZFree(&scratch, b);
    EXPECT_EQ(fastload::ZScratch::ZAlloc(&scratch, 1, 1000), b);
    EXPECT_EQ(scratch.Used(), used);
    // 65,996 + 4 is exactly the largest size, 66,000; with one byte more, none of the five fits.
    EXPECT_THROW(fastload::ZScratch::ZAlloc(&scratch, 1, 65997), std::runtime_error);
    // Two of the largest blocks take 132,000 of the 150,000 bytes, so a third cannot be cut.
    fastload::ZScratch::ZAlloc(&scratch, 1, 65996);
    fastload::ZScratch::ZAlloc(&scratch, 1, 65996);
    EXPECT_THROW(fastload::ZScratch::ZAlloc(&scratch, 1, 65996), std::runtime_error); // area exhausted
    host::os::SetPanicHandler(old);
}
