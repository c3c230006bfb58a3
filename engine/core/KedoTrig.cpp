// The sine table and the inverse trigonometric wrappers.
#include "engine/core/KedoTrig.h"

#include <cmath>

#include "engine/core/KedoScalar.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Taylor series about 0, evaluated by Horner's rule from the smallest term up; for |x| <= pi/4 the
// truncation error is far below a double's rounding, so each entry rounds to the same float as the
// true value (the unit test checks every entry against the library sine).
constexpr double SinSeries(double x) {
    const double x2 = x * x;
    double sum = 1.0;
    for (int n = 12; n >= 1; --n) sum = 1.0 - x2 / ((2.0 * n) * (2.0 * n + 1.0)) * sum;
    return x * sum;
}

constexpr double CosSeries(double x) {
    const double x2 = x * x;
    double sum = 1.0;
    for (int n = 12; n >= 1; --n) sum = 1.0 - x2 / ((2.0 * n - 1.0) * (2.0 * n)) * sum;
    return sum;
}

// Each entry is reduced to an angle in [0, pi/4] by the symmetries of the sine, so the quarter, half
// and three-quarter turns come out exactly 1, +0 and -1.
constexpr float Entry(int i) {
    const int quadrant = i / 2048;
    const int step = i % 2048;
    const int j = (quadrant & 1) ? 2048 - step : step; // sin(pi/2 + a) = sin(pi/2 - a)
    const double v = j <= 1024 ? SinSeries(kPi * j / 4096.0) : CosSeries(kPi * (2048 - j) / 4096.0);
    return static_cast<float>(quadrant >= 2 ? 0.0 - v : v); // 0.0 - v keeps the half turn at +0
}

constexpr std::array<float, 8192> MakeTable() {
    std::array<float, 8192> table{};
    for (int i = 0; i < 8192; ++i) table[i] = Entry(i);
    return table;
}

} // namespace

constexpr std::array<float, 8192> SinCosTable = MakeTable();

float Kedo_acos(float c) {
    return static_cast<float>(std::acos(static_cast<double>(clamp(c, -1.0f, 1.0f))));
}

float Kedo_asin(float s) {
    return static_cast<float>(std::asin(static_cast<double>(clamp(s, -1.0f, 1.0f))));
}

float Kedo_atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
