#include "game/ai/RestrictionMap.h"

#include <array>
#include <cstring>

uint8_t RestrictionMap::sMap[RestrictionMap::kBytes];
int RestrictionMap::mWidth = 0;
int RestrictionMap::mNumCells = 0;
float RestrictionMap::mCellSize = 8.0f;
float RestrictionMap::mCellSizeAspect = 0.125f;

void RestrictionMap::Init(const unsigned char* layer) {
    mWidth = kWidth;
    mNumCells = kBytes;
    mCellSize = 8.0f;
    mCellSizeAspect = 0.125f;
    std::memset(sMap, 0, sizeof sMap);
    if (!layer) return;
    // A layer byte holds four cells, a map byte eight: each pair of layer bytes makes one map byte,
    // the first byte's four low field bits giving its high nibble.
    static const auto kNibble = [] {
        std::array<uint8_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            for (int k = 0; k < 4; ++k) {
                if ((b >> (6 - 2 * k)) & 1) table[size_t(b)] |= uint8_t(0x8u >> k);
            }
        }
        return table;
    }();
    for (int n = 0; n < kBytes; ++n)
        sMap[n] = uint8_t((kNibble[layer[2 * n]] << 4) | kNibble[layer[2 * n + 1]]);
}

void RestrictionMap::Reset() {
    mWidth = 0;
    mNumCells = 0;
    std::memset(sMap, 0, sizeof sMap);
}

bool RestrictionMap::GetCellRestriction(float x, float z) {
    if (sQuery) return sQuery(x, z);
    if (mWidth == 0) return false;
    const float half = float(mWidth / 2) - 0.5f;
    const float fi = x * mCellSizeAspect + half, fj = z * mCellSizeAspect + half;
    // Compared before converting, so that a far or undefined position is outside, never an
    // overflowing conversion.
    if (!(fi > -1.0f && fi < float(mWidth)) || !(fj > -1.0f && fj < float(mWidth))) return true;
    const int i = int(fi), j = int(fj);
    if (i < 0 || i >= mWidth || j < 0 || j >= mWidth) return true;
    return (sMap[i * 128 + j / 8] >> (7 - j % 8)) & 1;
}
