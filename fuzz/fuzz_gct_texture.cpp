// The texture file's checks over arbitrary bytes: a file that passes must hold every image a
// loader reads, mip-mapped or not, and every level of them must decode from inside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/gx/TexFormat.h"

namespace {

// Traps unless the first levels of one image, starting at offset, lie wholly inside the file, and
// decodes each in turn.
void DecodeImage(const uint8_t* data, std::size_t size, uint32_t offset, const GCT_HEADER& h, uint32_t format,
                 uint32_t levels) {
    std::vector<uint32_t> texels;
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t at = 0, bytes = 0;
        GCT_BITMAP::LevelSpan(h.width, h.height, format, level, at, bytes);
        // Each level halves both sides but never below 1, so an 8x2 image gives 4x1 at level 1 and
        // 2x1 at level 2.
        const uint32_t w = h.width >> level ? h.width >> level : 1,
                       hh = h.height >> level ? h.height >> level : 1;
        // The sum is taken in 64 bits, since a 32-bit one could wrap round to a small number and
        // pass. It must come before the decode, which reads from that address.
        if (uint64_t(offset) + at + bytes > size) __builtin_trap();
        texels.resize(std::size_t(w) * hh);
        host::gx::DecodeTexture(host::gx::TexFormat(format), uint16_t(w), uint16_t(hh), data + offset + at,
                                bytes, texels.data());
    }
}

void Check(const uint8_t* data, std::size_t size, const char* name) {
    GCT_HEADER header;
    std::string error;
    if (!GCT_BITMAP::Validate(data, size, name, header, error)) return;
    for (bool useMips : {false, true}) {
        GCT_LAYOUT layout;
        // Validate has already accepted the header, so a layout refused here means the two checks
        // disagree.
        if (!GCT_BITMAP::GetLayout(header, GCT_BITMAP::IsExactLevelsName(name), useMips, size, layout, error))
            __builtin_trap();
        const uint32_t levels = layout.mipMapped ? GCT_BITMAP::ChainLevels(header.width, header.height) : 1;
        DecodeImage(data, size, layout.colorOffset, header, header.colorFormat, levels);
        if (header.HasAlpha())
            DecodeImage(data, size, layout.alphaOffset, header, header.alphaFormat, levels);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The name is an input to both Validate and IsExactLevelsName, so the same bytes are tried
    // under two names.
    Check(data, size, "fuzz.gct");
    Check(data, size, "nm_fuzz.gct");
    return 0;
}
