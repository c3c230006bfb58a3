#include "game/environment/ColorUtil.h"

#include <cmath>
#include <cstdint>

KedoColor ColorUtil::HSV_to_RGB(const KedoColor& hsv) {
    // The hue circle is six sectors; hue 0 is taken as the end of the last one (still red).
    float h = 6.0f * float(hsv.r) / 255.0f;
    const float s = float(hsv.g) / 255.0f;
    const float v = float(hsv.b) / 255.0f;
    if (h <= 0.0f) h += 6.0f;
    const int i = int(std::floor(h));
    float f = h - float(i);
    if ((i & 1) == 0) f = 1.0f - f;
    const float m = v * (1.0f - s);
    const float n = v * (1.0f - s * f);
    float r, g, b;
    switch (i) {
    case 1:
        r = n, g = v, b = m;
        break;
    case 2:
        r = m, g = v, b = n;
        break;
    case 3:
        r = m, g = n, b = v;
        break;
    case 4:
        r = n, g = m, b = v;
        break;
    case 5:
        r = v, g = m, b = n;
        break;
    default:
        r = v, g = n, b = m;
        break; // sectors 0 and 6
    }
    return KedoColor(std::uint8_t(255.0f * r), std::uint8_t(255.0f * g), std::uint8_t(255.0f * b), hsv.a);
}
