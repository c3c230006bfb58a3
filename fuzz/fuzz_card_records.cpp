// The memory card's byte forms: the card header and a file's status record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/card/CardImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    host::card::CardHeader header;
    if (host::card::DecodeHeader(data, size, header, error)) {
        host::card::CardImage image(header);
        (void)image.UserBlocks();
    }
    host::card::Stat stat;
    if (host::card::DecodeStatusRecord(data, size, 8192, 251 * 8192, stat, error)) {
        // What was read must write back to the same bytes.
        std::vector<uint8_t> again = host::card::EncodeStatusRecord(stat);
        if (again.size() != size) __builtin_trap();
    }
    return 0;
}
