// The renderer's capture of the picture drawn so far into a texture, which screen effects then draw
// with. The console device makes the one instance; without it nothing is captured.
#pragma once

class KedoCamera;
class KedoSurface;

class KedoFrameBufferTexture {
public:
    KedoFrameBufferTexture() = default;
    virtual ~KedoFrameBufferTexture() = default;
    KedoFrameBufferTexture(const KedoFrameBufferTexture&) = delete;
    KedoFrameBufferTexture& operator=(const KedoFrameBufferTexture&) = delete;

    // Copies the frame so far into texture `which` (0 or 1); `intensityAlpha` asks for the
    // intensity-with-alpha format instead of colour.
    virtual void DriverCaptureScreen(KedoCamera* camera, int which, bool intensityAlpha) = 0;
    // The first texture for 0, else the second; nullptr before the first capture.
    virtual KedoSurface* DriverGetSurface(int which) = 0;

    static inline KedoFrameBufferTexture* sInstance = nullptr;
};
