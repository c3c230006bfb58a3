// Tests only: a small disc for particle files with the engine started, a catcher of what a call
// reports, and key names made up to have the CRCs of keys that no name of the program fixes.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class ParticleDiscTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
    }
    void MountAll() {
        Mount();
        KedoFile::AddPath("/", false);
    }
};

// What `call` printed on the debug output.
template <class Call>
std::string Reported(Call call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// `prefix` and 40 letters, each 'b' or 'c', chosen so that the name's case-folded CRC is `crc`.
// The CRC of names of one length is affine in their bits, and 'b' and 'c' differ in one bit, so
// the letters are the solution of 32 linear equations over two-valued numbers.
inline std::string ForgeKey(const std::string& prefix, unsigned int crc) {
    const int n = 40;
    const std::string base = prefix + std::string(n, 'b');
    const unsigned int baseCrc = CalcLowerCRC(base.c_str(), 0);
    // Each row: the CRC change of one letter, and which letters make it up (a bit mask).
    unsigned int delta[n];
    std::uint64_t made[n];
    for (int i = 0; i < n; ++i) {
        std::string flipped = base;
        flipped[prefix.size() + i] = 'c';
        delta[i] = CalcLowerCRC(flipped.c_str(), 0) ^ baseCrc;
        made[i] = std::uint64_t(1) << i;
    }
    unsigned int want = crc ^ baseCrc;
    std::uint64_t choice = 0;
    int row = 0;
    for (int bit = 31; bit >= 0 && row < n; --bit) {
        int pivot = -1;
        for (int i = row; i < n && pivot < 0; ++i)
            if (delta[i] >> bit & 1) pivot = i;
        if (pivot < 0) continue;
        std::swap(delta[row], delta[pivot]);
        std::swap(made[row], made[pivot]);
        for (int i = 0; i < n; ++i) {
            if (i != row && (delta[i] >> bit & 1)) {
                delta[i] ^= delta[row];
                made[i] ^= made[row];
            }
        }
        if (want >> bit & 1) {
            want ^= delta[row];
            choice ^= made[row];
        }
        ++row;
    }
    std::string name = base;
    for (int i = 0; i < n; ++i)
        if (choice >> i & 1) name[prefix.size() + i] = 'c';
    return name;
}
