// The console video device and its camera. (Stand-in: surfaces, segments and materials as the null
// device makes them; a frame is presented by the frame hook the host installs.)
#pragma once

#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcCamera.h"

class gcVideo : public NullVideo {
public:
    gcVideo();

    KedoCamera* CreateCamera(float nearPlane, float farPlane, float fov, float zoom) override;
    KedoLight* CreateLight(const KedoLightDescriptor& desc) override;
    void Blit() override;
    void BeginScene(KedoCamera*) override;
    void EndScene(KedoCamera*) override;
    void SetRenderStates(KedoRenderState* list) override;

    // Called once a frame has been copied out for display (the host waits for the retrace there);
    // null for none.
    using PresentHook = void (*)();
    static void SetPresentHook(PresentHook hook);
    // The colour the frame is cleared to when it is copied out.
    static void SetClearColor(KedoColor color);
    static int blits;
    static int scenes;
    static int stateLists;
};

// Immediate 2D drawing in screen pixels of a 640 x 480 frame (the loading screen draws with it).
namespace gcDraw2D {
void FillRect(float x, float y, float width, float height, KedoColor color);
} // namespace gcDraw2D

// Driver end-of-run report.
void gcReportRubbish();
void gcBufferFlush();
