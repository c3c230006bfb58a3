// The host's pad script reader over arbitrary text, then every state it kept fed to the pads.
#include "main/PadScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::main::PadScript script;
    std::string error;
    if (script.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        for (const auto& step : script.Steps()) script.Apply(step.frame);
    }
    return 0;
}
