// meshview_textures: generates the pictures of the demo disc's meshes, so that no binary pictures
// need to be kept with the sources.
//
//   meshview_textures OUTDIR
//
// Writes into OUTDIR crate.png (64 x 64): four horizontal wooden planks with grain, inside a darker
// frame, crossed by a diagonal brace. Everything is computed from fixed formulas: the same file
// every time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/gctpack_image.h"

namespace {

constexpr uint32_t kSide = 64;

// A repeatable value noise for the grain.
float Noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

void Put(gctpack::Image& image, uint32_t x, uint32_t y, float r, float g, float b, float v) {
    uint8_t* t = image.At(x, y);
    t[0] = uint8_t(std::clamp(r * v, 0.0f, 255.0f));
    t[1] = uint8_t(std::clamp(g * v, 0.0f, 255.0f));
    t[2] = uint8_t(std::clamp(b * v, 0.0f, 255.0f));
    t[3] = 255;
}

gctpack::Image Crate() {
    gctpack::Image image;
    image.width = image.height = kSide;
    image.rgba.assign(std::size_t(kSide) * kSide * 4, 255);
    constexpr uint32_t kFrame = 7;
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            // Grain: streaks along x, varying from plank to plank.
            const uint32_t plank = y / 16;
            const float grain =
                0.85f + 0.1f * std::sin(float(x) * 0.35f + float(plank) * 1.7f + float(y % 16) * 0.6f) +
                0.1f * (Noise(x / 4, y, plank + 1) - 0.5f);
            const bool frame = x < kFrame || y < kFrame || x >= kSide - kFrame || y >= kSide - kFrame;
            // The brace runs from the lower left to the upper right corner, 8 texels wide.
            const int across = int(x) + int(y) - int(kSide - 1);
            const bool brace = !frame && across >= -5 && across <= 5;
            const bool seam = !frame && !brace && y % 16 == 0;
            const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1 ||
                              (frame && (x == kFrame - 1 || y == kFrame - 1 || x == kSide - kFrame ||
                                         y == kSide - kFrame)) ||
                              (brace && (across == -5 || across == 5));
            if (edge || seam)
                Put(image, x, y, 70, 45, 25, 1.0f);
            else if (frame || brace)
                Put(image, x, y, 150, 100, 55, grain);
            else
                Put(image, x, y, 205, 150, 85, grain);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: meshview_textures OUTDIR\n");
        return 2;
    }
    std::string error;
    if (!gctpack::WritePng(std::string(argv[1]) + "/crate.png", Crate(), error)) {
        std::fprintf(stderr, "meshview_textures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
