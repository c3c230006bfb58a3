// tplpack: writes a texture palette file (".tpl") from PNG pictures, one texture per picture.
//
//   tplpack OUT.tpl rgb5a3|c8 IN.png...
//
//   rgb5a3  every texture in RGB5A3 (opaque texels 5-5-5, translucent ones 3-4-4-4)
//   c8      every texture in C8: the pictures' colours quantised to one shared palette of at most
//           256 RGB5A3 colours, which every texture names (written as a full 256-entry table)
//
// Textures are in the order of the pictures, each 1 to 1024 texels wide and high. The file is
// written whole or not at all. Exit status 0 on success, 1 with a message on stderr for a picture
// that cannot be read or whose size the format cannot hold, or a file that cannot be written, and
// 2 with the usage line for a command line it cannot take.
#include <cstdio>
#include <string>
#include <vector>

#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/HostFile.h"
#include "host/tex/TEX.h"
#include "tools/gctpack_encode.h"

namespace {

using host::gx::TexFormat;

int Usage() {
    std::fprintf(stderr, "usage: tplpack OUT.tpl rgb5a3|c8 IN.png...\n");
    return 2;
}

// The graphics processor's largest texture.
constexpr uint32_t kMaxSide = 1024;

uint32_t Align(uint32_t offset) {
    return (offset + host::tex::kTplDataAlign - 1) & ~(host::tex::kTplDataAlign - 1);
}

// The whole file: header, table, image headers, the palette header (C8), then the images and the
// palette, each at a multiple of 32 bytes.
std::vector<uint8_t> BuildTpl(const std::vector<gctpack::Image>& images, TexFormat format) {
    namespace tex = host::tex;
    const bool indexed = format == TexFormat::C8;
    std::vector<const gctpack::Image*> all;
    for (const gctpack::Image& image : images) all.push_back(&image);
    const std::vector<uint16_t> palette = indexed ? gctpack::MakeC8Palette(all) : std::vector<uint16_t>();

    const uint32_t count = uint32_t(images.size());
    const uint32_t table = tex::kTplHeaderBytes;
    const uint32_t imageHeaders = table + count * tex::kTplTableEntryBytes;
    const uint32_t paletteHeader = imageHeaders + count * tex::kTplImageHeaderBytes;
    uint32_t end = Align(paletteHeader + (indexed ? tex::kTplPaletteHeaderBytes : 0));
    std::vector<uint8_t> file(end, 0);
    host::os::StoreBE32(&file[0], tex::kTplMagic);
    host::os::StoreBE32(&file[4], count);
    host::os::StoreBE32(&file[8], table);
    for (uint32_t i = 0; i < count; ++i) {
        const gctpack::Image& image = images[i];
        const std::vector<uint8_t> data =
            indexed ? gctpack::EncodeC8Level(image, palette) : gctpack::EncodeLevel(image, format);
        const uint32_t header = imageHeaders + i * tex::kTplImageHeaderBytes;
        host::os::StoreBE32(&file[table + i * tex::kTplTableEntryBytes], header);
        host::os::StoreBE32(&file[table + i * tex::kTplTableEntryBytes + 4], indexed ? paletteHeader : 0);
        host::os::StoreBE16(&file[header], uint16_t(image.height));
        host::os::StoreBE16(&file[header + 2], uint16_t(image.width));
        host::os::StoreBE32(&file[header + 4], uint32_t(format));
        host::os::StoreBE32(&file[header + 8], end);
        // Clamped at the edges (wrap 0), filtered linearly (1) both ways, one level.
        host::os::StoreBE32(&file[header + 20], 1);
        host::os::StoreBE32(&file[header + 24], 1);
        file.insert(file.end(), data.begin(), data.end());
        end = Align(uint32_t(file.size()));
        file.resize(end, 0);
    }
    if (indexed) {
        host::os::StoreBE16(&file[paletteHeader], uint16_t(host::gx::kC8PaletteEntries));
        host::os::StoreBE32(&file[paletteHeader + 4], tex::kTplPaletteRgb5A3);
        host::os::StoreBE32(&file[paletteHeader + 8], end);
        file.resize(end + host::gx::kC8PaletteEntries * 2, 0);
        for (std::size_t e = 0; e < palette.size(); ++e) host::os::StoreBE16(&file[end + 2 * e], palette[e]);
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& arg : arguments) {
        if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "tplpack: unknown option '%s'\n", arg.c_str());
            return Usage();
        }
    }
    if (arguments.size() < 2) return Usage();
    TexFormat format;
    if (arguments[1] == "rgb5a3") {
        format = TexFormat::RGB5A3;
    } else if (arguments[1] == "c8") {
        format = TexFormat::C8;
    } else {
        std::fprintf(stderr, "tplpack: unknown format '%s'\n", arguments[1].c_str());
        return Usage();
    }
    if (arguments.size() < 3) {
        std::fprintf(stderr, "tplpack: no picture given\n");
        return Usage();
    }
    const std::string& out = arguments[0];

    std::vector<gctpack::Image> images(arguments.size() - 2);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string& in = arguments[i + 2];
        std::string error;
        if (!gctpack::ReadPng(in, images[i], error)) {
            std::fprintf(stderr, "tplpack: %s\n", error.c_str());
            return 1;
        }
        if (images[i].width > kMaxSide || images[i].height > kMaxSide) {
            std::fprintf(stderr, "tplpack: \"%s\" is %u x %u: a texture is 1 to %u texels wide and high\n",
                         in.c_str(), images[i].width, images[i].height, kMaxSide);
            return 1;
        }
    }
    const std::vector<uint8_t> file = BuildTpl(images, format);
    std::string error;
    if (!host::os::WriteHostFile(out, file.data(), file.size(), error)) {
        std::fprintf(stderr, "tplpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
