/*
 * Draws a battle viewport or an interface-only frame through a camera that the view has already
 * placed. A battle viewport goes through shadow maps, sky, scene and effects in that order, with
 * the current view's interface hooks on top. Split screen changes the path: shadow casters are not
 * collected here, and blur, screen capture and distortion are left out. Both frame functions draw
 * nothing without a camera or a running world, and both count frames in the world's
 * renderedFrames.
 */
#include "game/views/player/RenderView.h"

#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/BlurManager.h"
#include "game/environment/effects/HeatHazeManager.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"
#include "game/environment/particles/ParticleLightCache.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/weather/RainClass.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/IFace.h"
#include "game/views/ViewManager.h"

namespace {

// Split-screen multiplayer: the academy shares one view and draws as a single player does.
bool SplitScreen() {
    return MultiplayerManager::IsEnabled() &&
           MultiplayerManager::GetGameMode() != MultiplayerManager::kModeAcademy;
}

// Only the battle view asks this switch; the interface-only frame depends on the view manager's
// visibility alone.
bool InterfaceOn() {
    return !RenderViewLinks::interfaceOn || RenderViewLinks::interfaceOn();
}

} // namespace

void DrawInterfaces(KedoCamera* camera) {
    if (ViewManager::IsInterfaceVisible()) GameFeature::RenderAll(camera);
}

void RenderExternalView(KedoCamera* camera, int newFrame, bool) {
    // Copied ahead of the early return, so the sprites follow the sun even when this call draws
    // nothing.
    if (RenderViewLinks::sunVector) KedoSpriteCache::sSunDir = *RenderViewLinks::sunVector;
    if (RenderViewLinks::sunColor) KedoSpriteCache::sSunColor = *RenderViewLinks::sunColor;
    GameVisWorld* world = gameVisWorld;
    if (!world || !world->running || !camera) return;
    KedoVideo* video = KedoCamera::mVideo;
    const bool split = SplitScreen();
    // With two viewports the calls pass 1 and then 0, and the count rises by one. Doing this again
    // for the second would present a half-drawn picture and clear the depth in mid-frame.
    if (newFrame) {
        world->renderedFrames += 1;
        KedoValue::Record(world->renderedFrames, KedoValue::kUnchecked);
        if (video) {
            video->Blit();
            video->ClearZBuffer();
        }
        ViewManager::FramePresented();
        // Each update swaps the halves of the light buffer, so a second one in the same frame
        // would swap them back.
        ParticleLightCache::Update(camera);
    }
    camera->SetViewMatrix();

    // Sprites are off and the shadow state is on only while the maps are made; both are put back
    // before the first scene pass, which must draw normally.
    KedoSpriteCache::Enable(false);
    KedoSceneManager::sRenderShadowState = true;
    // Split screen: the multiplayer view collects every viewport's casters before the first.
    if (split) {
        // The maps are made once, on the first viewport, and serve the later ones of that frame.
        if (newFrame) g_ShadowCollector.GenerateMaps(camera);
    } else {
        g_ShadowCollector.BeginFrame(camera);
        world->CollectShadows(camera, &g_ShadowCollector);
        g_ShadowCollector.GenerateMaps(camera);
    }
    KedoSceneManager::sRenderShadowState = false;
    KedoSpriteCache::Enable(true);

    // The sky goes first so that the scene is drawn over it.
    camera->BeginScene();
    Draw_Sky(camera, 0);
    camera->EndScene();

    camera->BeginScene();
    world->SceneRender(camera);
    camera->EndScene();

    camera->BeginScene();
    RainClass::Render(camera);
    // The features submit before the sprite cache is drawn, so sprites they queue still appear in
    // this view.
    GameFeature::SubmitAll(camera);
    KedoSpriteCache::RenderAll(camera);
    if (!split) {
        BlurManager::Render(camera);
        if (KedoFrameBufferTexture::sInstance) {
            // The capture holds the sky, scene, weather and sprites drawn so far. It must precede
            // the haze and distortion; the particles and interface come later and so are not in
            // it.
            KedoFrameBufferTexture::sInstance->DriverCaptureScreen(camera, 0, false);
            HeatHazeManager::Render(camera);
            KedoParticleCache::RenderAllDistortion(camera);
        }
    }
    ParticleGeometryMeshCache::RenderAll(camera);
    KedoParticleCache::RenderAll(camera);
    // Drawn after the particles so that they can't cover it. Both the switch here and the
    // visibility test in DrawInterfaces must allow it.
    if (InterfaceOn()) DrawInterfaces(camera);
    if (newFrame) {
        const bool safeFrame = RenderViewLinks::showSafeFrame && *RenderViewLinks::showSafeFrame;
        // Tests multiplayer itself and not split, so the academy goes without the safe frame too.
        if (safeFrame && !MultiplayerManager::IsEnabled()) IFace::RenderSafeFrame(camera);
    }
    camera->EndScene();

    // Closes the BeginFrame above, which split screen does not call here.
    if (!split) g_ShadowCollector.EndFrame();
    DrawTextUtil::Draw(camera, ".", 0.0f, 470.0f, -1, 1.0f, 1.0f);
    // Effects of the view may have changed the fog; the next view starts from the sky's.
    RestoreSkyFog();
}

// There is no newFrame argument: each call presents, clears and counts a whole frame, so it should
// run once per frame.
void RenderInterfaceView(KedoCamera* camera) {
    GameVisWorld* world = gameVisWorld;
    if (!world || !world->running || !camera) return;
    static KedoRenderState fogOff[] = {{17u, 0}, {}};
    static KedoRenderState fogOn[] = {{17u, 1}, {}};
    world->renderedFrames += 1;
    ViewManager::FramePresented();
    KedoVideo* video = KedoCamera::mVideo;
    if (video) {
        video->SetRenderStates(fogOff);
        // The finished picture must be presented before the black fill, which would otherwise wipe
        // it out unseen.
        video->Blit();
        video->ClearZBuffer();
        video->BlitFill(KedoColor(0, 0, 0, 255));
    }
    camera->SetViewMatrix();
    camera->BeginScene();
    DrawInterfaces(camera);
    camera->EndScene();
    // Render states stay set on the device, so fog is switched back on for whatever is drawn next.
    if (video) video->SetRenderStates(fogOn);
}
