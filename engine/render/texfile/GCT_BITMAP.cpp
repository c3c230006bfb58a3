// Reading and checking ".gct" texture files: the header, the image sizes in the file's rule, and
// where a loader finds each image.
#include "engine/render/texfile/GCT_BITMAP.h"

#include <cstring>

#include "engine/core/KedoFile.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace {

// The sampled formats' tiles: texels across, texels down, bytes. The scene library reaches this
// reader through its surface-loader table, so it keeps its own copy of these few sizes rather
// than pull in the graphics stand-in; a test holds them to the stand-in's.
struct Tile {
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t bytes;
};
constexpr uint32_t kCmpr = 0xE;
constexpr Tile kTiles[] = {
    {0x0, 8, 8, 32}, // I4
    {0x1, 8, 4, 32}, // I8
    {0x2, 8, 4, 32}, // IA4
    {0x3, 4, 4, 32}, // IA8
    {0x4, 4, 4, 32}, // RGB565
    {0x5, 4, 4, 32}, // RGB5A3
    {0x6, 4, 4, 64}, // RGBA8
    {kCmpr, 8, 8, 32},
};

const Tile* FindTile(uint32_t format) {
    for (const Tile& t : kTiles)
        if (t.format == format) return &t;
    return nullptr;
}

bool Sampled(uint32_t format) {
    return FindTile(format) != nullptr;
}

// Whole tiles of a level.
uint32_t TileBytes(const Tile& t, uint32_t width, uint32_t height) {
    return ((width + t.width - 1) / t.width) * ((height + t.height - 1) / t.height) * t.bytes;
}

std::string Describe(const char* what, uint64_t need, std::size_t have) {
    return std::string("texture file too short: ") + what + " needs " + std::to_string(need) +
           " bytes, the file has " + std::to_string(have);
}

} // namespace

bool GCT_HEADER::HasAlpha() const {
    return alphaFormat != GCT_BITMAP::kNoAlpha;
}

bool GCT_BITMAP::GetDimension(const char* name, int& width, int& height) {
    width = 0;
    height = 0;
    // The header alone: the whole file is read once, when the surface loads it.
    uint8_t header[kHeaderBytes];
    if (!KedoFile::ReadHead(name, header, kHeaderBytes)) return false;
    width = int(host::os::LoadBE32(header));
    height = int(host::os::LoadBE32(header + 4));
    return true;
}

bool GCT_BITMAP::Load(const char* name, unsigned char* buffer, int pitch, int&, int& height, KedoPixelFormat&,
                      bool&) {
    KedoFile file(name, "rb");
    if (file.GetEntry() < 0) return false;
    // The caller's buffer holds pitch x height bytes. A body longer than that (a 32-bit texture
    // with its mip chain fills more than width x height x 4) is cut to fit rather than written past it.
    const int64_t room = pitch > 0 && height > 0 ? int64_t(pitch) * height : 0;
    const int64_t body = file.Size() > kHeaderBytes ? file.Size() - kHeaderBytes : 0;
    if (room == 0 && body > 0) {
        host::os::Report("Texture \"%s\": no image buffer to load it into\n", name);
        return false;
    }
    if (body > room)
        host::os::Report(
            "Texture \"%s\": %lld bytes of image do not fit the %lld-byte buffer; the rest is not read\n",
            name, static_cast<long long>(body), static_cast<long long>(room));
    if (body > 0) {
        file.SeekCur(kHeaderBytes);
        file.Read8(buffer, 1, int(body < room ? body : room));
    }
    return true;
}

bool GCT_BITMAP::ReadHeader(const uint8_t* bytes, std::size_t size, GCT_HEADER& header, std::string& error) {
    header = GCT_HEADER();
    if (!bytes || size < std::size_t(kHeaderBytes)) {
        error = Describe("the header", kHeaderBytes, size);
        return false;
    }
    header.width = host::os::LoadBE32(bytes);
    header.height = host::os::LoadBE32(bytes + 4);
    header.levelCount = host::os::LoadBE32(bytes + 8);
    header.colorFormat = host::os::LoadBE32(bytes + 12);
    header.alphaFormat = host::os::LoadBE32(bytes + 16);
    if (header.width < 1 || header.width > kMaxSize || header.height < 1 || header.height > kMaxSize) {
        error = "texture size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " is outside 1 to " + std::to_string(kMaxSize);
        return false;
    }
    if (!Sampled(header.colorFormat)) {
        error = "unknown colour texture format " + std::to_string(header.colorFormat);
        return false;
    }
    if (header.HasAlpha() && !Sampled(header.alphaFormat)) {
        error = "unknown alpha texture format " + std::to_string(header.alphaFormat);
        return false;
    }
    return true;
}

void GCT_BITMAP::WriteHeader(const GCT_HEADER& header, uint8_t* out) {
    std::memset(out, 0, kHeaderBytes);
    host::os::StoreBE32(out, header.width);
    host::os::StoreBE32(out + 4, header.height);
    host::os::StoreBE32(out + 8, header.levelCount);
    host::os::StoreBE32(out + 12, header.colorFormat);
    host::os::StoreBE32(out + 16, header.alphaFormat);
}

bool GCT_BITMAP::IsExactLevelsName(const char* name) {
    if (!name) return false;
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    return std::strncmp(base, "nm_", 3) == 0;
}

uint32_t GCT_BITMAP::LevelBytes(uint32_t width, uint32_t height, uint32_t format) {
    const Tile* tile = FindTile(format);
    if (!tile) return 0;
    if (format == kCmpr) {
        const uint64_t bytes = uint64_t(width) * height / 2;
        return bytes < 32 ? 32 : uint32_t(bytes);
    }
    // The console's levels never shrink below 1 texel a side.
    return TileBytes(*tile, width ? width : 1, height ? height : 1);
}

uint32_t GCT_BITMAP::ChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 0;
    while (width > 0 || height > 0) {
        ++levels;
        width >>= 1;
        height >>= 1;
    }
    return levels;
}

void GCT_BITMAP::LevelSpan(uint32_t width, uint32_t height, uint32_t format, uint32_t level, uint32_t& offset,
                           uint32_t& bytes) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < level; ++i) sum += LevelBytes(width >> i, height >> i, format);
    offset = uint32_t(sum);
    bytes = LevelBytes(width >> level, height >> level, format);
}

uint32_t GCT_BITMAP::ImageBytes(uint32_t width, uint32_t height, uint32_t format, bool mipMapped) {
    if (!mipMapped) return LevelBytes(width, height, format);
    uint32_t offset = 0, bytes = 0;
    LevelSpan(width, height, format, ChainLevels(width, height), offset, bytes);
    return offset;
}

bool GCT_BITMAP::GetLayout(const GCT_HEADER& header, bool exactLevels, bool useMips, std::size_t fileSize,
                           GCT_LAYOUT& layout, std::string& error) {
    layout = GCT_LAYOUT();
    layout.mipMapped = header.MipMapped() && useMips;
    layout.colorOffset = kHeaderBytes;
    layout.colorBytes = ImageBytes(header.width, header.height, header.colorFormat, layout.mipMapped);
    // Lower colour levels the file holds but this loader does not read. An "nm_" file holds them
    // only when its header says it is mip-mapped.
    uint32_t gap = 0;
    if (!layout.mipMapped && (!exactLevels || header.MipMapped()))
        gap = ImageBytes(header.width, header.height, header.colorFormat, true) - layout.colorBytes;
    const uint64_t colorEnd = uint64_t(layout.colorOffset) + layout.colorBytes;
    if (colorEnd > fileSize) {
        error = Describe("the colour image", colorEnd, fileSize);
        return false;
    }
    if (!header.HasAlpha()) return true;
    layout.alphaOffset = uint32_t(colorEnd + gap);
    layout.alphaBytes = ImageBytes(header.width, header.height, header.alphaFormat, layout.mipMapped);
    const uint64_t alphaEnd = uint64_t(layout.alphaOffset) + layout.alphaBytes;
    if (alphaEnd > fileSize) {
        error = Describe("the alpha image", alphaEnd, fileSize);
        return false;
    }
    return true;
}

bool GCT_BITMAP::Validate(const uint8_t* bytes, std::size_t size, const char* name, GCT_HEADER& header,
                          std::string& error) {
    if (!ReadHeader(bytes, size, header, error)) return false;
    // A CMPR level smaller than its whole 8 x 8 tiles cannot be decoded.
    if (header.colorFormat == kCmpr || header.alphaFormat == kCmpr) {
        const uint32_t levels =
            header.MipMapped() || !IsExactLevelsName(name) ? ChainLevels(header.width, header.height) : 1;
        for (uint32_t i = 0; i < levels; ++i) {
            const uint32_t w = header.width >> i, h = header.height >> i;
            const uint32_t tiles = TileBytes(*FindTile(kCmpr), w ? w : 1, h ? h : 1);
            const uint32_t bytes = LevelBytes(w, h, kCmpr);
            if (bytes < tiles) {
                error = "CMPR level " + std::to_string(i) + " (" + std::to_string(w) + " x " +
                        std::to_string(h) + ") is not a whole number of 8 x 8 tiles: the file gives it " +
                        std::to_string(bytes) + " bytes, its " + std::to_string((w + 7) / 8) + " x " +
                        std::to_string((h + 7) / 8) + " tiles take " + std::to_string(tiles);
                return false;
            }
        }
    }
    // Mip-mapped and not: between them they cover every byte any loader reads.
    GCT_LAYOUT layout;
    const bool exact = IsExactLevelsName(name);
    return GetLayout(header, exact, true, size, layout, error) &&
           GetLayout(header, exact, false, size, layout, error);
}
