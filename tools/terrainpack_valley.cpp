// terrainpack_valley: generates the pictures of the demo disc's valley, so that no binary pictures
// need to be kept with the sources.
//
//   terrainpack_valley OUTDIR
//
// Writes into OUTDIR: valley_height.png (16-bit grey, 121 x 121 samples: a valley running along z
// between two ridges, with gentle waves), valley_rock.png and valley_dirt.png (grey blend weights
// of the rock on the steep and high ground and of the dirt track along the valley floor),
// valley_colour.png (the ground tint), the 64 x 64 tile pictures grass.png, rock.png, dirt.png and
// detail.png, valley_nogo.png (1024 x 1024 cells of the no-go layer: a square of 7 x 7 cells, world
// x and z from 68 to 124 m, where players may not drive), valley8.png (the radar's map of the world
// grid, 1024 x 1024 cells of 8 m, the valley in its middle) and valley_ai.png (the AI grid of the valley
// on the world grid, 120 x 120 cells of 8 m: grey 255, blocked for large units, where the ground
// rises more than 1 m across a cell, 0 elsewhere) and valley_foliage.png (512 x 512 foliage cells of
// 16 m on the world grid, grey 16 x the cell's layer bits: both grass layers in a meadow ahead of the
// player's start, the second in patches, and the props scattered over the floor and slopes, nothing
// on the ridges or outside the valley). Everything is computed from fixed formulas: the
// same files every time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gctpack_image.h"

namespace {

constexpr uint32_t kSamples = 121;
constexpr uint32_t kMap = 128;
constexpr float kPi = 3.14159265f;

// Valley floor 0, ridges up to about 1; x and z from 0 to 1.
float Ground(float x, float z) {
    const float across = (x - 0.5f - 0.08f * std::sin(z * 2.0f * kPi)) * 2.0f;
    return std::min(1.0f, across * across) * (0.8f + 0.2f * std::sin(z * 3.0f * kPi)) +
           0.03f * std::sin(x * 17.0f) * std::sin(z * 13.0f);
}

// A repeatable value noise for the tile pictures.
float Noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

gctpack::Image Picture(uint32_t side) {
    gctpack::Image image;
    image.width = image.height = side;
    image.rgba.assign(std::size_t(side) * side * 4, 255);
    return image;
}

gctpack::Image Tile(uint32_t seed, float r, float g, float b, float spread) {
    gctpack::Image image = Picture(64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float v = 1.0f + spread * (Noise(x, y, seed) - 0.5f);
            uint8_t* t = image.At(x, y);
            t[0] = uint8_t(std::clamp(r * v, 0.0f, 255.0f));
            t[1] = uint8_t(std::clamp(g * v, 0.0f, 255.0f));
            t[2] = uint8_t(std::clamp(b * v, 0.0f, 255.0f));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: terrainpack_valley OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    bool ok = true;

    // Heights: 40 m of relief at 0.01 m per unit around the middle of the 16-bit range.
    std::vector<uint16_t> heights(std::size_t(kSamples) * kSamples);
    for (uint32_t z = 0; z < kSamples; ++z)
        for (uint32_t x = 0; x < kSamples; ++x)
            heights[std::size_t(z) * kSamples + x] =
                uint16_t(32768 + int(4000.0f * Ground(float(x) / (kSamples - 1), float(z) / (kSamples - 1))));
    ok = ok && gctpack::WriteGreyPng(dir + "/valley_height.png", kSamples, kSamples, heights, 16, error);

    gctpack::Image rock = Picture(kMap), dirt = Picture(kMap), colour = Picture(kMap);
    for (uint32_t y = 0; y < kMap; ++y) {
        for (uint32_t x = 0; x < kMap; ++x) {
            const float fx = float(x) / (kMap - 1), fz = float(y) / (kMap - 1);
            const float h = Ground(fx, fz);
            const float r = std::clamp((h - 0.45f) * 4.0f, 0.0f, 1.0f);
            const float across = fx - 0.5f - 0.08f * std::sin(fz * 2.0f * kPi);
            const float d = std::clamp(1.0f - std::fabs(across) * 25.0f, 0.0f, 1.0f);
            uint8_t* t = rock.At(x, y);
            t[0] = t[1] = t[2] = uint8_t(255.0f * r);
            t = dirt.At(x, y);
            t[0] = t[1] = t[2] = uint8_t(255.0f * d);
            t = colour.At(x, y);
            t[0] = uint8_t(220 + 35 * h);
            t[1] = uint8_t(235 + 20 * h);
            t[2] = uint8_t(200 + 40 * h);
        }
    }
    ok = ok && gctpack::WritePng(dir + "/valley_rock.png", rock, error);
    ok = ok && gctpack::WritePng(dir + "/valley_dirt.png", dirt, error);
    ok = ok && gctpack::WritePng(dir + "/valley_colour.png", colour, error);
    ok = ok && gctpack::WritePng(dir + "/grass.png", Tile(1, 70, 130, 50, 0.5f), error);
    ok = ok && gctpack::WritePng(dir + "/rock.png", Tile(2, 120, 115, 110, 0.7f), error);
    ok = ok && gctpack::WritePng(dir + "/dirt.png", Tile(3, 130, 95, 60, 0.4f), error);
    ok = ok && gctpack::WritePng(dir + "/detail.png", Tile(4, 128, 128, 128, 0.9f), error);

    // The no-go layer: picture column = layer row (world x), picture row = layer column (world z);
    // layer cell i starts at 8 i - 4092 m.
    constexpr uint32_t kZones = 1024;
    std::vector<uint16_t> nogo(std::size_t(kZones) * kZones, 0);
    for (uint32_t r = 520; r < 527; ++r)
        for (uint32_t c = 520; c < 527; ++c) nogo[std::size_t(r) * kZones + c] = 0xFFFF;
    ok = ok && gctpack::WriteGreyPng(dir + "/valley_nogo.png", kZones, kZones, nogo, 8, error);

    // The AI grid: cell (c, r) lies between height samples c and c + 1 along x and r and r + 1 along
    // z; its rise is the largest height difference of its four corners (40 m of relief).
    constexpr uint32_t kCells = kSamples - 1;
    std::vector<uint16_t> cells(std::size_t(kCells) * kCells, 0);
    auto metres = [](uint32_t x, uint32_t z) {
        return 40.0f * Ground(float(x) / (kSamples - 1), float(z) / (kSamples - 1));
    };
    for (uint32_t r = 0; r < kCells; ++r) {
        for (uint32_t c = 0; c < kCells; ++c) {
            const float h[4] = {metres(c, r), metres(c + 1, r), metres(c, r + 1), metres(c + 1, r + 1)};
            const float rise = *std::max_element(h, h + 4) - *std::min_element(h, h + 4);
            if (rise > 1.0f) cells[std::size_t(r) * kCells + c] = 0xFFFF;
        }
    }
    ok = ok && gctpack::WriteGreyPng(dir + "/valley_ai.png", kCells, kCells, cells, 8, error);

    // The radar's map of the world grid the valley lies on: one texel per 8 m cell, column c at
    // world x 8 (c - 512), row r at world z 8 (512 - r) (north up), the valley's 960 m in the middle
    // tinted by height with its track, the plain around it flat.
    constexpr uint32_t kWorldCells = 1024;
    gctpack::Image radarMap = Picture(kWorldCells);
    for (uint32_t r = 0; r < kWorldCells; ++r) {
        for (uint32_t c = 0; c < kWorldCells; ++c) {
            const float x = 8.0f * (float(c) + 0.5f - 512.0f), z = 8.0f * (512.0f - float(r) - 0.5f);
            const float fx = (x + 480.0f) / 960.0f, fz = (z + 480.0f) / 960.0f;
            uint8_t* t = radarMap.At(c, r);
            if (fx < 0.0f || fx > 1.0f || fz < 0.0f || fz > 1.0f) {
                t[0] = 70, t[1] = 95, t[2] = 60;
                continue;
            }
            const float h = std::clamp(Ground(fx, fz), 0.0f, 1.0f);
            const float across = fx - 0.5f - 0.08f * std::sin(fz * 2.0f * kPi);
            const float track = std::clamp(1.0f - std::fabs(across) * 25.0f, 0.0f, 1.0f);
            t[0] = uint8_t(std::lerp(std::lerp(80.0f, 160.0f, h), 150.0f, track));
            t[1] = uint8_t(std::lerp(std::lerp(130.0f, 150.0f, h), 120.0f, track));
            t[2] = uint8_t(std::lerp(std::lerp(60.0f, 140.0f, h), 80.0f, track));
        }
    }
    ok = ok && gctpack::WritePng(dir + "/valley8.png", radarMap, error);

    // The foliage: cell (c, r) spans world x from 16 (c - 256) m and z from 16 (r - 256) m; the
    // valley covers 480 m either side of the origin.
    constexpr uint32_t kFoliage = 512;
    std::vector<uint16_t> foliage(std::size_t(kFoliage) * kFoliage, 0);
    for (uint32_t r = 0; r < kFoliage; ++r) {
        for (uint32_t c = 0; c < kFoliage; ++c) {
            const float x = 16.0f * (float(c) - 256.0f) + 8.0f, z = 16.0f * (float(r) - 256.0f) + 8.0f;
            if (std::fabs(x) > 470.0f || std::fabs(z) > 470.0f) continue;
            const float fx = (x + 480.0f) / 960.0f, fz = (z + 480.0f) / 960.0f;
            const float h = Ground(fx, fz);
            // The grass props come from a pool of 100: the two grass layers grow only in a meadow
            // of 56 m around (-40, 10), ahead of where the player's craft starts.
            const float meadow = std::hypot(x + 40.0f, z - 10.0f);
            unsigned bits = 0;
            if (meadow < 56.0f) bits |= 1;
            if (meadow < 56.0f && Noise(c, r, 5) > 0.3f) bits |= 2;
            if (h < 0.6f && Noise(c, r, 7) > 0.55f) bits |= 4;
            foliage[std::size_t(r) * kFoliage + c] = uint16_t(16 * bits * 257);
        }
    }
    ok = ok && gctpack::WriteGreyPng(dir + "/valley_foliage.png", kFoliage, kFoliage, foliage, 8, error);
    if (!ok) {
        std::fprintf(stderr, "terrainpack_valley: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
