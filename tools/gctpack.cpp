// gctpack: writes a console texture file (".gct") from PNG pictures.
//
//   gctpack IN.png OUT.gct [--format F] [--mips N] [--alpha ALPHA.png] [--alpha-format F]
//
//   --format F        colour format: CMPR (default), RGBA8, RGB565, I8 or IA8
//   --mips N          mip level count written to the header (default 1); above 1 the texture is
//                     mip-mapped. The file holds the whole chain (box-filtered levels down to the
//                     level where width and height both reach 0) unless OUT's name begins with
//                     "nm_" and N is 1, when it holds the top level only.
//   --alpha ALPHA.png a separate alpha image: the picture's intensity, as large as IN.png, laid out
//                     after the colour image with the same levels
//   --alpha-format F  the alpha image's format (default I8)
//
// Width and height must be 1 to 1024. CMPR levels must fill their 8 x 8 tiles, which rules out
// CMPR pictures more than twice as wide as high (or the reverse) once a level falls below 8.
// Exit status 0 on success, 1 with a message on stderr otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/os/HostFile.h"
#include "tools/gctpack_encode.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: gctpack IN.png OUT.gct [--format CMPR|RGBA8|RGB565|I8|IA8] [--mips N] "
                         "[--alpha ALPHA.png] [--alpha-format F]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string in, out, alphaPath;
    gctpack::GctOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--format" && hasValue) {
            if (!gctpack::ParseFormat(argv[++i], options.format)) {
                std::fprintf(stderr, "gctpack: unknown format \"%s\"\n", argv[i]);
                return Usage();
            }
        } else if (arg == "--alpha-format" && hasValue) {
            if (!gctpack::ParseFormat(argv[++i], options.alphaFormat)) {
                std::fprintf(stderr, "gctpack: unknown format \"%s\"\n", argv[i]);
                return Usage();
            }
        } else if (arg == "--mips" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 11) {
                std::fprintf(stderr, "gctpack: --mips takes 1 to 11\n");
                return Usage();
            }
            options.mips = uint32_t(n);
        } else if (arg == "--alpha" && hasValue) {
            alphaPath = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else if (in.empty()) {
            in = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (in.empty() || out.empty()) return Usage();
    options.exactLevels = GCT_BITMAP::IsExactLevelsName(out.c_str());
    options.hasAlpha = !alphaPath.empty();

    std::string error;
    gctpack::Image color, alpha;
    if (!gctpack::ReadPng(in, color, error) ||
        (options.hasAlpha && !gctpack::ReadPng(alphaPath, alpha, error))) {
        std::fprintf(stderr, "gctpack: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    if (!gctpack::BuildGct(color, options.hasAlpha ? &alpha : nullptr, options, file, error)) {
        std::fprintf(stderr, "gctpack: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    if (!host::os::WriteHostFile(out, file.data(), file.size(), error)) {
        std::fprintf(stderr, "gctpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
