// aimpack: packs a grey picture into an AI grid file (".AIM").
//
//   aimpack IN.png OUT.AIM
//
// Each pixel becomes the nearest of the cell values 0, 1, 2, 3 (grey 0, 85, 170, 255); picture row
// 0 is the grid's first row and column 0 its first column, so the picture must be as wide as the
// terrain's grid. Four cells a byte, the first in the high bits; the file is padded with free cells
// to 262,144 bytes.
// Exit status 0 on success, 1 with a message on stderr when the picture cannot be read, is too
// large or the file cannot be written, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/os/HostFile.h"
#include "tools/gctpack_image.h"

namespace {

constexpr std::size_t kBytes = 262144;
constexpr std::size_t kMaxCells = kBytes * 4;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strncmp(argv[1], "--", 2) == 0 || std::strncmp(argv[2], "--", 2) == 0) {
        std::fprintf(stderr, "usage: aimpack IN.png OUT.AIM\n");
        return 2;
    }
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> samples;
    std::string error;
    if (!gctpack::ReadGreyPng(argv[1], width, height, samples, error)) {
        std::fprintf(stderr, "aimpack: %s\n", error.c_str());
        return 1;
    }
    const std::size_t cells = std::size_t(width) * height;
    if (cells > kMaxCells) {
        std::fprintf(stderr, "aimpack: %s holds %zu pixels; an AI grid holds at most %zu cells\n", argv[1],
                     cells, kMaxCells);
        return 1;
    }
    std::vector<char> bytes(kBytes, 0);
    for (std::size_t i = 0; i < cells; ++i) {
        // The nearest of 0, 21845, 43690 and 65535 (8-bit greys are widened to v * 257).
        const unsigned value = (unsigned(samples[i]) + 10922u) / 21845u;
        bytes[i / 4] = char(uint8_t(bytes[i / 4]) | uint8_t(value << (6 - 2 * (i % 4))));
    }
    if (!host::os::WriteHostFile(argv[2], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "aimpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
