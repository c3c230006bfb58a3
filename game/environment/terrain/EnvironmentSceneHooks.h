// The world environment's answers to the scene manager: which object is the world terrain, which
// objects take its light and shadow, and the terrain's drawing of collected shadows.
#pragma once

#include "engine/scene/scenemanager/SceneHooks.h"

class EnvironmentSceneHooks : public SceneGameHooks {
public:
    void PropGeneratorUpdate() override;
    void PropSoldierManagerRender(KedoCamera* camera) override;
    bool IsTerrain(const KedoObject* object) override;
    bool ReceiveTerrainLight(const KedoObject* object) override;
    bool ReceiveTerrainShadow(const KedoObject* object) override;
    bool ReceiveStaticShadows(const KedoObject* object) override;
    bool ReceiveDynamicShadows(const KedoObject* object) override;
    int GetNumShadows(ShadowCollector* collector) override;
    void Collect(ShadowCollector* collector, KedoCamera* camera, KedoObject* object) override;
    bool ResetList() override;
    bool NextShadow() override;
    SceneShadow GetShadow() override;
    void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                          KedoLight* light) override;

    // The background armies' drawing, registered by the mission runtime above this library.
    static inline void (*sPropSoldierRender)(KedoCamera*) = nullptr;
};

// Registers the environment's hooks with the scene manager, the world terrain's colour with the
// objects drawn in terrain light and the terrain's ground with the physics contacts; called once
// at start-up.
void InstallEnvironmentSceneHooks();
