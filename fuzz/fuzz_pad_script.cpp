// The host's pad script reader over arbitrary text, then every line it kept fed to the pads.
#include "main/PadScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::main::PadScript script;
    int line = 0;
    std::string message;
    if (script.Parse(std::string(reinterpret_cast<const char*>(data), size), line, message)) {
        script.Start();
        for (const auto& step : script.Steps()) script.Apply(step.frame);
    }
    return 0;
}
