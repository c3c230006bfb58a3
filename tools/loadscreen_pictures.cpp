// loadscreen_pictures: generates the pictures of the demo disc's loading screen, so that no binary
// pictures need to be kept with the sources.
//
//   loadscreen_pictures OUTDIR
//
// Writes into OUTDIR:
//   dem_loadscreen.png   512 x 512: the demo mission's backdrop (a dusk sky over the valley's ridges)
//   loadingscreen9.png   512 x 512: the backdrop of the multiplayer maps and of a start without a
//                        mission (the same landscape at night, in green)
//   loadingbar.png       256 x 16: the bar revealed as a load progresses
//   RotatingDisc.png     256 x 256: sixteen 64 x 64 frames of a turning disc, four to a row, each
//                        frame stored upside down (the spinner draws its cells bottom row first)
//   RotatingDisc_alpha.png  the frames' coverage as grey levels (the texture's separate alpha image)
// Everything is computed from fixed formulas: the same files every time. Exit status 0 on success,
// 1 with a message when a file cannot be written, 2 with the usage line for a wrong command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/gctpack_image.h"

namespace {

constexpr float kPi = 3.14159265f;

gctpack::Image Picture(uint32_t width, uint32_t height) {
    gctpack::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(std::size_t(width) * height * 4, 255);
    return image;
}

uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

struct Palette {
    float skyTop[3];
    float skyLow[3];
    float farRidge[3];
    float nearRidge[3];
    float moon[3];
};

// A sky from skyTop down to skyLow, a moon, and two ridges in front.
gctpack::Image Backdrop(const Palette& p) {
    constexpr uint32_t kSide = 512;
    gctpack::Image image = Picture(kSide, kSide);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const float fx = float(x) / (kSide - 1), fy = float(y) / (kSide - 1);
            const float t = std::clamp(fy / 0.7f, 0.0f, 1.0f);
            float c[3];
            for (int i = 0; i < 3; ++i) c[i] = p.skyTop[i] + (p.skyLow[i] - p.skyTop[i]) * t;
            const float dx = fx - 0.72f, dy = fy - 0.22f;
            const float moon = std::clamp((0.07f - std::sqrt(dx * dx + dy * dy)) * 200.0f, 0.0f, 1.0f);
            for (int i = 0; i < 3; ++i) c[i] += (p.moon[i] - c[i]) * moon;
            const float far = 0.58f - 0.08f * std::sin(fx * 2.0f * kPi * 1.3f + 0.4f) -
                              0.03f * std::sin(fx * 2.0f * kPi * 4.1f);
            const float near = 0.72f - 0.10f * std::sin(fx * 2.0f * kPi * 0.8f + 2.0f) -
                               0.02f * std::sin(fx * 2.0f * kPi * 6.3f);
            if (fy > far)
                for (int i = 0; i < 3; ++i) c[i] = p.farRidge[i];
            if (fy > near) {
                const float shade = 1.0f - 0.5f * std::clamp((fy - near) / 0.3f, 0.0f, 1.0f);
                for (int i = 0; i < 3; ++i) c[i] = p.nearRidge[i] * shade;
            }
            uint8_t* t8 = image.At(x, y);
            for (int i = 0; i < 3; ++i) t8[i] = Byte(c[i]);
        }
    }
    return image;
}

// A bright band with a darker rim, lit from above.
gctpack::Image Bar() {
    gctpack::Image image = Picture(256, 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const bool rim = y < 2 || y > 13;
            const float light = 1.0f - std::fabs(float(y) - 5.5f) / 10.0f;
            const float along = float(x) / 255.0f;
            uint8_t* t = image.At(x, y);
            t[0] = Byte(rim ? 40.0f : (60.0f + 120.0f * along) * light);
            t[1] = Byte(rim ? 60.0f : (180.0f + 60.0f * along) * light);
            t[2] = Byte(rim ? 90.0f : 255.0f * light);
        }
    }
    return image;
}

// Frame k of the disc turned by k sixteenths of a turn, clockwise on screen: a silver disc with a
// hole and a coloured highlight that marks the turn. Outside the disc everything is transparent.
void DiscFrames(gctpack::Image& colour, gctpack::Image& alpha) {
    constexpr uint32_t kCell = 64;
    colour = Picture(4 * kCell, 4 * kCell);
    alpha = Picture(4 * kCell, 4 * kCell);
    for (int k = 0; k < 16; ++k) {
        const uint32_t cx = uint32_t(k % 4) * kCell, cy = uint32_t(k / 4) * kCell;
        const float turn = float(k) * 2.0f * kPi / 16.0f;
        for (uint32_t sy = 0; sy < kCell; ++sy) {
            for (uint32_t sx = 0; sx < kCell; ++sx) {
                // Screen position relative to the centre, y down.
                const float dx = float(sx) + 0.5f - 32.0f, dy = float(sy) + 0.5f - 32.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                // Coverage with a one-pixel soft edge; nothing touches the cell's border.
                const float outer = std::clamp(29.5f - r, 0.0f, 1.0f);
                const float hole = std::clamp(r - 5.5f, 0.0f, 1.0f);
                const float cover = outer * hole;
                float angle = std::atan2(dy, dx) - turn;
                while (angle < 0.0f) angle += 2.0f * kPi;
                const float highlight = std::clamp(1.0f - angle / 1.2f, 0.0f, 1.0f);
                const float ring = (r > 8.0f && r < 10.0f) ? 0.7f : 1.0f;
                const float base = (170.0f + 40.0f * std::sin(r * 0.6f)) * ring;
                uint8_t* c = colour.At(cx + sx, cy + (kCell - 1 - sy));
                c[0] = Byte(base + (255.0f - base) * highlight * 0.2f);
                c[1] = Byte(base + (120.0f - base) * highlight);
                c[2] = Byte(base + (60.0f - base) * highlight);
                c[3] = Byte(255.0f * cover);
                uint8_t* a = alpha.At(cx + sx, cy + (kCell - 1 - sy));
                a[0] = a[1] = a[2] = c[3];
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: loadscreen_pictures OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Palette dusk{{20, 24, 60}, {220, 120, 70}, {70, 50, 70}, {30, 34, 40}, {255, 240, 210}};
    const Palette night{{4, 10, 20}, {30, 90, 80}, {20, 60, 50}, {10, 30, 25}, {200, 255, 230}};
    gctpack::Image discColour, discAlpha;
    DiscFrames(discColour, discAlpha);
    std::string error;
    const bool ok = gctpack::WritePng(dir + "/dem_loadscreen.png", Backdrop(dusk), error) &&
                    gctpack::WritePng(dir + "/loadingscreen9.png", Backdrop(night), error) &&
                    gctpack::WritePng(dir + "/loadingbar.png", Bar(), error) &&
                    gctpack::WritePng(dir + "/RotatingDisc.png", discColour, error) &&
                    gctpack::WritePng(dir + "/RotatingDisc_alpha.png", discAlpha, error);
    if (!ok) {
        std::fprintf(stderr, "loadscreen_pictures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
