// particle_pictures: generates the pictures of the demo disc's particle textures and of the scorch
// marks' two textures, so that no binary pictures need to be kept with the sources.
//
//   particle_pictures OUTDIR
//
// Writes into OUTDIR, each 64 x 64, white or grey with the shape in its alpha:
//   puff.png    a soft round spot fading to nothing at its rim
//   glow.png    a bright core with a wide faint halo (lasers, sparks, lights)
//   smoke.png   a grey puff broken up by fixed lumps
//   ScorchMark.png        a black burn, solid in the middle, ragged and fading towards its rim
//   ScorchMarkDetail.png  a sooty grain that repeats across the burn; it gives the mark its colour,
//                         since the mark's own texture only cuts its shape out of the alpha
// Everything is computed from fixed formulas: the same files every time. Exit status 0 on success,
// 1 with a message when a file cannot be written, 2 with the usage line for a wrong command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/gctpack_image.h"

namespace {

constexpr uint32_t kSize = 64;

uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// The picture of grey level `grey` whose alpha at each pixel is shape(r, x, y): r the distance from
// the centre in radii, x and y in [-1, 1].
template <class Shape>
gctpack::Image Picture(float grey, Shape shape) {
    gctpack::Image image;
    image.width = kSize;
    image.height = kSize;
    image.rgba.assign(std::size_t(kSize) * kSize * 4, 0);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const float fx = (float(x) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            const float fy = (float(y) + 0.5f) / float(kSize) * 2.0f - 1.0f;
            const float r = std::sqrt(fx * fx + fy * fy);
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = Byte(grey);
            p[3] = Byte(255.0f * std::clamp(shape(r, fx, fy), 0.0f, 1.0f));
        }
    }
    return image;
}

float Puff(float r, float, float) {
    const float t = std::max(0.0f, 1.0f - r);
    return t * t * (3.0f - 2.0f * t);
}

float Glow(float r, float, float) {
    return std::exp(-r * r * 12.0f) + 0.35f * std::max(0.0f, 1.0f - r);
}

float Smoke(float r, float x, float y) {
    const float lumps = 0.75f + 0.25f * std::sin(7.0f * x + 2.0f) * std::cos(6.0f * y - 1.0f);
    return Puff(r, x, y) * lumps;
}

float Scorch(float r, float x, float y) {
    const float rag = 0.85f + 0.15f * std::sin(9.0f * std::atan2(y, x)) * std::cos(5.0f * r);
    return 1.0f - std::clamp((r - 0.35f * rag) / (0.6f * rag), 0.0f, 1.0f);
}

float Grain(float, float x, float y) {
    return 0.8f + 0.2f * std::sin(23.0f * x + 3.0f * y) * std::sin(19.0f * y - 5.0f * x);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: particle_pictures OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    const bool ok = gctpack::WritePng(dir + "/puff.png", Picture(255.0f, Puff), error) &&
                    gctpack::WritePng(dir + "/glow.png", Picture(255.0f, Glow), error) &&
                    gctpack::WritePng(dir + "/smoke.png", Picture(200.0f, Smoke), error) &&
                    gctpack::WritePng(dir + "/ScorchMark.png", Picture(10.0f, Scorch), error) &&
                    gctpack::WritePng(dir + "/ScorchMarkDetail.png", Picture(30.0f, Grain), error);
    if (!ok) {
        std::fprintf(stderr, "particle_pictures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
