// A small texture-blit layer for movie frames: an image record holding a console texture and its
// pixels, locked for writing, and drawn as a screen-aligned quad with alpha.
#pragma once

#include <cstdint>

#include "engine/render/gc/gcOverlay2D.h"

// Pixel types.
constexpr uint32_t kRADImageRGBA8 = 0;
constexpr uint32_t kRADImageRGBA8Alpha = 1;
constexpr uint32_t kRADImageRGB565 = 2;
constexpr uint32_t kRADImageRGB5A3 = 3;
constexpr uint32_t kRADImageNone = 4;

struct RAD3DIMAGE {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t hasAlpha = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t pixelType = 0;
    void* pixels = nullptr;
    uint32_t bufferSize = 0;
    gcOverlayTexture texture;
};

using RADAllocFn = void* (*)(unsigned long bytes);
using RADFreeFn = void (*)(void* block);

// Null when the size is 0 or memory runs out. `alloc` null: the engine heap.
RAD3DIMAGE* Open_RAD_3D_image(void* context, uint32_t width, uint32_t height, uint32_t type,
                              RADAllocFn alloc);
void Close_RAD_3D_image(RAD3DIMAGE* image, RADFreeFn free);
bool Lock_RAD_3D_image(RAD3DIMAGE* image, void** pixels, uint32_t* pitch, uint32_t* type);
void Unlock_RAD_3D_image(RAD3DIMAGE* image);
void Start_RAD_3D_frame();
void Blit_RAD_3D_image(RAD3DIMAGE* image, float x, float y, float w, float h, float alpha);
void End_RAD_3D_frame();
