// The variable system's start-up over arbitrary "localize.cfg" bytes, read from a disc folder the
// way the game reads it, then every text it stored looked up and copied through the 16-bit helpers.
#include "engine/config/UString.h"
#include "engine/config/VarSys.h"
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
        std::filesystem::temp_directory_path() / ("kedo-fuzz-localize-" + std::to_string(::getpid()));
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

// Looks up every item of the localised tree by its dotted path.
void LookUpAll(const VarSys::VarItem* scope, const std::string& prefix) {
    for (const VarSys::VarItem* item = scope->GetChild(); item; item = item->GetSibling()) {
        const char* name = item->GetName();
        std::string path = prefix + (name ? name : "");
        const char16_t* text;
        unsigned int length;
        VarSys::GetLocalizedString(path.c_str(), text, length);
        char16_t copy[kLocalizedWorkUnits];
        u_strcpy(copy, path.c_str());
        GetLocalizedString(copy, kLocalizedWorkUnits, path.c_str());
        LookUpAll(item, path + ".");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (Folder() / "localize.cfg").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);

    // The disc takes file lengths when it is mounted.
    if (!host::dvd::Mount(Folder().string())) return 0;
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", false);
    VarSys::Init();
    if (VarSys::gLocalizedStrings) LookUpAll(VarSys::gLocalizedStrings, "");
    VarSys::Done();
    return 0;
}
