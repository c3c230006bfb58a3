// How the inspecting tools print numbers: four significant digits and never a negative zero, so
// that their output compares equal across runs and machines for values that are equal in print.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tooltext {

inline std::string Number(float v) {
    if (std::fabs(v) < 5e-5f) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", double(v));
    return text;
}

// A whole argument as a finite number; false for anything else.
inline bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace tooltext
