// The renderer's answers to the scene manager's calls into the frame's drawing.
#include "engine/render/RendererSceneHooks.h"

#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/scene/scenemanager/SceneHooks.h"

namespace {

class RendererSceneHooks : public SceneRenderHooks {
public:
    void SpriteCacheRenderAll(KedoCamera* camera) override { KedoSpriteCache::RenderAll(camera); }
    void DriverCaptureScreen(KedoCamera* camera, int which, bool flag) override {
        if (KedoFrameBufferTexture::sInstance)
            KedoFrameBufferTexture::sInstance->DriverCaptureScreen(camera, which, flag);
    }
};

} // namespace

void InstallRendererSceneHooks() {
    // Hooks registered before the renderer started (a test's) stay.
    static RendererSceneHooks hooks;
    if (!SceneRenderHooksRegistered()) SetSceneRenderHooks(&hooks);
}
