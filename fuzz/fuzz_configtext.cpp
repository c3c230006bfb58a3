// The configuration-language text parser over arbitrary bytes, read from a disc folder the way the
// game reads it. The input is the only file of the disc, so includes reach nothing but the input
// itself (refused as a file already being read) or names that do not exist.
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The disc folder, made on first use and removed at exit.
struct DiscFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kedo-fuzz-configtext-" + std::to_string(::getpid()));
    DiscFolder() { std::filesystem::create_directories(path); }
    ~DiscFolder() {
        host::dvd::Unmount();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& Folder() {
    static DiscFolder folder;
    return folder.path;
}

// Reads every argument and variable the way handlers do.
void Walk(FScope* scope, int depth) {
    if (depth > PTree::kMaxScopeDepth + 1) __builtin_trap(); // nesting must have been cut
    while (VNode* node = scope->NextArgument()) node->StringForm();
    for (auto* node = scope->GetVariables().GetFirst(); node; node = node->GetNext())
        node->GetValue()->StringForm();
    while (FScope* child = scope->NextFunction()) {
        switch (child->GetArgumentCount() % 3) {
        case 0:
            child->NextArgInteger();
            break;
        case 1:
            child->NextArgFloat();
            break;
        default:
            child->NextArgString();
            break;
        }
        child->InitIterators();
        Walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (Folder() / "main.cfg").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);

    // The disc takes file lengths when it is mounted.
    if (!host::dvd::Mount(Folder().string())) return 0;
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", false);

    PTree tree;
    tree.AddFile("main.cfg");
    Walk(tree.GetGlobalScope(), 0);
    return 0;
}
