// The fast loader's memory-image reader: header record, block checksums and the deflate stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disc/FastLoadImage.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

bool Read(void* context, uint32_t offset, uint8_t* buffer, uint32_t size) {
    auto* b = static_cast<Bytes*>(context);
    if (uint64_t(offset) + size > b->size) return false;
    std::memcpy(buffer, b->data + offset, size);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    fastload::Record record;
    fastload::DecodeRecord(data, size, record, error);
    Bytes bytes{data, size};
    fastload::ImageSource source{&bytes, uint32_t(size), Read};
    std::vector<uint8_t> stream;
    // zlib's area is kept from one input to the next, as a new one is a large allocation each time.
    static fastload::ZScratch scratch;
    fastload::ReadImage(source, stream, 2, 1u << 22, &scratch);
    return 0;
}
