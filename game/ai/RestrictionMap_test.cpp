#include "game/ai/RestrictionMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RestrictionMapTest : public testing::Test {
protected:
    void TearDown() override { RestrictionMap::Reset(); }

    // Sets the 2-bit field of cell (i, j) of a terrain layer.
    static void SetField(std::vector<unsigned char>& layer, int i, int j, int value) {
        layer[size_t(i * 256 + j / 4)] |= (unsigned char)(value << (6 - 2 * (j % 4)));
    }
};

TEST_F(RestrictionMapTest, PositionsFallInTheirCells) {
    std::vector<unsigned char> layer(RestrictionMap::kLayerBytes, 0);
    SetField(layer, 511, 511, 1);
    SetField(layer, 0, 700, 3);
    SetField(layer, 1023, 5, 1);
    SetField(layer, 600, 600, 2); // the high bit alone does not restrict
    RestrictionMap::Init(layer.data());
    struct Case {
        float x, z;
        bool restricted;
    };
    const float z700 = 8.0f * 700 - 4092.0f + 1.0f, z5 = 8.0f * 5 - 4092.0f + 1.0f;
    const float x600 = 8.0f * 600 - 4092.0f + 1.0f;
    const Case cases[] = {
        {0.0f, 0.0f, true},          // cell (511, 511)
        {4.0f, 0.0f, false},         // row 512
        {-3.9f, -3.9f, true},        // still cell (511, 511)
        {-4092.0f, z700, true},      // row 0
        {-4099.0f, z700, true},      // above -4100: still row 0
        {-4100.0f, 0.0f, true},      // outside
        {4099.9f, z5, true},         // row 1023
        {4099.9f, z5 + 8.0f, false}, // row 1023, a free cell
        {4100.0f, z5 + 8.0f, true},  // outside
        {x600, x600, false},         // field value 2
        {0.0f, 1e30f, true},         // far outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestrictionMap::GetCellRestriction(c.x, c.z), c.restricted) << c.x << ", " << c.z;
}

TEST_F(RestrictionMapTest, FieldValuesOneAndThreeRestrict) {
    std::vector<unsigned char> layer(RestrictionMap::kLayerBytes, 0);
    for (int v = 0; v < 4; ++v) SetField(layer, 512, 512 + v, v);
    RestrictionMap::Init(layer.data());
    for (int v = 0; v < 4; ++v) {
        const float z = 8.0f * float(512 + v) - 4092.0f + 4.0f;
        EXPECT_EQ(RestrictionMap::GetCellRestriction(4.0f, z), v == 1 || v == 3) << v;
    }
    // A new map replaces the old one entirely.
    std::vector<unsigned char> empty(RestrictionMap::kLayerBytes, 0);
    RestrictionMap::Init(empty.data());
    EXPECT_FALSE(RestrictionMap::GetCellRestriction(4.0f, 8.0f * 513 - 4092.0f + 4.0f));
}

TEST_F(RestrictionMapTest, EveryCellOfAMixedLayerReadsItsOwnField) {
    // Every field value at every position within a layer byte, and every bit position of a map
    // byte, in rows and columns across the whole map.
    std::vector<unsigned char> layer(RestrictionMap::kLayerBytes, 0);
    unsigned state = 12345u;
    for (unsigned char& b : layer) {
        state = state * 1103515245u + 12345u;
        b = (unsigned char)(state >> 16);
    }
    RestrictionMap::Init(layer.data());
    int restricted = 0;
    for (int i = 0; i < RestrictionMap::kWidth; i += 7) {
        for (int j = 0; j < RestrictionMap::kWidth; ++j) {
            const bool want = (layer[size_t(i * 256 + j / 4)] >> (6 - 2 * (j % 4))) & 1;
            const float x = 8.0f * float(i) - 4092.0f + 4.0f, z = 8.0f * float(j) - 4092.0f + 4.0f;
            ASSERT_EQ(RestrictionMap::GetCellRestriction(x, z), want) << i << ", " << j;
            restricted += want ? 1 : 0;
        }
    }
    EXPECT_GT(restricted, 0);
}

TEST_F(RestrictionMapTest, BeforeAnyMapNothingIsRestricted) {
    RestrictionMap::Reset();
    EXPECT_FALSE(RestrictionMap::GetCellRestriction(0.0f, 0.0f));
    EXPECT_FALSE(RestrictionMap::GetCellRestriction(1e6f, -1e6f));
}

} // namespace
