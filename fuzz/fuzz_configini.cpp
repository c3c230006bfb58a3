// GetConfigInt over arbitrary "config.ini" bytes, read from a disc in memory the way the game reads
// it: through the search paths and the whole-file read.
#include "engine/core/KedoConfig.h"
#include "fuzz/FuzzDisc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    if (!fuzzdisc::PutOnDisc("config.ini", data, size)) return 0;
    for (const char* key : {"lagTurns", "[default]", "a", "", "x y"}) GetConfigInt(key, false);
    return 0;
}
