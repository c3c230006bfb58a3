/*
 * Makes the world terrain from a placement record and files it with the systems that use it. The
 * prototype makes named classes through CreateInstance, passing itself as their parent, and Build
 * later makes the object. Build gives the ground its heights, loaded or flat, before physics, the
 * scene or the simulation world gets the terrain.
 */
#include "game/environment/terrain/GameTerrainClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameWorlds.h"
#include "game/app/KedoPredict.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "host/os/OS.h"

namespace {
constexpr int kTerrainCategory = 5;
} // namespace

GameTerrainClass gameTerrainClass("gterrain");

GameTerrainClass::GameTerrainClass(const char* label) : GameObjectClass(label) {
    SetCategory(kTerrainCategory);
}

GameTerrainClass::GameTerrainClass(const char* name, const GameObjectClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {}

GameObjectClass* GameTerrainClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new GameTerrainClass(name, *this, file);
}

GameObject* GameTerrainClass::Build(const GameObjectDescriptor& desc) const {
    auto* terrain = new (true) GameTerrain(desc);
    // Set before loading, so the global points at this terrain even when its file fails to load.
    g_GameTerrain = terrain;
    terrain->SetClass(const_cast<GameTerrainClass*>(this));
    terrain->SetCategory(GetCategory());
    // The terrain is named after the record's class-file name, which names its terrain file.
    const char* name = InvertStrID(terrain->GetNameCRC());
    if (!name || !terrain->LoadMesh(name)) {
        host::os::Report("terrain file '%s' could not be loaded; the ground is flat\n", name ? name : "");
        terrain->DefaultMesh();
    }
    PhysicsManager::Get()->Add(terrain);
    // Skipped while a prediction is in progress or without a visible world and scene manager;
    // physics above and the simulation world below do not depend on this.
    if (!KedoPredict::inProgress && gameVisWorld && gameVisWorld->GetSceneManager())
        gameVisWorld->GetSceneManager()->Add(terrain);
    if (gameSimWorld) AttachObject(&gameSimWorld->terrain, static_cast<GameObject*>(terrain));
    return terrain;
}
