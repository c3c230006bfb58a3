// How the inspecting tools print numbers: four significant digits and never a negative zero, so
// that their output compares equal across runs and machines for values that are equal in print.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace tooltext {

inline std::string Number(float v) {
    if (std::fabs(v) < 5e-5f) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", double(v));
    return text;
}

} // namespace tooltext
