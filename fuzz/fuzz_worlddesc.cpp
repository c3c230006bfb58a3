// The world description reader over arbitrary text (no class folders, so only templates named
// nowhere), then the writers over what it kept.
#include "tools/WorldDescription.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worlddesc::Disc disc;
    const std::vector<std::string> folders;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (worlddesc::ReadDescription("worldgen", "fuzz.wdesc", text, folders, disc) &&
        worlddesc::Finish("worldgen", folders, disc))
        (void)worlddesc::WriteDisc(disc);
    return 0;
}
