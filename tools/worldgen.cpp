// worldgen: writes synthetic worlds, in the disc's own text forms, from world descriptions.
//
//   worldgen --out DIR [--classes DIR]... FILE...
//
// Each world NAME of the descriptions (tools/WorldDescription.h gives their statements) becomes
// NAME.wld, NAME.pth.txt (pthpack's text, when it has paths or cut-scenes) and NAME.CIN (when it has
// cut-scenes); each class CLASS.odf from its template in the --classes folders (and CLASS.mesh.txt,
// meshpack's text, when it adds parts); the sounds become sounds.txt (sndbank's list), sounds.ssc
// and music.txt with a silent NAME.wav each. Nothing is written unless every description is good;
// each file is replaced whole.
// Exit status 0 on success (warnings: "worldgen FILE:LINE: warning: MESSAGE"), 2 for a bad
// description ("worldgen FILE:LINE: MESSAGE") or command line, 1 for a file that cannot be read or
// written.
#include "tools/DescriptionLineReader.h"
#include "tools/WorldDescription.h"

#include "host/os/HostFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: worldgen --out DIR [--classes DIR]... FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> folders, inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" || a == "--classes") {
            if (i + 1 >= argc) return Usage();
            (a == "--out" ? out : folders.emplace_back()) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "worldgen: unknown option %s\n", a.c_str());
            return Usage();
        } else {
            inputs.push_back(a);
        }
    }
    if (out.empty() || inputs.empty()) return Usage();

    worlddesc::Disc disc;
    for (const std::string& path : inputs) {
        std::string text;
        if (!textdesc::ReadText("worldgen", path, text)) return 1;
        if (!worlddesc::ReadDescription("worldgen", path, text, folders, disc)) return 2;
    }
    if (!worlddesc::Finish("worldgen", folders, disc)) return 2;

    const worlddesc::Files files = worlddesc::WriteDisc(disc);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec || !std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "worldgen: cannot make the folder %s\n", out.c_str());
        return 1;
    }
    for (const auto& [name, bytes] : files) {
        std::string error;
        if (!host::os::WriteHostFile(out + "/" + name, bytes.data(), bytes.size(), error)) {
            std::fprintf(stderr, "worldgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
