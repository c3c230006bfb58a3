// crcforge WORD CRC: prints a name that starts with WORD and has the case-blind name CRC given (hex,
// with or without 0x), for data files whose keywords the game knows only by CRC.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/CrcForge.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: crcforge WORD CRC\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[1][0] == '\0') return Usage();
    char* end = nullptr;
    const unsigned long crc = std::strtoul(argv[2], &end, 16);
    if (!end || *end || end == argv[2] || argv[2][0] == '-' || crc > 0xFFFFFFFFul) {
        std::fprintf(stderr, "crcforge: '%s' is not a 32-bit hexadecimal CRC\n", argv[2]);
        return Usage();
    }
    const std::string name = ForgeName(argv[1], uint32_t(crc));
    if (name.empty()) {
        std::fprintf(stderr, "crcforge: no name after '%s' reaches 0x%08lX\n", argv[1], crc);
        return 1;
    }
    std::printf("%s\n", name.c_str());
    return 0;
}
