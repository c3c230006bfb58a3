// The scenario reader over arbitrary text, then its judge over the same text as the game's output.
#include "tools/ScenarioFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    scenario::Scenario s;
    if (scenario::ReadScenario("scenario", "fuzz.scn", text, "/nonexistent", s))
        (void)scenario::Judge(s, text);
    return 0;
}
