// The header of the host's journal file over arbitrary bytes; what it accepts encodes back to a
// header it accepts again with the same fields.
#include "main/JournalFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::main::JournalHeader header;
    std::string error;
    if (!host::main::DecodeJournalHeader(data, size, header, error)) return 0;
    uint8_t bytes[host::main::kJournalHeaderSize];
    host::main::EncodeJournalHeader(header, bytes);
    host::main::JournalHeader again;
    if (!host::main::DecodeJournalHeader(bytes, sizeof bytes, again, error) ||
        again.mission != header.mission || again.worldHash != header.worldHash)
        std::abort();
    return 0;
}
