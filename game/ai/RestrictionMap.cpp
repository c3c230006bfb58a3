#include "game/ai/RestrictionMap.h"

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
    for (int i = 0; i < kWidth; ++i) {
        for (int j = 0; j < kWidth; ++j) {
            if ((layer[i * 256 + j / 4] >> (6 - 2 * (j % 4))) & 1)
                sMap[i * 128 + j / 8] |= uint8_t(0x80u >> (j % 8));
        }
    }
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
