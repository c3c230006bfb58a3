// cfgdump [--disc DIR] FILE...: prints the scope tree of configuration files, text or pre-parsed,
// one line per scope. With --disc, FILE is a disc path or a bare name found from the disc root;
// without it, a host path. Parse errors go to stderr; the exit status is 1 when any file reported
// one, 2 for a wrong command line.
#include "engine/config/PTree.h"
#include "engine/config/ScopePrinter.h"
#include "tools/ToolDisc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: cfgdump [--disc DIR] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (++i >= argc || disc) return Usage();
            disc = argv[i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) return Usage();
    tooldisc::StartEngine();
    if (disc && !tooldisc::UseDisc(disc)) return 1;

    bool failed = false;
    for (const char* file : files) {
        std::string name = file;
        if (!disc && !tooldisc::UseHostFile(file, name)) {
            failed = true;
            continue;
        }
        PTree tree;
        bool reported = false;
        const bool read = tooldisc::ReadConfig(tree, name, reported);
        failed |= !read || reported;
        if (!read) continue;
        std::string out;
        ScopePrinter::Print(*tree.GetGlobalScope(), out);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
