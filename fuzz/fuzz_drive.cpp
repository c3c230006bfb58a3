// The drive file reader over arbitrary text, then every rule it kept matched against a line.
#include "main/DriveScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::main::DriveScript script;
    int line = 0;
    std::string message;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (script.Parse(text, line, message)) {
        for (const auto& rule : script.Rules()) rule.Matches("event 120 cin start 1 intro");
    }
    return 0;
}
