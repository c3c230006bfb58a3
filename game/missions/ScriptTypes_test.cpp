// The script API's value types: built in place the way the scripts write them, copied as plain values.
#include "game/missions/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<Vector> && std::is_trivially_copyable_v<Quat> &&
              std::is_trivially_copyable_v<Target> && std::is_trivially_copyable_v<Matrix>);
static_assert(sizeof(Vector) == 12 && sizeof(Quat) == 16 && sizeof(Target) == 16 && sizeof(Matrix) == 64);

TEST(ScriptTypes, ConstructorsStoreTheirArgumentsInOrder) {
    const Vector v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    const Quat q(0.0f, 0.0f, -1.0f, 0.0f); // w first
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, -1.0f);
    EXPECT_EQ(q.z, 0.0f);
    const Target t(7, Vector(0, 5, -10));
    EXPECT_EQ(t.handle, 7);
    EXPECT_EQ(t.offset.y, 5.0f);
    EXPECT_EQ(t.offset.z, -10.0f);
    // The defaults: the identity rotation, no object, no offset.
    EXPECT_EQ(Quat().w, 1.0f);
    EXPECT_EQ(Quat().x + Quat().y + Quat().z, 0.0f);
    EXPECT_EQ(Target().handle, 0);
    // The brace forms read the same.
    const Target braced{7, {0, 5, -10}};
    EXPECT_EQ(std::memcmp(&braced, &t, sizeof t), 0);
    EXPECT_EQ((Quat{0.0f, 0.0f, -1.0f, 0.0f}).y, q.y);
}

TEST(ScriptTypes, CopiesKeepEveryBit) {
    // A quiet NaN with a payload, a negative zero, a denormal, infinities.
    const std::uint32_t patterns[] = {0x7fc12345u, 0x80000000u, 0x00000001u,
                                      0xff800000u, 0x7f800000u, 0xffffffffu};
    Matrix from;
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t bits = patterns[i % std::size(patterns)] ^ std::uint32_t(i & 1 ? 0 : i << 8);
        std::memcpy(&from.m[i], &bits, sizeof bits);
    }
    const Matrix copied(from);
    Matrix assigned;
    assigned = from;
    EXPECT_EQ(std::memcmp(&copied, &from, sizeof from), 0);
    EXPECT_EQ(std::memcmp(&assigned, &from, sizeof from), 0);

    Vector v(-0.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f);
    Vector w;
    w = v;
    EXPECT_TRUE(std::signbit(w.x));
    EXPECT_TRUE(std::isnan(w.y));
    EXPECT_EQ(w.z, 4.0f);
}

} // namespace
