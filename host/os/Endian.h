// Big- and little-endian loads and stores over bytes: the one way binary data is read and written,
// field by field, whatever the host's own byte order.
#pragma once

#include <bit>
#include <cstdint>

namespace host::os {

constexpr uint16_t LoadBE16(const uint8_t* p) {
    // The bytes promote to int before the shift; the largest result, 0xFFFF, fits, and the cast
    // narrows it back.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

constexpr uint32_t LoadBE32(const uint8_t* p) {
    // Each byte is widened to uint32_t first. As a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr uint16_t LoadLE16(const uint8_t* p) {
    // The byte at the higher address is the more significant one: {0x34, 0x12} reads as 0x1234.
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

constexpr uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

constexpr void StoreBE16(uint8_t* p, uint16_t v) {
    // The casts keep the low eight bits, so no masking is needed.
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

constexpr void StoreBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

constexpr void StoreLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void StoreLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// IEEE single precision, the console's float, carried bit for bit.
constexpr float LoadBEFloat(const uint8_t* p) {
    // bit_cast copies the pattern without reading the bytes through a float pointer, which would
    // break aliasing and alignment rules, and it works in constant expressions.
    return std::bit_cast<float>(LoadBE32(p));
}
constexpr float LoadLEFloat(const uint8_t* p) {
    return std::bit_cast<float>(LoadLE32(p));
}
constexpr void StoreBEFloat(uint8_t* p, float v) {
    // Shares the integer store, so the byte order is decided in one place.
    StoreBE32(p, std::bit_cast<uint32_t>(v));
}
constexpr void StoreLEFloat(uint8_t* p, float v) {
    StoreLE32(p, std::bit_cast<uint32_t>(v));
}

// The same over untyped memory (a char buffer, a struct the caller owns).
inline uint16_t LoadBE16(const void* p) {
    // The cast selects the uint8_t overload; without it this function would call itself. Byte
    // pointers prefer that overload directly, while char and struct pointers convert to void and
    // arrive here.
    return LoadBE16(static_cast<const uint8_t*>(p));
}
inline uint32_t LoadBE32(const void* p) {
    return LoadBE32(static_cast<const uint8_t*>(p));
}
inline uint16_t LoadLE16(const void* p) {
    return LoadLE16(static_cast<const uint8_t*>(p));
}
inline uint32_t LoadLE32(const void* p) {
    return LoadLE32(static_cast<const uint8_t*>(p));
}
inline float LoadBEFloat(const void* p) {
    return LoadBEFloat(static_cast<const uint8_t*>(p));
}
inline float LoadLEFloat(const void* p) {
    return LoadLEFloat(static_cast<const uint8_t*>(p));
}
inline void StoreBE16(void* p, uint16_t v) {
    // Writes through the byte overload, so p needs no particular alignment, just room for two
    // bytes.
    StoreBE16(static_cast<uint8_t*>(p), v);
}
inline void StoreBE32(void* p, uint32_t v) {
    StoreBE32(static_cast<uint8_t*>(p), v);
}
inline void StoreLE16(void* p, uint16_t v) {
    StoreLE16(static_cast<uint8_t*>(p), v);
}
inline void StoreLE32(void* p, uint32_t v) {
    StoreLE32(static_cast<uint8_t*>(p), v);
}
inline void StoreBEFloat(void* p, float v) {
    StoreBEFloat(static_cast<uint8_t*>(p), v);
}
inline void StoreLEFloat(void* p, float v) {
    StoreLEFloat(static_cast<uint8_t*>(p), v);
}

} // namespace host::os
