// A colour: four 8-bit channels in one 32-bit word, bytes red, green, blue, alpha in memory order.
#pragma once

#include <cstdint>

struct alignas(4) KedoColor {
    std::uint8_t r, g, b, a;

    // The channels are left unset.
    KedoColor() = default;
    constexpr KedoColor(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
};

static_assert(sizeof(KedoColor) == 4);
