// The console's capture of the embedded frame buffer at half resolution into one of two textures,
// which screen effects (refraction, energy, distortion particles) then draw with.
#pragma once

#include <cstdint>

#include "engine/render/KedoFrameBufferTexture.h"

class gcNativeSurface;

class gcFrameBufferTexture : public KedoFrameBufferTexture {
public:
    // Makes KedoFrameBufferTexture::sInstance when there is none.
    static void Create();

    gcFrameBufferTexture() = default;
    // Destroys both textures; clears sInstance when it is this one.
    ~gcFrameBufferTexture() override;

    // Box-filters the frame (the video device's mode size) down to half size into texture `which`
    // (0 first, else second): RGB565, or IA8 when intensityAlpha is set. A changed mode size remakes
    // both textures.
    void DriverCaptureScreen(KedoCamera* camera, int which, bool intensityAlpha) override;
    // The first texture for 0, else the second; null before the first capture.
    KedoSurface* DriverGetSurface(int which) override;

    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }

private:
    void DestroyTextures();

    gcNativeSurface* mFirst = nullptr;
    gcNativeSurface* mSecond = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
};
