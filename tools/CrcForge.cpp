#include "tools/CrcForge.h"

#include "engine/core/KedoCRC.h"

namespace {

constexpr int kLetters = 40;

uint32_t Crc(const std::string& text) {
    return CalcLowerCRC(text.c_str(), 0);
}

} // namespace

// The CRC of names of one length is affine in their bits: turning letter i from 'b' into 'c' flips
// the same bits of the CRC (delta i) whatever the other letters are. The wanted change of the CRC is
// then a sum of deltas, found by Gaussian elimination over the 40 deltas.
std::string ForgeName(const std::string& word, uint32_t crc) {
    const std::string prefix = word + "_";
    std::string name = prefix + std::string(kLetters, 'b');
    const uint32_t base = Crc(name);
    uint32_t delta[kLetters];
    for (int i = 0; i < kLetters; ++i) {
        std::string flipped = name;
        flipped[prefix.size() + size_t(i)] = 'c';
        delta[i] = Crc(flipped) ^ base;
    }
    // Reduced rows: each pivot bit has one row, with the set of letters (a 64-bit mask) that sums to it.
    uint32_t rowValue[32] = {};
    uint64_t rowLetters[32] = {};
    bool used[32] = {};
    for (int i = 0; i < kLetters; ++i) {
        uint32_t v = delta[i];
        uint64_t letters = uint64_t(1) << i;
        for (int bit = 31; bit >= 0 && v; --bit) {
            if (!(v >> bit & 1u)) continue;
            if (used[bit]) {
                v ^= rowValue[bit];
                letters ^= rowLetters[bit];
            } else {
                used[bit] = true;
                rowValue[bit] = v;
                rowLetters[bit] = letters;
                break;
            }
        }
    }
    uint32_t want = crc ^ base;
    uint64_t choice = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (!(want >> bit & 1u)) continue;
        if (!used[bit]) return "";
        want ^= rowValue[bit];
        choice ^= rowLetters[bit];
    }
    for (int i = 0; i < kLetters; ++i)
        if (choice >> i & 1u) name[prefix.size() + size_t(i)] = 'c';
    return Crc(name) == crc ? name : "";
}
