// One frame drawn through a camera and shown, for the tools, benchmarks and picture tests that draw
// outside the game's views: the video device's frame and scene brackets and the camera's scene
// bracket around the drawing, then the display copy and the wait for the next retrace.
#pragma once

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "host/vi/VI.h"

namespace presentframe {
struct NoStep {
    void operator()() const {}
};
} // namespace presentframe

// `draw` runs inside the camera's scene; `beforeScene` runs inside the frame before the scene
// opens (off-screen passes such as a shadow texture, or a viewport change); `afterCopy` runs after
// the display copy, before the wait.
template <class Draw, class BeforeScene = presentframe::NoStep, class AfterCopy = presentframe::NoStep>
void DrawPresentedFrame(KedoVideo* video, KedoCamera* camera, Draw&& draw, BeforeScene&& beforeScene = {},
                        AfterCopy&& afterCopy = {}) {
    video->BeginFrame(camera);
    beforeScene();
    video->BeginScene(camera);
    camera->SetViewMatrix();
    camera->BeginScene();
    draw();
    camera->EndScene();
    video->EndScene(camera);
    video->EndFrame(camera);
    video->Blit();
    afterCopy();
    host::vi::WaitForRetrace();
}
