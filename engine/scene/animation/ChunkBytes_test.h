// Tests only: the little-endian words, floats and tagged chunks that skeleton and animation files
// are made of, built as byte strings.
#pragma once

#include <cstdint>
#include <string>

#include "host/os/Endian.h"

namespace chunkbytes {

inline std::string Word(uint32_t v) {
    std::string s(4, '\0');
    host::os::StoreLE32(s.data(), v);
    return s;
}
inline std::string Float(float v) {
    std::string s(4, '\0');
    host::os::StoreLEFloat(s.data(), v);
    return s;
}
inline std::string Chunk(const char* tag, const std::string& body) {
    return std::string(tag, 4) + Word(uint32_t(body.size())) + body;
}

} // namespace chunkbytes
