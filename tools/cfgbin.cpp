// cfgbin IN OUT: writes the pre-parsed binary form of the configuration file IN (a host path) to
// OUT. Nothing is written when IN reports an error or holds what the binary form cannot carry
// (exit status 1); a wrong command line gives the usage line and status 2.
#include "engine/config/PTree.h"
#include "engine/config/PTreeWriter.h"
#include "tools/ToolDisc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Through a temporary file renamed into place, so that OUT is never left half written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: cfgbin IN OUT\n");
        return 2;
    }
    tooldisc::StartEngine();
    std::string name;
    if (!tooldisc::UseHostFile(argv[1], name)) return 1;
    PTree tree;
    bool reported = false;
    if (!tooldisc::ReadConfig(tree, name, reported) || reported) return 1;

    std::vector<uint8_t> bytes;
    std::string error;
    if (!PTreeWriter::Write(*tree.GetGlobalScope(), bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteFile(argv[2], bytes)) {
        std::fprintf(stderr, "Unable to write file '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
