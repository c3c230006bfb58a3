// cfgbin IN OUT: writes the pre-parsed binary form of the configuration file IN (a host path) to
// OUT. Nothing is written when IN reports an error or holds what the binary form cannot carry
// (exit status 1); a wrong command line gives the usage line and status 2.
#include "engine/config/PTree.h"
#include "engine/config/PTreeWriter.h"
#include "host/os/HostFile.h"
#include "tools/ToolDisc.h"

#include <cstdio>
#include <string>
#include <vector>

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
    if (!host::os::WriteHostFile(argv[2], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "Unable to write file '%s': %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
