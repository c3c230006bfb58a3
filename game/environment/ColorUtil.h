// Colour conversions for colours that descriptions give as hue, saturation and value.
#pragma once

#include "engine/core/KedoColor.h"

class ColorUtil {
public:
    // r, g and b of `hsv` hold hue, saturation and value (0..255 each); alpha is copied.
    static KedoColor HSV_to_RGB(const KedoColor& hsv);
};
