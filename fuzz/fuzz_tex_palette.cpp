// The texture palette loader over arbitrary files read from the disc: a file it accepts must hold
// every texture's image and palette data, which are read through here in full (so a read past the
// file is caught) and decoded as the graphics stand-in decodes them.
#include "fuzz/FuzzDisc.h"
#include "host/gx/TexFormat.h"
#include "host/tex/TEX.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    if (!fuzzdisc::PutOnDisc("fuzz.tpl", data, size)) return 0;
    host::tex::TEXPalette* palette = host::tex::TEXGetPalette("fuzz.tpl");
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; const host::tex::TEXDescriptor* d = host::tex::TEXGet(palette, i); ++i) {
        const host::tex::TEXHeader& h = *d->textureHeader;
        // Copied as the save copies them: a read past the file is caught.
        std::vector<uint8_t> copy(h.data, h.data + h.dataBytes);
        if (d->clutHeader)
            copy.assign(d->clutHeader->data, d->clutHeader->data + d->clutHeader->numEntries * 2u);
        // Decoding keeps to textures the graphics processor can sample, so an input stays fast.
        if (h.width > 1024 || h.height > 1024) continue;
        texels.resize(std::size_t(h.width) * h.height);
        const auto format = static_cast<host::gx::TexFormat>(h.format);
        if (format == host::gx::TexFormat::C8) {
            host::gx::DecodeTextureC8(h.width, h.height, h.data, h.dataBytes, d->clutHeader->data,
                                      d->clutHeader->numEntries, texels.data());
        } else {
            host::gx::DecodeTexture(format, h.width, h.height, h.data, h.dataBytes, texels.data());
        }
    }
    host::tex::TEXReleasePalette(&palette);
    return 0;
}
