// What the scene manager asks of the libraries above it. The scene library never links the renderer
// or the game, so each of them registers an implementation of these interfaces at start-up; until it
// does, the defaults answer as if nothing were there: no terrain, no shadows, no props, no sprites,
// no frame-buffer texture, view 0. Whether an object moves is asked of the object itself
// (KedoObject::IsProcedural), so it needs no hook.
#pragma once

class KedoCamera;
class KedoLight;
class KedoObject;
class ShadowCollector; // the game's; the scene manager only passes it back

// Calls into the renderer's drawing of the whole frame.
class SceneRenderHooks {
public:
    virtual ~SceneRenderHooks() = default;

    // KedoSpriteCache::RenderAll: draws the sprites gathered for the camera.
    virtual void SpriteCacheRenderAll(KedoCamera*) {}
    // KedoFrameBufferTexture::sInstance->DriverCaptureScreen(camera, frame, flag): copies the
    // camera's picture so far into the one frame-buffer texture; nothing when none was made.
    virtual void DriverCaptureScreen(KedoCamera*, int, bool) {}
};

// One collected shadow of the game's shadow collector, as its iteration stands.
struct SceneShadow {
    KedoCamera* shadowCamera = nullptr; // the camera of the shadow's manager
    KedoObject* object = nullptr;       // the caster
    KedoLight* light = nullptr;         // the collector's light
};

// Calls into the game: its application core, views, world environment and background armies.
class SceneGameHooks {
public:
    virtual ~SceneGameHooks() = default;

    // AddObjectRenderProfile: records a drawn object while the render profile is shown.
    virtual void AddObjectRenderProfile(KedoObject*) {}
    // ViewManager::GetCurrentView.
    virtual int GetCurrentView() { return 0; }
    // PropGenerator::Update: the per-frame foliage update.
    virtual void PropGeneratorUpdate() {}
    // PropSoldierManager::Render: the background armies.
    virtual void PropSoldierManagerRender(KedoCamera*) {}

    // GameTerrain::IsTerrain, ReceiveTerrainLight, ReceiveTerrainShadow.
    virtual bool IsTerrain(const KedoObject*) { return false; }
    virtual bool ReceiveTerrainLight(const KedoObject*) { return false; }
    virtual bool ReceiveTerrainShadow(const KedoObject*) { return false; }
    // ShadowManager::ReceiveStaticShadows, ReceiveDynamicShadows.
    virtual bool ReceiveStaticShadows(const KedoObject*) { return false; }
    virtual bool ReceiveDynamicShadows(const KedoObject*) { return false; }

    // The collector handed to CollectShadows: its wanted number of shadows, and Collect.
    virtual int GetNumShadows(ShadowCollector*) { return 0; }
    virtual void Collect(ShadowCollector*, KedoCamera*, KedoObject*) {}
    // The global collector g_ShadowCollector: ResetList restarts the walk over its shadows (false
    // when there are none), NextShadow steps it (false at the end), GetShadow reads the current one.
    virtual bool ResetList() { return false; }
    virtual bool NextShadow() { return false; }
    virtual SceneShadow GetShadow() { return {}; }
    // ShadowRenderHack: the world terrain draws one caster's shadow into the camera's view.
    virtual void ShadowRenderHack(KedoCamera*, KedoCamera*, KedoObject*, KedoLight*) {}
};

// The registered hooks, or the defaults; registering null restores the defaults. Set once at start-up,
// by the renderer and the game respectively, and read on every frame.
SceneRenderHooks& GetSceneRenderHooks();
void SetSceneRenderHooks(SceneRenderHooks* hooks);
// Whether anything but the defaults is registered.
bool SceneRenderHooksRegistered();
SceneGameHooks& GetSceneGameHooks();
void SetSceneGameHooks(SceneGameHooks* hooks);
