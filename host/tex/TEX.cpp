// The texture palette loader: the whole file is read from the disc into one block, then every
// header is checked against the file's length and turned into the structures handed out, which
// point into that block.
#include "host/tex/TEX.h"

#include "host/dvd/DVD.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

// The header makes its marks no-ops in a build without the address sanitizer.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace host::tex {

namespace {

// The file's block: whole 32-byte units, as the disc reads them. Past the file's length the block
// is marked unaddressable for the address sanitizer, so a check that lets a read past the file
// through is caught even where the read stays inside the block.
struct FileBlockDelete {
    std::size_t bytes = 0;
    void operator()(uint8_t* p) const {
        ASAN_UNPOISON_MEMORY_REGION(p, bytes);
        ::operator delete[](p, std::align_val_t(kTplDataAlign));
    }
};

} // namespace

struct TEXPalette {
    std::unique_ptr<uint8_t[], FileBlockDelete> bytes; // the file, in a block of whole 32-byte units
    uint64_t size = 0;                                 // the file's length
    std::vector<TEXHeader> images;
    std::vector<CLUTHeader> palettes;
    std::vector<TEXDescriptor> descriptors;
};

namespace {

// The reason a file is refused, said once with the file's name.
[[gnu::format(printf, 2, 3)]] std::nullptr_t Refuse(const char* path, const char* format, ...) {
    char why[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    os::Report("TEX: \"%s\": %s\n", path, why);
    return nullptr;
}

// Whether `bytes` bytes at `offset` lie inside the file (in 64 bits: neither may wrap).
bool Inside(const TEXPalette& p, uint64_t offset, uint64_t bytes) {
    return offset <= p.size && bytes <= p.size - offset;
}

// Reads the whole file; null (after its message) when it cannot be.
std::unique_ptr<TEXPalette> ReadFile(const char* path) {
    dvd::FileInfo info;
    if (!dvd::Open(path, &info)) return Refuse(path, "is not on the disc");
    // Reads cover whole 32-byte units, counted in 32 bits.
    if (info.length > 0x7FFFFFE0u) {
        dvd::Close(&info);
        return Refuse(path, "is too large to read (%u bytes)", info.length);
    }
    auto palette = std::make_unique<TEXPalette>();
    palette->size = info.length;
    const uint32_t rounded = info.length == 0 ? kTplDataAlign : (info.length + 31) & ~31u;
    palette->bytes = {static_cast<uint8_t*>(::operator new[](rounded, std::align_val_t(kTplDataAlign))),
                      FileBlockDelete{rounded}};
    const int32_t read = dvd::ReadPrio(&info, palette->bytes.get(), int32_t(rounded), 0, 2);
    dvd::Close(&info);
    if (read < 0 || uint32_t(read) < info.length)
        return Refuse(path, "cannot be read (%d of %u bytes)", read, info.length);
    ASAN_POISON_MEMORY_REGION(palette->bytes.get() + info.length, rounded - info.length);
    return palette;
}

// Texture i's colour table, shared by the textures that name the same header; null after its
// message when it does not fit or is not one the loader reads.
const CLUTHeader* ReadPalette(const char* path, TEXPalette& p, uint32_t i, uint32_t offset,
                              std::unordered_map<uint32_t, std::size_t>& seen) {
    if (auto found = seen.find(offset); found != seen.end()) return &p.palettes[found->second];
    if (!Inside(p, offset, kTplPaletteHeaderBytes))
        return Refuse(path, "texture %u's palette header (at %u) runs past the end (%llu bytes)", i, offset,
                      static_cast<unsigned long long>(p.size));
    const uint8_t* h = p.bytes.get() + offset;
    CLUTHeader clut;
    clut.numEntries = os::LoadBE16(h);
    clut.format = os::LoadBE32(h + 4);
    const uint32_t dataOffset = os::LoadBE32(h + 8);
    if (clut.format != kTplPaletteRgb5A3)
        return Refuse(path, "texture %u's palette has an unknown format (%u)", i, clut.format);
    if (clut.numEntries == 0) return Refuse(path, "texture %u's palette is empty", i);
    if (!Inside(p, dataOffset, uint64_t(clut.numEntries) * 2))
        return Refuse(path, "texture %u's palette data (%u bytes at %u) runs past the end (%llu bytes)", i,
                      clut.numEntries * 2u, dataOffset, static_cast<unsigned long long>(p.size));
    clut.data = p.bytes.get() + dataOffset;
    seen.emplace(offset, p.palettes.size());
    p.palettes.push_back(clut);
    return &p.palettes.back();
}

// Texture i's image; null after its message when it does not fit or is not one the loader reads.
const TEXHeader* ReadImage(const char* path, TEXPalette& p, uint32_t i, uint32_t offset, TEXHeader& image) {
    if (offset == 0) return Refuse(path, "texture %u has no image header", i);
    if (!Inside(p, offset, kTplImageHeaderBytes))
        return Refuse(path, "texture %u's image header (at %u) runs past the end (%llu bytes)", i, offset,
                      static_cast<unsigned long long>(p.size));
    const uint8_t* h = p.bytes.get() + offset;
    image.height = os::LoadBE16(h);
    image.width = os::LoadBE16(h + 2);
    image.format = os::LoadBE32(h + 4);
    const uint32_t dataOffset = os::LoadBE32(h + 8);
    image.wrapS = os::LoadBE32(h + 12);
    image.wrapT = os::LoadBE32(h + 16);
    image.minFilter = os::LoadBE32(h + 20);
    image.magFilter = os::LoadBE32(h + 24);
    image.lodBias = std::bit_cast<float>(os::LoadBE32(h + 28));
    image.edgeLodEnable = h[32];
    image.minLod = h[33];
    image.maxLod = h[34];
    const auto format = static_cast<gx::TexFormat>(image.format);
    const gx::TexFormatInfo* info = gx::GetTexFormatInfo(format);
    if (!info || !(info->decodable || info->indexed))
        return Refuse(path, "texture %u has an unknown image format (%u)", i, image.format);
    if (image.width == 0 || image.height == 0)
        return Refuse(path, "texture %u is empty (%u x %u)", i, image.width, image.height);
    // Every level down to the maximum LOD lies in the data.
    image.dataBytes = gx::TexBufferSize(image.width, image.height, format, image.maxLod > 0,
                                        uint8_t(std::min(image.maxLod + 1, 255)));
    if (!Inside(p, dataOffset, image.dataBytes))
        return Refuse(path, "texture %u's image data (%u bytes at %u) runs past the end (%llu bytes)", i,
                      image.dataBytes, dataOffset, static_cast<unsigned long long>(p.size));
    image.data = p.bytes.get() + dataOffset;
    return &image;
}

} // namespace

TEXPalette* TEXGetPalette(const char* path) {
    if (!path) return Refuse("(null)", "no file named");
    std::unique_ptr<TEXPalette> p = ReadFile(path);
    if (!p) return nullptr;
    if (p->size < kTplHeaderBytes)
        return Refuse(path, "is too short for its header (%llu bytes)",
                      static_cast<unsigned long long>(p->size));
    const uint8_t* bytes = p->bytes.get();
    const uint32_t magic = os::LoadBE32(bytes);
    const uint32_t count = os::LoadBE32(bytes + 4);
    const uint32_t table = os::LoadBE32(bytes + 8);
    if (magic != kTplMagic) return Refuse(path, "is not a texture palette file (magic 0x%08X)", magic);
    if (count == 0) return Refuse(path, "holds no textures");
    if (!Inside(*p, table, uint64_t(count) * kTplTableEntryBytes))
        return Refuse(path, "its table of %u textures (at %u) runs past the end (%llu bytes)", count, table,
                      static_cast<unsigned long long>(p->size));
    // The table fits, so the count is at most an eighth of the file's length.
    p->images.resize(count);
    p->palettes.reserve(count); // pointers into it are handed out
    p->descriptors.resize(count);
    std::unordered_map<uint32_t, std::size_t> palettesSeen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + table + uint64_t(i) * kTplTableEntryBytes;
        TEXHeader& image = p->images[i];
        if (!ReadImage(path, *p, i, os::LoadBE32(entry), image)) return nullptr;
        const uint32_t paletteOffset = os::LoadBE32(entry + 4);
        const CLUTHeader* clut = nullptr;
        if (paletteOffset != 0) {
            clut = ReadPalette(path, *p, i, paletteOffset, palettesSeen);
            if (!clut) return nullptr;
        } else if (gx::GetTexFormatInfo(static_cast<gx::TexFormat>(image.format))->indexed) {
            return Refuse(path, "texture %u is colour-indexed but has no palette", i);
        }
        p->descriptors[i] = {&image, clut};
    }
    return p.release();
}

const TEXDescriptor* TEXGet(const TEXPalette* palette, uint32_t i) {
    if (!palette || i >= palette->descriptors.size()) return nullptr;
    return &palette->descriptors[i];
}

void TEXReleasePalette(TEXPalette** palette) {
    if (!palette) return;
    delete *palette;
    *palette = nullptr;
}

} // namespace host::tex
