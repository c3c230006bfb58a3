#include "game/environment/terrain/EnvironmentSceneHooks.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/app/GameWorlds.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/effects/AfterburnerManager.h"
#include "game/environment/effects/Decal.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/SkyWorldTerrain.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsContacts.h"

#include <cmath>

namespace {

// The object flags of a game object, for the shadow caster and receiver tests.
bool GameObjectFlags(const KedoObject* object, unsigned int& flags) {
    const auto* unit = KedoCast<GameObject>(object);
    if (!unit) return false;
    flags = unit->GetObjectFlags();
    return true;
}

// The world terrain's ground height under a point, for the dust patches.
bool WorldTerrainGround(float x, float z, float& height) {
    const auto* terrain = gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr;
    if (!terrain) return false;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    return terrain->GetHeightAndNormal(x, z, height, normal);
}

// A craft's speed and throttle, for its afterburner flames.
bool CraftMotion(const KedoObject* object, float& speed, float& throttle) {
    const auto* unit = KedoCast<GameObject>(object);
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    if (!physics) return false;
    const KedoVector3 v = physics->GetVelocity();
    speed = std::sqrt(DotProduct(v, v));
    throttle = physics->GetThrot();
    return true;
}

// The world terrain's ground colour under an object; white while there is no world terrain.
KedoColor WorldTerrainColour(const KedoVector3& position) {
    return g_GameTerrain ? g_GameTerrain->GetColor(position) : KedoColor(255, 255, 255, 255);
}

// The ground under a point of the terrain whose collision shape an object touched.
bool TerrainGround(const KedoObject* terrain, float x, float z, float& height, KedoVector3& normal) {
    if (!terrain || !terrain->IsTypeID(Terrain::rtti)) return false;
    return static_cast<const Terrain*>(terrain)->GetHeightAndNormal(x, z, height, normal);
}

// The world terrain as the sky reads it: the water under a point, the first water slot's colour
// and the sky's terrain settings.
bool WorldTerrainWater(float x, float z, float& level) {
    if (!g_GameTerrain) return false;
    const int slot =
        g_GameTerrain->GetWater(int(std::floor(x * GRIDS_PER_METER)), int(std::floor(z * GRIDS_PER_METER)));
    if (slot < 0 || slot >= Terrain::kWaterSlots) return false;
    level = g_GameTerrain->GetWaterInfo(slot).height;
    return true;
}

bool WorldTerrainWaterColour(KedoColor& out) {
    if (!g_GameTerrain) return false;
    const uint8_t* c = g_GameTerrain->GetWaterInfo(1).colour;
    out = KedoColor(c[0], c[1], c[2], c[3]);
    return true;
}

void WorldTerrainSkySettings(bool envMap, int layer, bool specular, const char* fade, int count,
                             char** textures) {
    if (!g_GameTerrain) return;
    g_GameTerrain->SetEnvMapInfo(envMap, layer, nullptr);
    g_GameTerrain->SetSpecularInfo(specular, fade, count, textures);
}

// The height steps of a grid vertex of the world terrain, for the scorch marks laid on it.
bool WorldTerrainHeight(int x, int z, int& steps) {
    const auto* terrain = gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr;
    if (!terrain) return false;
    steps = terrain->GetTerY(x, z);
    return true;
}

} // namespace

void EnvironmentSceneHooks::PropGeneratorUpdate() {
    PropGenerator::Update();
}

void EnvironmentSceneHooks::PropSoldierManagerRender(KedoCamera* camera) {
    if (sPropSoldierRender) sPropSoldierRender(camera);
}

bool EnvironmentSceneHooks::IsTerrain(const KedoObject* object) {
    return GameTerrain::IsTerrain(object);
}

bool EnvironmentSceneHooks::ReceiveTerrainLight(const KedoObject* object) {
    return GameTerrain::ReceiveTerrainLight(object);
}

bool EnvironmentSceneHooks::ReceiveTerrainShadow(const KedoObject* object) {
    return GameTerrain::ReceiveTerrainShadow(object);
}

bool EnvironmentSceneHooks::ReceiveStaticShadows(const KedoObject* object) {
    return ShadowManager::ReceiveStaticShadows(object);
}

bool EnvironmentSceneHooks::ReceiveDynamicShadows(const KedoObject* object) {
    return ShadowManager::ReceiveDynamicShadows(object);
}

int EnvironmentSceneHooks::GetNumShadows(ShadowCollector* collector) {
    return collector ? collector->GetNumShadows() : 0;
}

void EnvironmentSceneHooks::Collect(ShadowCollector* collector, KedoCamera* camera, KedoObject* object) {
    if (collector) collector->Collect(camera, object);
}

bool EnvironmentSceneHooks::ResetList() {
    return g_ShadowCollector.ResetList();
}

bool EnvironmentSceneHooks::NextShadow() {
    return g_ShadowCollector.NextShadow();
}

SceneShadow EnvironmentSceneHooks::GetShadow() {
    return {g_ShadowCollector.CurrentSlot().GetCamera(), g_ShadowCollector.CurrentObject(),
            g_ShadowCollector.GetLight()};
}

void EnvironmentSceneHooks::ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                                             KedoLight* light) {
    ::ShadowRenderHack(camera, shadowCamera, caster, light);
}

void InstallEnvironmentSceneHooks() {
    static EnvironmentSceneHooks hooks;
    SetSceneGameHooks(&hooks);
    GameObject::sTerrainColour = WorldTerrainColour;
    ShadowManager::sObjectFlags = GameObjectFlags;
    AfterburnerManager::sMotion = CraftMotion;
    DustEffectManager::sGround = WorldTerrainGround;
    PhysicsContacts::sGround = TerrainGround;
    SkyWorldTerrain::SetLinks({WorldTerrainWater, WorldTerrainWaterColour, WorldTerrainSkySettings});
    Decal::sTerrainHeight = WorldTerrainHeight;
    // World files find the terrain's prototype by its label alone, so nothing else names it: this
    // keeps its file, and the registration it makes, in every program that installs the hooks.
    KedoKeepLinked(gameTerrainClass);
}
