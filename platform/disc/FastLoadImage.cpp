// Memory images: the block framing with per-block Adler-32, and zlib's scratch memory.
#include "platform/disc/FastLoadImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace fastload {
namespace {

// Must stay in ascending order, because ZAlloc takes the first size that fits. Each size counts
// the 4-byte size word, so the smallest bucket offers 96 usable bytes.
constexpr std::size_t kBucketSizes[5] = {100, 1300, 12000, 33000, 66000};

// Record offsets written on a PC.
constexpr uint32_t kOffWorkSize = 0x04;
constexpr uint32_t kOffName = 0x08;
constexpr uint32_t kOffAramLow = 0xE0;
constexpr uint32_t kOffAramHigh = 0xE4;
constexpr uint32_t kOffSaveStateSize = 0xEC;
constexpr uint32_t kOffCompressed = 0x154;
constexpr uint32_t kOffRestarts = 0x158;

} // namespace

// Numbers are stored big-endian whatever the host's byte order. Clearing the record first gives
// the bytes between the fields, such as 0xE8 to 0xEB, a fixed value of zero.
void EncodeRecord(const Record& r, uint8_t out[kRecordBytes]) {
    std::memset(out, 0, kRecordBytes);
    host::os::StoreBE32(out + kOffWorkSize, r.workBufferSize);
    std::memcpy(out + kOffName, r.name, kNameBytes);
    host::os::StoreBE32(out + kOffAramLow, r.aramLowEnd);
    host::os::StoreBE32(out + kOffAramHigh, r.aramHighEnd);
    host::os::StoreBE32(out + kOffSaveStateSize, r.saveStateSize);
    host::os::StoreBE32(out + kOffCompressed, r.compressedBytes);
    host::os::StoreBE32(out + kOffRestarts, r.restarts);
}

// Fills a local record and copies it out only after the checks have passed, so on failure the
// caller's record is unchanged and error holds the reason.
bool DecodeRecord(const uint8_t* bytes, std::size_t size, Record& record, std::string& error) {
    if (size < kRecordBytes) {
        error =
            "image header has " + std::to_string(size) + " bytes, expected " + std::to_string(kRecordBytes);
        return false;
    }
    Record r;
    r.workBufferSize = host::os::LoadBE32(bytes + kOffWorkSize);
    std::memcpy(r.name, bytes + kOffName, kNameBytes);
    // A name without a zero byte would let later string use run past the end of the array.
    if (std::memchr(r.name, 0, kNameBytes) == nullptr) {
        error = "image header's file name is not terminated";
        return false;
    }
    r.aramLowEnd = host::os::LoadBE32(bytes + kOffAramLow);
    r.aramHighEnd = host::os::LoadBE32(bytes + kOffAramHigh);
    r.saveStateSize = host::os::LoadBE32(bytes + kOffSaveStateSize);
    r.compressedBytes = host::os::LoadBE32(bytes + kOffCompressed);
    r.restarts = host::os::LoadBE32(bytes + kOffRestarts);
    record = r;
    return true;
}

// Replaces the extension, or adds one when the last dot belongs to a directory: "levels/a.map"
// becomes "levels/a.bin", while "dir.x/map" becomes "dir.x/map.bin". When it returns false, out
// has not been touched.
bool ImageName(const char* name, char out[kNameBytes]) {
    if (!name) return false;
    std::string text = name;
    std::size_t dot = text.find_last_of('.');
    std::size_t slash = text.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        text += ".bin";
    else
        text = text.substr(0, dot + 1) + "bin";
    // Equal length is refused too, since the terminator needs the last byte: the longest accepted
    // name has kNameBytes - 1 characters.
    if (text.size() >= kNameBytes) return false;
    std::memset(out, 0, kNameBytes);
    std::memcpy(out, text.data(), text.size());
    return true;
}

// The area is not cleared up front: a dump or load touches a small part of it, and each block is
// cleared when it is first cut, so zlib sees the same zeros as from a cleared area.
ZScratch::ZScratch(std::size_t areaBytes) : mArea(new uint8_t[areaBytes]), mAreaBytes(areaBytes) {}

// Makes the whole area available again without telling the holders of blocks, so a zlib stream
// that uses this scratch must be ended first.
void ZScratch::Reset() {
    mCurrent = 0;
    std::fill(std::begin(mFreeLists), std::end(mFreeLists), nullptr);
}

voidpf ZScratch::ZAlloc(voidpf opaque, uInt items, uInt size) {
    auto* self = static_cast<ZScratch*>(opaque);
    // The extra 4 bytes are for the size word. A request of 96 bytes needs 100 and fits bucket 0;
    // 97 bytes need 101 and go to the 1300-byte bucket.
    std::size_t want = std::size_t(items) * size + 4;
    int bucket = 0;
    while (bucket < kSizes && kBucketSizes[bucket] < want) ++bucket;
    if (bucket == kSizes) host::os::Panic(__FILE__, __LINE__, "zalloc: request of %zu bytes too large", want);
    // A free block carries the pointer to the next free one in its first bytes, so taking a block
    // means moving that pointer into the list head.
    if (void* block = self->mFreeLists[bucket]) {
        std::memcpy(&self->mFreeLists[bucket], block, sizeof(void*));
        return block;
    }
    // Keep blocks 8-byte aligned for zlib's structures.
    std::size_t start = (self->mCurrent + 7) & ~std::size_t(7);
    if (start + kBucketSizes[bucket] > self->mAreaBytes)
        host::os::Panic(__FILE__, __LINE__, "zalloc: scratch area exhausted");
    uint8_t* header = self->mArea.get() + start;
    std::memset(header, 0, std::min(kBucketSizes[bucket] + 4, self->mAreaBytes - start));
    uint32_t bucketSize = uint32_t(kBucketSizes[bucket]);
    std::memcpy(header + 4, &bucketSize, 4);
    // A first block of size 100 starts at 0, has its size word at 4 and is handed out from 8;
    // mCurrent becomes 104, where the next block can start without padding.
    self->mCurrent = start + kBucketSizes[bucket] + 4;
    return header + 8;
}

// Finds the bucket through the size word just before the address, so only addresses from ZAlloc
// may come here. Memory goes back to that bucket's list and not to the area, and serves later
// requests of the same bucket.
void ZScratch::ZFree(voidpf opaque, voidpf address) {
    if (!address) return;
    auto* self = static_cast<ZScratch*>(opaque);
    uint32_t bucketSize = 0;
    std::memcpy(&bucketSize, static_cast<uint8_t*>(address) - 4, 4);
    for (int bucket = 0; bucket < kSizes; ++bucket) {
        if (kBucketSizes[bucket] == bucketSize) {
            std::memcpy(address, &self->mFreeLists[bucket], sizeof(void*));
            self->mFreeLists[bucket] = address;
            return;
        }
    }
}

ImageWriter::ImageWriter(const Record& record) {
    mImage.resize(kDataOffset, 0);
    EncodeRecord(record, mImage.data());
    // The allocator fields must be set before deflateInit, which already allocates through them.
    // opaque points at a member, so the writer must stay at the same address while the stream
    // lives.
    mStream.zalloc = ZScratch::ZAlloc;
    mStream.zfree = ZScratch::ZFree;
    mStream.opaque = &mScratch;
    if (deflateInit(&mStream, Z_DEFAULT_COMPRESSION) != Z_OK) host::os::Panic(__FILE__, __LINE__, "!Z_OK");
}

// deflateEnd returns its memory through ZFree; mScratch is still alive here, because members are
// destroyed after this body.
ImageWriter::~ImageWriter() {
    deflateEnd(&mStream);
}

// Pads the payload with zeros and then takes the checksum over all of it, padding included, as
// ReadImage does when it checks the block. The 1 is the Adler-32 start value.
void ImageWriter::CloseBlock() {
    std::memset(mBlock + mBlockFill, 0, kBlockPayload - mBlockFill);
    host::os::StoreBE32(mBlock + kBlockPayload, uint32_t(adler32(1, mBlock, kBlockPayload)));
    mImage.insert(mImage.end(), mBlock, mBlock + kBlockBytes);
    mBlockFill = 0;
}

void ImageWriter::Drain(int flush) {
    for (;;) {
        mStream.next_out = mBlock + mBlockFill;
        mStream.avail_out = kBlockPayload - mBlockFill;
        int z = deflate(&mStream, flush);
        // Z_BUF_ERROR only means that no progress was possible. It can occur when the last call
        // used up the input and filled the block exactly, and the loop then asks once more with an
        // empty block.
        if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) host::os::Panic(__FILE__, __LINE__, "!Z_OK");
        mBlockFill = kBlockPayload - mStream.avail_out;
        if (mBlockFill == kBlockPayload) CloseBlock();
        // Finishing goes on until zlib reports the stream's end. Otherwise the input must be used
        // up with output room left over, since a full block may mean that zlib still holds output.
        if (flush == Z_FINISH ? z == Z_STREAM_END : mStream.avail_in == 0 && mStream.avail_out != 0) return;
    }
}

// Cuts the input into pieces of at most kBlockBytes, so a large size never has to fit zlib's
// narrower avail_in. Must not be called with data after Finish, which ends the stream.
void ImageWriter::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        std::size_t piece = std::min<std::size_t>(size, kBlockBytes);
        mStream.next_in = const_cast<Bytef*>(bytes);
        mStream.avail_in = uInt(piece);
        Drain(Z_NO_FLUSH);
        bytes += piece;
        size -= piece;
    }
}

// The stream is finished on the first call only; later calls return the same image. The reference
// is to a member and ends with the writer.
const std::vector<uint8_t>& ImageWriter::Finish() {
    if (!mFinished) {
        mStream.next_in = nullptr;
        mStream.avail_in = 0;
        Drain(Z_FINISH);
        // A stream that ends exactly on a block boundary has been stored by Drain already and gets
        // no extra padding block.
        if (mBlockFill > 0) CloseBlock();
        mFinished = true;
    }
    return mImage;
}

// Makes one pass over the image at a time, checking and unpacking block by block, and starts over
// from the first block after a checksum error. Other errors end the read at once. On failure
// stream may hold part of the data, so callers must look at ok first.
ReadResult ReadImage(const ImageSource& source, std::vector<uint8_t>& stream, int maxRestarts,
                     std::size_t maxStreamBytes, ZScratch* scratch) {
    ReadResult result;
    // An image of exactly kDataOffset bytes passes this test and fails at the end, because its
    // stream never ends.
    if (source.size < kDataOffset || (source.size - kDataOffset) % kBlockBytes != 0) {
        result.error = "image of " + std::to_string(source.size) + " bytes is not a header and whole blocks";
        return result;
    }
    std::vector<uint8_t> piece(kPieceBytes);
    std::vector<uint8_t> out(kBlockBytes * 4);
    std::unique_ptr<ZScratch> own;
    if (!scratch) {
        own = std::make_unique<ZScratch>();
        scratch = own.get();
    }
    for (;;) {
        stream.clear();
        // The previous pass has ended its inflate stream by now, so no live block is lost.
        scratch->Reset();
        z_stream z{};
        z.zalloc = ZScratch::ZAlloc;
        z.zfree = ZScratch::ZFree;
        z.opaque = scratch;
        if (inflateInit(&z) != Z_OK) {
            result.error = "inflate cannot start";
            return result;
        }
        bool ended = false;
        bool restart = false;
        // Pieces must be a whole number of blocks, or a block would be split between two reads.
        for (uint32_t offset = kDataOffset; offset < source.size && !restart && result.error.empty();
             offset += kPieceBytes) {
            uint32_t size = std::min(kPieceBytes, source.size - offset);
            if (!source.read(source.context, offset, piece.data(), size)) {
                result.error = "read of the image failed at offset " + std::to_string(offset);
                break;
            }
            for (uint32_t b = 0; b < size && !restart && result.error.empty(); b += kBlockBytes) {
                const uint8_t* block = piece.data() + b;
                // Checked before inflating, so bytes that fail the checksum never reach zlib. One
                // bad block discards the whole pass, including output already unpacked.
                if (uint32_t(adler32(1, block, kBlockPayload)) != host::os::LoadBE32(block + kBlockPayload)) {
                    host::os::Report("chksum err - readOffset(%d)\n", int(offset + b));
                    restart = true;
                    break;
                }
                // Placed after the checksum, so a damaged padding block also causes a restart.
                if (ended) continue; // the padding after the stream's end
                z.next_in = const_cast<Bytef*>(block);
                // Only the payload is handed over; the checksum word behind it is not part of the
                // stream.
                z.avail_in = kBlockPayload;
                while (z.avail_in > 0 && !ended) {
                    z.next_out = out.data();
                    z.avail_out = uInt(out.size());
                    int r = inflate(&z, Z_NO_FLUSH);
                    std::size_t produced = out.size() - z.avail_out;
                    // Tested before the append, so stream never grows past the limit; reaching it
                    // exactly is allowed. The break leaves only this loop, and the outer ones stop
                    // because error is set.
                    if (stream.size() + produced > maxStreamBytes) {
                        result.error =
                            "image stream is larger than " + std::to_string(maxStreamBytes) + " bytes";
                        break;
                    }
                    stream.insert(stream.end(), out.data(), out.data() + produced);
                    if (r == Z_STREAM_END) {
                        ended = true;
                    } else if (r != Z_OK && r != Z_BUF_ERROR) {
                        host::os::Report("inflate: %d\n", r);
                        result.error = "image stream is damaged (inflate " + std::to_string(r) + ")";
                        break;
                    } else if (r == Z_BUF_ERROR && produced == 0) {
                        // No input could be used and nothing came out, so repeating the call would
                        // loop forever; the next block goes on.
                        break;
                    }
                }
            }
        }
        inflateEnd(&z);
        if (!result.error.empty()) return result;
        if (restart) {
            // With maxRestarts 3, the fourth failing pass raises restarts to 4 and gives up.
            if (++result.restarts > maxRestarts) {
                result.error = "image blocks still fail their checksum after " + std::to_string(maxRestarts) +
                               " restarts; giving up";
                return result;
            }
            continue;
        }
        // The blocks passed their checksums but zlib never saw the end of its data, as when whole
        // blocks are cut off the end.
        if (!ended) {
            result.error = "image ends before its stream does";
            return result;
        }
        result.ok = true;
        return result;
    }
}

} // namespace fastload
