// terrainpack: writes a terrain file (".gxw") from a height map, texture layers and a small text
// description.
//
//   terrainpack DESCRIPTION.txt OUT.gxw
//
// The description has one setting per line ('#' starts a comment); PNG names are relative to the
// description's folder:
//   heightmap H.png         8- or 16-bit grey, N x N samples (N from 16 to 1024); a sample v (8-bit
//                           samples widened to v * 257) is the height v - 32768
//   worldsize W             world size in grid units, a power of two from 4 to 1048576 (default
//                           N - 1 rounded up to a power of two)
//   meterspergrid F         metres per grid step, above 0 (default 1)
//   granularity F           metres per height unit, above 0 (default 0.01)
//   extents X0 Z0 X1 Z1     min x, min z, max x, max z in grid coordinates (default the grid)
//   colormap C.png          the ground colour (default white); any size, sampled to M x M, where M
//                           is N rounded up to a power of two
//   sun X Y Z               direction towards the sun for the light map (default 0.5 1 0.3)
//   foliage [F.png]         write a foliage layer: empty, or from a grey picture of 512 x 512
//                           cells of 16 m (picture column = world x, row = world z, as for the
//                           no-go layer) whose grey v gives the cell the layer bits v / 16
//   nogo N.png              the no-go layer from a grey picture of 1024 x 1024 cells: picture column
//                           c and row r are the layer's row c (along world x) and column r (along
//                           world z); a pixel of grey 128 or more marks its cell no-go (value 1)
//   lod                     give every leaf an index list of its patch's triangles
//   tile I TEX DETAIL SCALE [WEIGHT.png]
//                           tile I (0 to 15): texture and detail texture names (at most 31
//                           characters; "-" for none), textures per metre, and the grey picture of
//                           its blend weight (any size, sampled to M x M; without one the tile
//                           covers everything)
// The quad tree covers the grid with 16 x 16-sample patches sharing their edges (patch i starts at
// sample 15 i), split in four down to single patches; a patch's layers are the tiles with a weight
// above 0 in it, in tile order. Normal indices are written as 0, the go layer and (without a nogo
// line) the no-go layer empty.
// Exit status 0 on success, 1 with a message on stderr otherwise.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/HostFile.h"
#include "tools/DescriptionLineReader.h"
#include "tools/gctpack_encode.h"

namespace {

using host::gx::TexFormat;

constexpr int kPatch = 16;
constexpr int kHeaderBytes = 1152;

struct Tile {
    bool used = false;
    std::string texture, detail;
    float scale = 1.0f;
    bool hasWeight = false;
    gctpack::Image weight; // M x M
};

struct Description {
    std::vector<uint16_t> samples;
    uint32_t n = 0;
    int32_t worldSize = -1;
    float metersPerGrid = 1.0f;
    float granularity = 0.01f;
    bool hasExtents = false;
    int32_t extents[4] = {};
    bool hasColor = false;
    gctpack::Image color;
    float sun[3] = {0.5f, 1.0f, 0.3f};
    bool foliage = false;
    // 512 rows of 256 bytes, two 4-bit cells a byte, the even cell in the low bits; empty for an
    // empty layer.
    std::vector<uint8_t> foliageMap;
    bool lod = false;
    Tile tiles[16];
    // 1024 rows of 256 bytes, four 2-bit cells a byte, the first in the high bits.
    std::vector<uint8_t> noGo;
};

constexpr uint32_t kZoneSide = 1024;
constexpr std::size_t kNoGoBytes = 0x40000;
constexpr uint32_t kFoliageSide = 512;
constexpr std::size_t kFoliageBytes = 0x20000;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    host::os::StoreBE32(b, v);
    out.insert(out.end(), b, b + 4);
}

void Section(std::vector<uint8_t>& out) {
    out.insert(out.end(), 4, 0);
}

// Nearest-texel resampling to side x side.
gctpack::Image Resample(const gctpack::Image& in, uint32_t side) {
    gctpack::Image out;
    out.width = out.height = side;
    out.rgba.resize(std::size_t(side) * side * 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            std::memcpy(out.At(x, y), in.At(x * in.width / side, y * in.height / side), 4);
    return out;
}

// A terrain map: CMPR levels as the console sizes them, at most 10.
std::vector<uint8_t> EncodeMap(const gctpack::Image& top, bool mipmapped) {
    std::vector<uint8_t> out;
    gctpack::Image level = top;
    for (int i = 0; i < (mipmapped ? 10 : 1); ++i) {
        if (i > 0) level = gctpack::HalveBox(level);
        const std::vector<uint8_t> bytes = gctpack::EncodeLevel(level, TexFormat::CMPR);
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (level.width == 1 && level.height == 1) break;
    }
    return out;
}

bool ReadDescription(const std::string& path, Description& d) {
    std::string text;
    if (!textdesc::ReadText("terrainpack", path, text)) return false;
    std::istringstream in(text);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    auto local = [&](const std::string& name) { return (folder / name).string(); };
    textdesc::LineReader r("terrainpack", path.c_str(), in);
    std::string error;
    std::vector<std::pair<int, std::string>> weights;
    while (r.Next()) {
        const std::string key = r.Word(0);
        if (key == "heightmap") {
            uint32_t w = 0, h = 0;
            if (!gctpack::ReadGreyPng(local(r.Word(1)), w, h, d.samples, error))
                r.Fail(error);
            else if (w != h || w < 16 || w > 1024)
                r.Fail("the height map must be square, 16 to 1024 samples a side");
            d.n = w;
        } else if (key == "worldsize") {
            // The game masks grid coordinates with it.
            const uint32_t size = r.Uint(1);
            if (!r.Failed() && (size < 4 || size > (1u << 20) || !std::has_single_bit(size)))
                r.Fail("the world size must be a power of two from 4 to 1048576");
            d.worldSize = int32_t(size);
        } else if (key == "meterspergrid") {
            d.metersPerGrid = r.Float(1);
            if (!r.Failed() && !(d.metersPerGrid > 0.0f)) r.Fail("metres per grid must be above 0");
        } else if (key == "granularity") {
            d.granularity = r.Float(1);
            if (!r.Failed() && !(d.granularity > 0.0f)) r.Fail("the granularity must be above 0");
        } else if (key == "extents") {
            for (int i = 0; i < 4; ++i) d.extents[i] = int32_t(std::lround(r.Float(1 + size_t(i))));
            d.hasExtents = true;
        } else if (key == "colormap") {
            if (!gctpack::ReadPng(local(r.Word(1)), d.color, error)) r.Fail(error);
            d.hasColor = true;
        } else if (key == "sun") {
            for (int i = 0; i < 3; ++i) d.sun[i] = r.Float(1 + size_t(i));
        } else if (key == "foliage") {
            d.foliage = true;
            if (r.Count() > 1) {
                uint32_t w = 0, h = 0;
                std::vector<uint16_t> cells;
                if (!gctpack::ReadGreyPng(local(r.Word(1)), w, h, cells, error)) {
                    r.Fail(error);
                } else if (w != kFoliageSide || h != kFoliageSide) {
                    r.Fail("the foliage picture must be 512 x 512 pixels");
                } else {
                    d.foliageMap.assign(kFoliageBytes, 0);
                    for (uint32_t row = 0; row < h; ++row)
                        for (uint32_t col = 0; col < w; ++col) {
                            const uint8_t bits = uint8_t((cells[std::size_t(row) * w + col] >> 8) >> 4);
                            d.foliageMap[col * 256 + row / 2] |= uint8_t(row % 2 ? bits << 4 : bits);
                        }
                }
            }
        } else if (key == "lod") {
            d.lod = true;
        } else if (key == "nogo") {
            uint32_t w = 0, h = 0;
            std::vector<uint16_t> cells;
            if (!gctpack::ReadGreyPng(local(r.Word(1)), w, h, cells, error)) {
                r.Fail(error);
            } else if (w != kZoneSide || h != kZoneSide) {
                r.Fail("the no-go picture must be 1024 x 1024 pixels");
            } else {
                d.noGo.assign(kNoGoBytes, 0);
                for (uint32_t row = 0; row < h; ++row)
                    for (uint32_t col = 0; col < w; ++col)
                        if (cells[std::size_t(row) * w + col] >= 128 * 257)
                            d.noGo[col * 256 + row / 4] |= uint8_t(1u << (6 - 2 * (row % 4)));
            }
        } else if (key == "tile") {
            const uint32_t i = r.Uint(1);
            if (i >= 16) {
                r.Fail("tile index must be 0 to 15");
                continue;
            }
            Tile& t = d.tiles[i];
            t.used = true;
            t.texture = r.Word(2);
            t.detail = r.Word(3);
            t.scale = r.Float(4);
            if (t.texture == "-") t.texture.clear();
            if (t.detail == "-") t.detail.clear();
            if (t.texture.size() > 31 || t.detail.size() > 31)
                r.Fail("texture names have at most 31 characters");
            if (r.Count() > 5 && r.Word(5) != "-") weights.emplace_back(int(i), local(r.Word(5)));
        } else {
            r.Fail("unknown setting \"" + key + "\"");
        }
    }
    if (!r.Failed() && d.n == 0) r.Fail("no heightmap given");
    if (r.Failed()) return false;
    const uint32_t m = uint32_t(std::max(2u, std::bit_ceil(d.n)));
    for (const auto& [i, file] : weights) {
        gctpack::Image picture;
        if (!gctpack::ReadPng(file, picture, error)) {
            std::fprintf(stderr, "terrainpack: %s\n", error.c_str());
            return false;
        }
        d.tiles[i].weight = Resample(picture, m);
        d.tiles[i].hasWeight = true;
    }
    if (d.hasColor) d.color = Resample(d.color, m);
    return true;
}

int16_t Height(const Description& d, uint32_t x, uint32_t z) {
    return int16_t(int32_t(d.samples[std::size_t(z) * d.n + x]) - 32768);
}

// A patch's layers: the tiles with a texture whose weight is above 0 somewhere in it.
std::vector<uint8_t> PatchLayers(const Description& d, uint32_t m, uint32_t x0, uint32_t z0) {
    std::vector<uint8_t> layers;
    for (int i = 0; i < 16; ++i) {
        const Tile& t = d.tiles[i];
        if (!t.used || t.texture.empty()) continue;
        bool present = !t.hasWeight;
        for (uint32_t z = z0; !present && z < z0 + kPatch; ++z)
            for (uint32_t x = x0; !present && x < x0 + kPatch; ++x)
                present = t.weight.At(std::min(x * m / d.n, m - 1), std::min(z * m / d.n, m - 1))[0] > 0;
        if (present) layers.push_back(uint8_t(i));
    }
    return layers;
}

// Node records over patches [px0, px1) x [pz0, pz1), split in four down to single patches.
void WriteNode(std::vector<uint8_t>& out, const Description& d, uint32_t m, uint32_t px0, uint32_t px1,
               uint32_t pz0, uint32_t pz1) {
    const uint32_t step = kPatch - 1;
    const uint32_t x0 = px0 * step, x1 = px1 * step, z0 = pz0 * step, z1 = pz1 * step;
    Put32(out, x0);
    Put32(out, x1);
    Put32(out, z0);
    Put32(out, z1);
    Put32(out, (x0 + x1) / 2);
    Put32(out, (z0 + z1) / 2);
    if (px1 - px0 == 1 && pz1 - pz0 == 1) {
        Put32(out, 0);
        const std::vector<uint8_t> layers = PatchLayers(d, m, x0, z0);
        Put32(out, uint32_t(layers.size()));
        uint8_t bytes[16] = {};
        std::copy(layers.begin(), layers.end(), bytes);
        out.insert(out.end(), bytes, bytes + 16);
        if (d.lod) {
            Put32(out, 15 * 15 * 6);
            for (uint32_t r = 0; r < 15; ++r) {
                for (uint32_t c = 0; c < 15; ++c) {
                    const uint8_t a = uint8_t(r * 16 + c), b = uint8_t(a + 1), e = uint8_t(a + 16),
                                  f = uint8_t(a + 17);
                    const uint8_t tri[6] = {a, e, b, b, e, f};
                    out.insert(out.end(), tri, tri + 6);
                }
            }
        }
        Section(out);
        return;
    }
    const uint32_t mx = px0 + (px1 - px0 + 1) / 2, mz = pz0 + (pz1 - pz0 + 1) / 2;
    // Bits 0x1, 0x2, 0x4, 0x8: low x low z, low x high z, high x low z, high x high z (the
    // renderer's quadrant bits).
    const uint32_t quads[4][4] = {
        {px0, mx, pz0, mz}, {px0, mx, mz, pz1}, {mx, px1, pz0, mz}, {mx, px1, mz, pz1}};
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (quads[i][0] < quads[i][1] && quads[i][2] < quads[i][3]) mask |= 1u << i;
    Put32(out, mask);
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) WriteNode(out, d, m, quads[i][0], quads[i][1], quads[i][2], quads[i][3]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: terrainpack DESCRIPTION.txt OUT.gxw\n");
        return 2;
    }
    Description d;
    if (!ReadDescription(argv[1], d)) return 1;
    const uint32_t n = d.n, m = uint32_t(std::max(2u, std::bit_ceil(n)));

    std::vector<uint8_t> out(kHeaderBytes, 0);
    host::os::StoreBE32(&out[4], 3);
    host::os::StoreBE32(&out[8], d.worldSize >= 0 ? uint32_t(d.worldSize) : std::bit_ceil(n - 1));
    host::os::StoreBE32(&out[12], n);
    host::os::StoreBE32(&out[16], d.foliage ? 1 : 0);
    host::os::StoreBEFloat(&out[20], d.metersPerGrid);
    host::os::StoreBEFloat(&out[24], d.granularity);
    const int32_t half = int32_t(n / 2);
    const int32_t ext[4] = {d.hasExtents ? d.extents[0] : -half, d.hasExtents ? d.extents[1] : -half,
                            d.hasExtents ? d.extents[2] : int32_t(n) - 1 - half,
                            d.hasExtents ? d.extents[3] : int32_t(n) - 1 - half};
    // Stored as min x, max x, min z, max z.
    host::os::StoreBE32(&out[28], uint32_t(ext[0]));
    host::os::StoreBE32(&out[32], uint32_t(ext[2]));
    host::os::StoreBE32(&out[36], uint32_t(ext[1]));
    host::os::StoreBE32(&out[40], uint32_t(ext[3]));
    for (int i = 0; i < 16; ++i) {
        const Tile& t = d.tiles[i];
        host::os::StoreBEFloat(&out[64 + 4 * i], t.used ? t.scale : 0.0f);
        std::memcpy(&out[128 + 32 * i], t.texture.c_str(), t.texture.size());
        std::memcpy(&out[640 + 32 * i], t.detail.c_str(), t.detail.size());
    }

    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t x = 0; x < n; ++x) {
            uint8_t b[2];
            host::os::StoreBE16(b, uint16_t(Height(d, x, z)));
            out.insert(out.end(), b, b + 2);
        }
    Section(out);
    out.insert(out.end(), std::size_t(n) * n, 0);
    Section(out);

    gctpack::Image color;
    if (d.hasColor) {
        color = d.color;
    } else {
        color.width = color.height = m;
        color.rgba.assign(std::size_t(m) * m * 4, 255);
    }
    const std::vector<uint8_t> colorBytes = EncodeMap(color, true);
    out.insert(out.end(), colorBytes.begin(), colorBytes.end());
    Section(out);

    // Light map: Lambert shading of the height field's slope under the sun, M/2 texels a side.
    gctpack::Image light;
    light.width = light.height = m / 2;
    light.rgba.resize(std::size_t(light.width) * light.height * 4);
    const float sunLength = std::sqrt(d.sun[0] * d.sun[0] + d.sun[1] * d.sun[1] + d.sun[2] * d.sun[2]);
    for (uint32_t y = 0; y < light.height; ++y) {
        for (uint32_t x = 0; x < light.width; ++x) {
            const uint32_t gx = std::min(x * 2 * n / m, n - 1), gz = std::min(y * 2 * n / m, n - 1);
            const uint32_t xl = gx > 0 ? gx - 1 : gx, xr = std::min(gx + 1, n - 1);
            const uint32_t zl = gz > 0 ? gz - 1 : gz, zr = std::min(gz + 1, n - 1);
            const float dx =
                (Height(d, xr, gz) - Height(d, xl, gz)) * d.granularity / (float(xr - xl) * d.metersPerGrid);
            const float dz =
                (Height(d, gx, zr) - Height(d, gx, zl)) * d.granularity / (float(zr - zl) * d.metersPerGrid);
            const float len = std::sqrt(dx * dx + 1.0f + dz * dz);
            const float lit =
                (-dx * d.sun[0] + d.sun[1] - dz * d.sun[2]) / (len * (sunLength > 0 ? sunLength : 1));
            const uint8_t v = uint8_t(std::clamp(64.0f + 191.0f * std::max(lit, 0.0f), 0.0f, 255.0f));
            uint8_t* t = light.At(x, y);
            t[0] = t[1] = t[2] = v;
            t[3] = 255;
        }
    }
    const std::vector<uint8_t> lightBytes = EncodeMap(light, false);
    out.insert(out.end(), lightBytes.begin(), lightBytes.end());
    Section(out);

    // Alpha maps: textured tile k's weight in map k / 3, channel k mod 3.
    std::vector<gctpack::Image> alphas;
    int k = 0;
    for (const Tile& t : d.tiles) {
        if (!t.used || t.texture.empty()) continue;
        if (k % 3 == 0) {
            gctpack::Image a;
            a.width = a.height = m;
            a.rgba.assign(std::size_t(m) * m * 4, 0);
            for (std::size_t i = 3; i < a.rgba.size(); i += 4) a.rgba[i] = 255;
            alphas.push_back(std::move(a));
        }
        gctpack::Image& a = alphas.back();
        for (uint32_t y = 0; y < m; ++y)
            for (uint32_t x = 0; x < m; ++x) a.At(x, y)[k % 3] = t.hasWeight ? t.weight.At(x, y)[0] : 255;
        ++k;
    }
    Put32(out, uint32_t(alphas.size()));
    for (const gctpack::Image& a : alphas) {
        const std::vector<uint8_t> bytes = EncodeMap(a, true);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    Section(out);
    if (d.foliage && d.foliageMap.empty())
        out.insert(out.end(), kFoliageBytes, 0);
    else if (d.foliage)
        out.insert(out.end(), d.foliageMap.begin(), d.foliageMap.end());
    if (d.noGo.empty())
        out.insert(out.end(), kNoGoBytes, 0);
    else
        out.insert(out.end(), d.noGo.begin(), d.noGo.end());
    out.insert(out.end(), 0x20000, 0);

    const uint32_t patches = (n - 1) / (kPatch - 1);
    WriteNode(out, d, m, 0, patches, 0, patches);

    std::string writeError;
    if (!host::os::WriteHostFile(argv[2], out.data(), out.size(), writeError)) {
        std::fprintf(stderr, "terrainpack: %s\n", writeError.c_str());
        return 1;
    }
    return 0;
}
