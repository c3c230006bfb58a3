// The fast loader's memory-image file: a 384-byte state record, 1,024 zero bytes, then the
// zlib (deflate) stream cut into 8,192-byte blocks, each 8,188 bytes of stream followed by the
// big-endian Adler-32 of those bytes; the last block is padded with zeros before its checksum.
//
// The writer builds an image from an uncompressed stream; the reader checks every block before
// its bytes are used and inflates the stream. A block whose checksum does not match restarts the
// read from the first block (a bad disc read may succeed when repeated), but only a bounded number
// of times: an image that is damaged on the disc would otherwise be read again forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace fastload {

constexpr uint32_t kRecordBytes = 384;
constexpr uint32_t kPadBytes = 1024;
constexpr uint32_t kDataOffset = kRecordBytes + kPadBytes; // 0x580
constexpr uint32_t kBlockBytes = 8192;
constexpr uint32_t kBlockPayload = kBlockBytes - 4;
constexpr uint32_t kPieceBytes = 0x8000; // one disc read: four blocks
constexpr uint32_t kNameBytes = 24;
constexpr uint32_t kScratchBytes = 0x80000;

// The fields of the state record that an image's header carries on a PC (addresses of the
// console's memory are meaningless here and are written as 0).
struct Record {
    uint32_t workBufferSize = 0; // 0: the file holds no image
    char name[kNameBytes] = {};
    uint32_t aramLowEnd = 0;
    uint32_t aramHighEnd = 0;
    uint32_t saveStateSize = 0;
    uint32_t compressedBytes = 0;
    uint32_t restarts = 0;
};

void EncodeRecord(const Record& record, uint8_t out[kRecordBytes]);
// False with a message when the bytes cannot be a record (too short, unterminated name).
bool DecodeRecord(const uint8_t* bytes, std::size_t size, Record& record, std::string& error);

// The image name: `name` with its extension replaced by "bin" (".bin" added when it has none).
// False when the result does not fit the record's 24-byte name field.
bool ImageName(const char* name, char out[kNameBytes]);

// zlib's memory during a dump or load: blocks cut from one area in five sizes (100, 1,300, 12,000,
// 33,000, 66,000 bytes, a 4-byte size header included) and reused per size; a larger request or
// an exhausted area is a fatal stop.
class ZScratch {
public:
    explicit ZScratch(std::size_t areaBytes = kScratchBytes);
    ZScratch(const ZScratch&) = delete;
    ZScratch& operator=(const ZScratch&) = delete;

    static voidpf ZAlloc(voidpf opaque, uInt items, uInt size);
    static void ZFree(voidpf opaque, voidpf address);
    std::size_t Used() const { return mCurrent; }
    // Forgets every block, as a new scratch of the same area (blocks are cleared when cut, so
    // zlib sees the same bytes as from a fresh area).
    void Reset();

private:
    static constexpr int kSizes = 5;
    std::unique_ptr<uint8_t[]> mArea;
    std::size_t mAreaBytes = 0;
    std::size_t mCurrent = 0;
    void* mFreeLists[kSizes] = {};
};

class ImageWriter {
public:
    // Starts the image with the record and the zero padding.
    explicit ImageWriter(const Record& record);
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // Compresses `size` bytes of the stream (handed to deflate in pieces of at most 8,192 bytes).
    void Write(const void* data, std::size_t size);
    // Finishes the stream, pads and closes the last block; returns the whole image.
    const std::vector<uint8_t>& Finish();
    std::size_t ScratchUsed() const { return mScratch.Used(); }

private:
    void Drain(int flush);
    void CloseBlock();

    ZScratch mScratch;
    z_stream mStream{};
    std::vector<uint8_t> mImage;
    uint8_t mBlock[kBlockBytes] = {};
    uint32_t mBlockFill = 0;
    bool mFinished = false;
};

// Where the reader gets the image's bytes from (the disc, or memory in tests and tools). `read`
// fills `size` bytes at `offset`; false when the read failed.
struct ImageSource {
    void* context = nullptr;
    uint32_t size = 0;
    bool (*read)(void* context, uint32_t offset, uint8_t* buffer, uint32_t size) = nullptr;
};

struct ReadResult {
    bool ok = false;
    int restarts = 0;
    std::string error;
};

// Checks and inflates the whole stream into `stream` (at most `maxStreamBytes`). Restarts after a
// checksum error at most `maxRestarts` times. zlib works in `scratch` when given (a caller reading
// many images keeps one area instead of a new one for each), else in an area of its own.
ReadResult ReadImage(const ImageSource& source, std::vector<uint8_t>& stream, int maxRestarts,
                     std::size_t maxStreamBytes, ZScratch* scratch = nullptr);

} // namespace fastload
