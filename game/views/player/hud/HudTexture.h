// The HUD's images: loaded through the cameras' video device for a mission's lifetime.
#pragma once

#include <cstdint>

class KedoSurface;

class HudTexture {
public:
    // The named image with one reference for the caller; null without a video device or image.
    // The conversion word is the loading context's second word.
    static KedoSurface* Load(const char* name, uint32_t conversion = 1);
    // Releases the reference and clears the pointer.
    static void Drop(KedoSurface*& surface);
};
