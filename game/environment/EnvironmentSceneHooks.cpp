#include "game/environment/EnvironmentSceneHooks.h"

#include "game/app/GameWorlds.h"
#include "game/environment/Decal.h"
#include "game/environment/GameTerrain.h"
#include "game/environment/GameTerrainClass.h"
#include "game/objects/PhysicsContacts.h"

namespace {

// The world terrain's ground colour under an object; white while there is no world terrain.
KedoColor WorldTerrainColour(const KedoVector3& position) {
    return g_GameTerrain ? g_GameTerrain->GetColor(position) : KedoColor(255, 255, 255, 255);
}

// The ground under a point of the terrain whose collision shape an object touched.
bool TerrainGround(const KedoObject* terrain, float x, float z, float& height, KedoVector3& normal) {
    if (!terrain || !terrain->IsTypeID(Terrain::rtti)) return false;
    return static_cast<const Terrain*>(terrain)->GetHeightAndNormal(x, z, height, normal);
}

// The height steps of a grid vertex of the world terrain, for the scorch marks laid on it.
bool WorldTerrainHeight(int x, int z, int& steps) {
    const auto* terrain = gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr;
    if (!terrain) return false;
    steps = terrain->GetTerY(x, z);
    return true;
}

} // namespace

bool EnvironmentSceneHooks::IsTerrain(const KedoObject* object) {
    return GameTerrain::IsTerrain(object);
}

bool EnvironmentSceneHooks::ReceiveTerrainLight(const KedoObject* object) {
    return GameTerrain::ReceiveTerrainLight(object);
}

bool EnvironmentSceneHooks::ReceiveTerrainShadow(const KedoObject* object) {
    return GameTerrain::ReceiveTerrainShadow(object);
}

void EnvironmentSceneHooks::ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                                             KedoLight* light) {
    ::ShadowRenderHack(camera, shadowCamera, caster, light);
}

void InstallEnvironmentSceneHooks() {
    static EnvironmentSceneHooks hooks;
    SetSceneGameHooks(&hooks);
    GameObject::sTerrainColour = WorldTerrainColour;
    PhysicsContacts::sGround = TerrainGround;
    Decal::sTerrainHeight = WorldTerrainHeight;
    // World files find the terrain's prototype by its label alone, so nothing else names it: this
    // keeps its file, and the registration it makes, in every program that installs the hooks.
    static GameObjectClass* volatile terrainPrototype = &gameTerrainClass;
    (void)terrainPrototype;
}
