// Texture encoders: one walk over the tiles of a level (row-major, as the graphics processor
// stores them) and a small encoder per format that fills one tile.
#include "tools/gctpack_encode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/os/Endian.h"

namespace gctpack {

using host::gx::TexFormat;

namespace {

// Texels of the tile at (left, top); positions past the image repeat its last row or column.
struct TileView {
    // Held by reference, so the image must outlive the view. EncodeTiles makes a view for the
    // length of one encoder call.
    const Image& image;
    uint32_t left;
    uint32_t top;
    const uint8_t* At(uint32_t x, uint32_t y) const {
        // An image 5 wide in a tile 8 wide repeats column 4 for columns 5 to 7, so that the
        // padding brings in no foreign colours. A width or height of 0 would wrap here;
        // EncodeTiles returns before that.
        return image.At(std::min(left + x, image.width - 1), std::min(top + y, image.height - 1));
    }
};

// The weights add up to 256 and the 128 rounds, so white stays 255 and any grey keeps its own
// value. BuildGct relies on the latter when it passes intensities through an encoder again.
uint8_t Intensity(const uint8_t* t) {
    return uint8_t((77 * t[0] + 150 * t[1] + 29 * t[2] + 128) >> 8);
}

// An 8-bit value rounded to `bits` bits.
int Quantise(int v, int bits) {
    // Adding 127 before the division rounds to the nearest step: 128 to 5 bits is (128 * 31 + 127)
    // / 255 = 16.
    return (v * ((1 << bits) - 1) + 127) / 255;
}

uint16_t To565(int r, int g, int b) {
    return uint16_t((Quantise(r, 5) << 11) | (Quantise(g, 6) << 5) | Quantise(b, 5));
}

void EncodeI8(const TileView& v, uint8_t* out) {
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) *out++ = Intensity(v.At(x, y));
}

// A 4 x 4 tile of byte pairs, alpha before intensity.
void EncodeIA8(const TileView& v, uint8_t* out) {
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            *out++ = v.At(x, y)[3];
            *out++ = Intensity(v.At(x, y));
        }
    }
}

void EncodeRGB565(const TileView& v, uint8_t* out) {
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x, out += 2) {
            const uint8_t* t = v.At(x, y);
            host::os::StoreBE16(out, To565(t[0], t[1], t[2]));
        }
    }
}

void EncodeRGB5A3(const TileView& v, uint8_t* out) {
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x, out += 2) host::os::StoreBE16(out, ToRgb5A3(v.At(x, y)));
}

// The 64 bytes are two halves: alpha and red pairs for all 16 texels, then green and blue pairs.
// Texel 5, at (1, 1), fills bytes 10 and 11 and bytes 42 and 43.
void EncodeRGBA8(const TileView& v, uint8_t* out) {
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t* t = v.At(i % 4, i / 4);
        out[2 * i] = t[3];
        out[2 * i + 1] = t[0];
        out[32 + 2 * i] = t[1];
        out[32 + 2 * i + 1] = t[2];
    }
}

// The four colours a CMPR block with these end colours decodes to, as the graphics stand-in
// decodes them: a one-tile image whose first block holds indices 0 to 3 in its top row.
void CmprPalette(uint16_t c0, uint16_t c1, uint8_t palette[4][4]) {
    // A CMPR tile is four blocks of 8 bytes. The last three stay zero and their texels are not
    // read.
    uint8_t tile[32] = {};
    host::os::StoreBE16(tile, c0);
    host::os::StoreBE16(tile + 2, c1);
    tile[4] = 0x1B; // indices 0, 1, 2, 3
    uint32_t texels[64];
    host::gx::DecodeTexture(TexFormat::CMPR, 8, 8, tile, sizeof tile, texels);
    // Copied in memory order, so that the bytes line up with the image's red, green, blue and
    // alpha when Distance compares them.
    for (int i = 0; i < 4; ++i) std::memcpy(palette[i], &texels[i], 4);
}

// Squared distance with green weighing most and blue least. Alpha is left out, because
// EncodeCmprBlock deals with transparency before it compares colours.
int Distance(const uint8_t* a, const uint8_t* b) {
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return 2 * dr * dr + 4 * dg * dg + db * db;
}

// One 4 x 4 block of the tile at (bx, by) texels into its tile.
void EncodeCmprBlock(const TileView& v, uint32_t bx, uint32_t by, uint8_t* out) {
    // Fits a line through the block's opaque colours, takes its two ends as the stored colours,
    // and gives each texel the nearest palette entry. The order of the two stored colours selects
    // the block's mode, so it must be settled before the palette is decoded and the indices are
    // chosen.
    const uint8_t* texels[16];
    bool transparent = false;
    int opaque = 0;
    float mean[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) {
        texels[i] = v.At(bx + i % 4, by + i / 4);
        // Alpha below 128 counts as transparent. Such texels are kept out of the mean and the
        // axis, since their colour is never seen.
        if (texels[i][3] < 128) {
            transparent = true;
            continue;
        }
        ++opaque;
        for (int c = 0; c < 3; ++c) mean[c] += texels[i][c];
    }
    // A block with no opaque texel keeps both ends at 0, which already is the order that offers a
    // transparent index.
    uint16_t c0 = 0, c1 = 0;
    if (opaque > 0) {
        for (float& m : mean) m /= float(opaque);
        // Principal axis of the opaque colours by power iteration on their covariance.
        float cov[3][3] = {};
        for (const uint8_t* t : texels) {
            if (t[3] < 128) continue;
            const float d[3] = {t[0] - mean[0], t[1] - mean[1], t[2] - mean[2]};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) cov[a][b] += d[a] * d[b];
        }
        float axis[3] = {1, 1, 1};
        // Multiplying by the covariance again and again turns the vector towards the direction in
        // which the colours spread most; eight rounds are taken as enough.
        for (int iteration = 0; iteration < 8; ++iteration) {
            float next[3];
            for (int a = 0; a < 3; ++a)
                next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
            const float length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
            // A block of one colour has no covariance. Stopping here avoids a division by zero,
            // and since all its projections are 0, both ends come out as the mean.
            if (length < 1e-6f) break;
            for (int a = 0; a < 3; ++a) axis[a] = next[a] / length;
        }
        // The end colours are the extreme projections onto the axis.
        float lo = 1e30f, hi = -1e30f;
        for (const uint8_t* t : texels) {
            if (t[3] < 128) continue;
            const float p =
                (t[0] - mean[0]) * axis[0] + (t[1] - mean[1]) * axis[1] + (t[2] - mean[2]) * axis[2];
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        auto end = [&](float p) {
            int c[3];
            // Rounding can carry an end slightly past the range of a byte, so it is clamped before
            // it is packed.
            for (int a = 0; a < 3; ++a) c[a] = std::clamp(int(std::lround(mean[a] + p * axis[a])), 0, 255);
            return To565(c[0], c[1], c[2]);
        };
        c0 = end(hi);
        c1 = end(lo);
    }
    // Four colours need c0 > c1; three colours and the transparent index need c0 <= c1.
    if (transparent || c0 == c1) {
        if (c0 > c1) std::swap(c0, c1);
    } else if (c0 < c1) {
        std::swap(c0, c1);
    }
    uint8_t palette[4][4];
    // Taken from the decoder and not computed here, so indices are chosen against the colours that
    // will be shown, after rounding to 565 and blending.
    CmprPalette(c0, c1, palette);
    // With c0 <= c1 index 3 is the transparent one and must not be offered as a colour.
    const int usable = c0 > c1 ? 4 : 3;
    host::os::StoreBE16(out, c0);
    host::os::StoreBE16(out + 2, c1);
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t row = 0;
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t* t = texels[y * 4 + x];
            // Transparent texels keep this value, the transparent index.
            int best = 3;
            if (t[3] >= 128 || !transparent) {
                int bestDistance = 1 << 30;
                for (int i = 0; i < usable; ++i) {
                    const int d = Distance(t, palette[i]);
                    // The strict comparison gives ties to the lowest index, so the output is
                    // repeatable.
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
            }
            // Two bits per texel with the leftmost in the top bits: indices 0, 1, 2, 3 make 0x1B.
            row = uint8_t(row | (best << (6 - 2 * x)));
        }
        out[4 + y] = row;
    }
}

void EncodeCMPR(const TileView& v, uint8_t* out) {
    // The blocks go left to right, then down: top left, top right, bottom left, bottom right, 8
    // bytes each.
    EncodeCmprBlock(v, 0, 0, out);
    EncodeCmprBlock(v, 4, 0, out + 8);
    EncodeCmprBlock(v, 0, 4, out + 16);
    EncodeCmprBlock(v, 4, 4, out + 24);
}

using TileEncoder = void (*)(const TileView& v, uint8_t* out);

// Returns null for a format with no encoder here. C8 is among those, as it needs a palette and
// goes through EncodeC8Level.
TileEncoder FindEncoder(TexFormat format) {
    switch (format) {
    case TexFormat::I8:
        return EncodeI8;
    case TexFormat::IA8:
        return EncodeIA8;
    case TexFormat::RGB565:
        return EncodeRGB565;
    case TexFormat::RGB5A3:
        return EncodeRGB5A3;
    case TexFormat::RGBA8:
        return EncodeRGBA8;
    case TexFormat::CMPR:
        return EncodeCMPR;
    default:
        return nullptr;
    }
}

} // namespace

// Names must match exactly, capitals included. An unknown name leaves format as it was, so the
// caller's default survives.
bool ParseFormat(const std::string& name, TexFormat& format) {
    static const struct {
        const char* name;
        TexFormat format;
    } kNames[] = {{"CMPR", TexFormat::CMPR},
                  {"RGBA8", TexFormat::RGBA8},
                  {"RGB565", TexFormat::RGB565},
                  {"I8", TexFormat::I8},
                  {"IA8", TexFormat::IA8}};
    for (const auto& n : kNames) {
        if (name == n.name) {
            format = n.format;
            return true;
        }
    }
    return false;
}

bool CanEncode(TexFormat format) {
    return FindEncoder(format) != nullptr;
}

namespace {

// The tiles of one level in row-major order, each filled by `encode`.
template <typename Encode>
std::vector<uint8_t> EncodeTiles(const Image& image, TexFormat format, const Encode& encode) {
    const host::gx::TexFormatInfo* info = host::gx::GetTexFormatInfo(format);
    if (!info || image.width == 0 || image.height == 0) return {};
    // The encoders write whole tiles with no bounds check, so this size must cover the partly
    // filled tiles at the right and bottom edges too. The sizes are passed as 16 bits, so neither
    // side may exceed 65535.
    std::vector<uint8_t> out(host::gx::TexLevelBytes(uint16_t(image.width), uint16_t(image.height), format));
    uint8_t* tile = out.data();
    for (uint32_t top = 0; top < image.height; top += info->blockHeight) {
        // The output pointer moves with each tile and is not reset per row, so tiles follow one
        // another without gaps: a 10 x 5 image in 4 x 4 tiles gives 3 * 2 = 6 of them.
        for (uint32_t left = 0; left < image.width; left += info->blockWidth, tile += info->blockBytes)
            encode(TileView{image, left, top}, tile);
    }
    return out;
}

// One colour of the pictures: its RGB5A3 value, that value's colour as R, G, B, A, and how many
// texels have it.
struct Swatch {
    uint16_t code;
    uint8_t rgba[4];
    uint32_t count;
};

// Colours that are only compared, such as palette entries, pass a count of 0. MedianCut divides by
// summed counts and needs real ones.
Swatch SwatchOf(uint16_t code, uint32_t count) {
    Swatch s{code, {}, count};
    const uint32_t color = host::gx::Rgb5A3Color(code);
    std::memcpy(s.rgba, &color, 4);
    return s;
}

// Unlike Distance, this includes alpha and weighs the four channels alike, since palette entries
// carry alpha.
int Distance4(const uint8_t* a, const uint8_t* b) {
    int sum = 0;
    for (int c = 0; c < 4; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// Median cut: the box whose colours spread furthest along one channel is split at the texel-weighted
// median of that channel, until there are `boxes` boxes or no box holds two colours; each box
// gives the weighted mean of its colours.
std::vector<uint16_t> MedianCut(std::vector<Swatch> swatches, std::size_t boxes) {
    // Boxes are half-open ranges of the one swatch array. Sorting a box moves colours inside its
    // range only, so the other boxes stay valid.
    struct Box {
        std::size_t begin, end; // in swatches
    };
    auto widest = [&](const Box& b, int& channel) {
        // Starting below 0 makes the first channel count even when the range is 0, so channel is
        // set on return.
        int best = -1;
        for (int c = 0; c < 4; ++c) {
            int lo = 255, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min<int>(lo, swatches[i].rgba[c]);
                hi = std::max<int>(hi, swatches[i].rgba[c]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = c;
            }
        }
        return best;
    };
    std::vector<Box> list{{0, swatches.size()}};
    while (list.size() < boxes) {
        std::size_t pick = list.size();
        int pickChannel = 0, pickRange = 0;
        for (std::size_t b = 0; b < list.size(); ++b) {
            int channel = 0;
            // A box of one colour reports 0 and is never picked, as it cannot be split.
            const int range = list[b].end - list[b].begin > 1 ? widest(list[b], channel) : 0;
            if (range > pickRange) {
                pick = b;
                pickRange = range;
                pickChannel = channel;
            }
        }
        if (pick == list.size()) break;
        // A copy, because the entry is overwritten and push_back may move the list while the old
        // end is still needed.
        const Box box = list[pick];
        std::sort(swatches.begin() + std::ptrdiff_t(box.begin), swatches.begin() + std::ptrdiff_t(box.end),
                  [&](const Swatch& a, const Swatch& b) {
                      // Ties are ordered by code, which makes the order total. std::sort is not
                      // stable, and without this the palette could differ between libraries.
                      return a.rgba[pickChannel] != b.rgba[pickChannel]
                                 ? a.rgba[pickChannel] < b.rgba[pickChannel]
                                 : a.code < b.code;
                  });
        uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += swatches[i].count;
        std::size_t split = box.begin + 1;
        // Moves the split until the left part holds half the texels, but leaves at least one
        // colour on either side. Counts 5, 1, 1, 1 split after the first colour; 1, 1, 1, 5 split
        // after the third.
        for (uint64_t below = swatches[box.begin].count; split < box.end - 1 && below * 2 < total; ++split)
            below += swatches[split].count;
        list[pick] = {box.begin, split};
        list.push_back({split, box.end});
    }
    std::vector<uint16_t> palette;
    for (const Box& b : list) {
        uint64_t sum[4] = {}, weight = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            for (int c = 0; c < 4; ++c) sum[c] += uint64_t(swatches[i].rgba[c]) * swatches[i].count;
            weight += swatches[i].count;
        }
        uint8_t mean[4];
        // Adding half the weight rounds to nearest. The weight cannot be 0, as each box holds a
        // swatch and MakeC8Palette passes only colours that occur.
        for (int c = 0; c < 4; ++c) mean[c] = uint8_t((sum[c] + weight / 2) / weight);
        palette.push_back(ToRgb5A3(mean));
    }
    // Means of different boxes can round to the same code. Sorting brings equal codes together for
    // unique, so the palette may end up shorter than asked.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    return palette;
}

} // namespace

std::vector<uint8_t> EncodeLevel(const Image& image, TexFormat format) {
    const TileEncoder encode = FindEncoder(format);
    if (!encode) return {};
    return EncodeTiles(image, format, encode);
}

// Alpha is cut to 3 bits first. At full value, which 237 to 255 reach, the top bit is set and the
// colours get 5 bits each; below that the alpha is stored and the colours have 4 bits each.
uint16_t ToRgb5A3(const uint8_t* t) {
    const int a = Quantise(t[3], 3);
    if (a == 7)
        return uint16_t(0x8000 | Quantise(t[0], 5) << 10 | Quantise(t[1], 5) << 5 | Quantise(t[2], 5));
    return uint16_t(a << 12 | Quantise(t[0], 4) << 8 | Quantise(t[1], 4) << 4 | Quantise(t[2], 4));
}

// Counts the colours of all the images together, so one palette can serve several levels or
// pictures. When the distinct codes fit, they are returned as they are in ascending order; median
// cut, which loses colours, is used only beyond that.
std::vector<uint16_t> MakeC8Palette(const std::vector<const Image*>& images) {
    std::vector<uint32_t> counts(65536, 0);
    for (const Image* image : images)
        for (std::size_t i = 0; i < image->rgba.size(); i += 4) ++counts[ToRgb5A3(&image->rgba[i])];
    std::vector<Swatch> swatches;
    for (uint32_t code = 0; code < counts.size(); ++code)
        if (counts[code]) swatches.push_back(SwatchOf(uint16_t(code), counts[code]));
    if (swatches.size() <= host::gx::kC8PaletteEntries) {
        std::vector<uint16_t> palette;
        for (const Swatch& s : swatches) palette.push_back(s.code);
        return palette;
    }
    return MedianCut(std::move(swatches), host::gx::kC8PaletteEntries);
}

// An index is one byte, so an empty or oversized palette gives an empty result.
std::vector<uint8_t> EncodeC8Level(const Image& image, const std::vector<uint16_t>& palette) {
    if (palette.empty() || palette.size() > host::gx::kC8PaletteEntries) return {};
    std::vector<Swatch> entries;
    for (uint16_t code : palette) entries.push_back(SwatchOf(code, 0));
    // The nearest entry of each colour, found once: a picture repeats its colours.
    std::vector<int16_t> nearest(65536, -1);
    auto indexOf = [&](const uint8_t* texel) {
        const uint16_t code = ToRgb5A3(texel);
        // -1 marks a code not looked up yet. Texels with the same RGB5A3 code share one entry,
        // even if their 8-bit colours differ.
        if (nearest[code] < 0) {
            const Swatch s = SwatchOf(code, 0);
            int best = 1 << 30;
            // Ends early at distance 0, an exact match. The palette is not empty and any distance
            // is below the starting value, so an entry is found.
            for (std::size_t i = 0; i < entries.size() && best > 0; ++i) {
                const int d = Distance4(s.rgba, entries[i].rgba);
                if (d < best) {
                    best = d;
                    nearest[code] = int16_t(i);
                }
            }
        }
        return uint8_t(nearest[code]);
    };
    return EncodeTiles(image, TexFormat::C8, [&](const TileView& v, uint8_t* out) {
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x) *out++ = indexOf(v.At(x, y));
    });
}

std::vector<uint8_t> EncodeChain(const Image& top, TexFormat format, uint32_t levels) {
    std::vector<uint8_t> out;
    Image level = top;
    for (uint32_t i = 0; i < levels; ++i) {
        // Each level is halved from the one before it and not from the top picture, so the loop
        // must run in order.
        if (i > 0) level = HalveBox(level);
        std::vector<uint8_t> bytes = EncodeLevel(level, format);
        // The file's level size: the same as the tiles for every size the reader accepts.
        bytes.resize(GCT_BITMAP::LevelBytes(top.width >> i, top.height >> i, uint32_t(format)));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The file is the header, the colour chain and then, if wanted, the alpha chain. The formats and
// the alpha picture's size are tested before file is touched; a failure of the final validation
// leaves it filled, so callers must go by the result.
bool BuildGct(const Image& color, const Image* alpha, const GctOptions& options, std::vector<uint8_t>& file,
              std::string& error) {
    if (!CanEncode(options.format) || (options.hasAlpha && !CanEncode(options.alphaFormat))) {
        error = "cannot encode that texture format";
        return false;
    }
    if (options.hasAlpha && (!alpha || alpha->width != color.width || alpha->height != color.height)) {
        error = "the alpha picture must be as large as the colour picture";
        return false;
    }
    GCT_HEADER header;
    header.width = color.width;
    header.height = color.height;
    // At least 1, even if the options say 0.
    header.levelCount = std::max<uint32_t>(options.mips, 1);
    header.colorFormat = uint32_t(options.format);
    header.alphaFormat = options.hasAlpha ? uint32_t(options.alphaFormat) : GCT_BITMAP::kNoAlpha;
    file.assign(GCT_BITMAP::kHeaderBytes, 0);
    GCT_BITMAP::WriteHeader(header, file.data());
    // The file holds the whole chain unless it is an exact-levels file that is not mip-mapped.
    const uint32_t levels =
        header.MipMapped() || !options.exactLevels ? GCT_BITMAP::ChainLevels(color.width, color.height) : 1;
    const std::vector<uint8_t> colorBytes = EncodeChain(color, options.format, levels);
    file.insert(file.end(), colorBytes.begin(), colorBytes.end());
    if (options.hasAlpha) {
        // The alpha picture's intensity is the alpha image's content.
        Image a = *alpha;
        for (uint32_t i = 0; i < a.width * a.height; ++i) {
            uint8_t* t = &a.rgba[std::size_t(i) * 4];
            const uint8_t level = Intensity(t);
            // All four channels get the value because encoders read different ones: I8 takes the
            // intensity of the colours, IA8 also the alpha byte.
            t[0] = t[1] = t[2] = t[3] = level;
        }
        const std::vector<uint8_t> alphaBytes = EncodeChain(a, options.alphaFormat, levels);
        file.insert(file.end(), alphaBytes.begin(), alphaBytes.end());
    }
    GCT_HEADER check;
    // Puts the finished bytes through the reader's own test. The name tells it which rule for the
    // number of levels applies, so it must agree with the choice made above; the header it returns
    // is not used.
    return GCT_BITMAP::Validate(file.data(), file.size(), options.exactLevels ? "nm_" : "", check, error);
}

} // namespace gctpack
