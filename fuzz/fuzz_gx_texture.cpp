// Texture decoding with the format, size and mip level taken from the input: 1 byte format code,
// 2 bytes width, 2 bytes height (big-endian), 1 byte level, then the image bytes. The decoder must
// refuse whatever does not fit and never read past the image.
#include "host/gx/TexFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 6;
    if (size < kHeader) return 0;
    const auto format = static_cast<host::gx::TexFormat>(data[0]);
    // Sizes up to 1024, the largest texture the graphics processor samples, keep the output small.
    const auto width = static_cast<uint16_t>(((data[1] << 8) | data[2]) % 1025);
    const auto height = static_cast<uint16_t>(((data[3] << 8) | data[4]) % 1025);
    const uint32_t level = data[5];
    // The image in a buffer of its own, so that a read past it is caught.
    std::vector<uint8_t> image(data + kHeader, data + size);

    host::gx::TexBufferSize(width, height, format, true, static_cast<uint8_t>(level));
    const host::gx::TexMipLevel mip = host::gx::GetTexMipLevel(width, height, format, level);
    // Left uncleared: up to 4 MiB cleared for every input would cost more than the decoding, and
    // the decoders only write it.
    std::unique_ptr<uint32_t[]> rgba(new uint32_t[static_cast<size_t>(mip.width) * mip.height + 1]);
    host::gx::DecodeTextureMip(format, width, height, level, image.data(), image.size(), rgba.get());
    if (level == 0) host::gx::DecodeTexture(format, width, height, image.data(), image.size(), rgba.get());
    return 0;
}
