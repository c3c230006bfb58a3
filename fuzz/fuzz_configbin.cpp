// The reader of pre-parsed configuration files over arbitrary bytes, read from a disc in memory the
// way the game reads them: every count, length and nesting level must stay inside the body.
//
// Input: a whole file when it starts with the magic (so the header's cases are reached too),
// otherwise a body placed after a version 1 header. A tree read from the binary form that the
// writer accepts must read back from its own output to the same listing.
#include "engine/config/PTree.h"
#include "engine/config/PTreeWriter.h"
#include "engine/config/ScopePrinter.h"
#include "fuzz/FuzzDisc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts the bytes on the disc as "tree.bin" and reads them into a new tree; false when the disc
// cannot be made.
bool ReadTree(const uint8_t* data, size_t size, PTree& tree) {
    if (!fuzzdisc::PutOnDisc("tree.bin", data, size)) return false;
    tree.AddFile("tree.bin");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    std::vector<uint8_t> file;
    if (size >= 4 && std::memcmp(data, "ALAL", 4) == 0) {
        file.assign(data, data + size);
    } else {
        file.assign(PTree::kBinaryHeaderBytes, 0);
        std::memcpy(file.data(), "ALAL\x01\0\0\0", 8);
        file.insert(file.end(), data, data + size);
    }

    PTree tree;
    if (!ReadTree(file.data(), file.size(), tree)) return 0;
    std::string listing;
    ScopePrinter::Print(*tree.GetGlobalScope(), listing);

    // Short files are text, whose variables the binary form does not carry.
    if (file.size() < PTree::kBinaryHeaderBytes) return 0;
    std::vector<uint8_t> written;
    std::string error;
    if (!PTreeWriter::Write(*tree.GetGlobalScope(), written, error)) return 0;
    PTree again;
    if (!ReadTree(written.data(), written.size(), again)) return 0;
    std::string relisting;
    ScopePrinter::Print(*again.GetGlobalScope(), relisting);
    if (relisting != listing) __builtin_trap();
    return 0;
}
