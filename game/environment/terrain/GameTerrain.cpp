#include "game/environment/terrain/GameTerrain.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoTerrain.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/ai/RestrictionMap.h"
#include "game/app/GameWorlds.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObjectClass.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(GameTerrain);

namespace {

// The type id of the flight physics, which never takes the terrain's light or shadow.
constexpr unsigned int kFlyerPhysicsId = CalcLowerCRC("FlyerPhysics", 0);

bool IsFlyer(const KedoObject& object) {
    const KedoTransform* physics = object.GetTransform();
    return physics && physics->IsTypeID(kFlyerPhysicsId);
}

bool Positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}

// Why a loaded grid cannot serve height queries, or empty. The heights are looked up by array
// index between the bounds, so the bounds must lie inside the stored square; the world size masks
// grid coordinates, so it must be a power of two.
std::string GridFault(const KedoHeightMap& map, int64_t low, int64_t high) {
    const int size = map.worldSize;
    if (size < 4 || size > (1 << 20) || (size & (size - 1)) != 0)
        return "world size " + std::to_string(size) + " is not a power of two from 4 to 1048576";
    if (!Positive(map.metersPerGrid) || !Positive(map.heightGranularity))
        return "metres per grid and height granularity must be above 0";
    if (!map.heightRows || low < 0 || high < low || high - low >= map.samples || high > INT32_MAX)
        return "extents " + std::to_string(map.minX) + " to " + std::to_string(map.maxX) +
               " do not fit its " + std::to_string(map.samples) + " x " + std::to_string(map.samples) +
               " heights";
    return {};
}

} // namespace

GameTerrain* g_GameTerrain = nullptr;

GameTerrain::GameTerrain(const GameObjectDescriptor& desc) : Terrain(desc) {
    SetHidesNone();
}

GameTerrain::~GameTerrain() {
    ReleaseTerrain();
    DecalManager::Destroy();
    PropGenerator::Destroy();
    // The world terrain must not outlive its object: shadow requests would reach freed memory.
    if (g_GameTerrain == this) g_GameTerrain = nullptr;
}

void GameTerrain::ReleaseTerrain() {
    // The rows and the foliage map belong to the renderer terrain.
    mHeightRows = nullptr;
    mFoliage = nullptr;
    mLowBound = kDefaultLowBound;
    mHighBound = kDefaultHighBound;
    SetHeightTable({});
    mBlockHighs.clear();
    if (mTerrain) mTerrain->Release();
    mTerrain = nullptr;
}

void GameTerrain::RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const {
    if (mTerrain) mTerrain->RenderAll(camera, world, flags);
    DecalManager::Update(KedoTime::GetStep());
    DecalManager::Render(camera);
}

void GameTerrain::SetEnvMapInfo(bool enable, int index, KedoTerrainEnvMapCallback callback) {
    if (mTerrain && gameVisWorld) mTerrain->SetEnvMapInfo(gameVisWorld->GetVideo(), enable, index, callback);
}

void GameTerrain::SetSpecularInfo(bool enable, const char* texture, int count, char** masks) {
    if (mTerrain && gameVisWorld)
        mTerrain->SetSpecularInfo(gameVisWorld->GetVideo(), enable, texture, count, masks);
}

void GameTerrain::EnableDetail(bool on) {
    if (mTerrain) mTerrain->EnableDetail(on);
}

int GameTerrain::GetTerY(int x, int z) const {
    // Without a terrain file there are no heights to read.
    if (!mHeightRows) return GetDefaultHeight();
    return GetHeightTable().GetReader()(x, z);
}

KedoColor GameTerrain::GetColor(const KedoVector3& position) const {
    return mTerrain ? mTerrain->GetColor(position) : GetDefaultColor();
}

void GameTerrain::ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                                   KedoLight* light) {
    if (mTerrain) mTerrain->ShadowRenderHack(camera, shadowCamera, caster, light);
}

bool GameTerrain::LoadMesh(const char* name) {
    ReleaseTerrain();
    PropGenerator::Destroy();
    KedoVideo* video = gameVisWorld ? gameVisWorld->GetVideo() : nullptr;
    if (!video || !name) return false;
    // The video device takes a writable name.
    std::string file = name;
    KedoTerrain* terrain = video->CreateTerrain(file.data());
    if (!terrain) return false;
    const KedoHeightMap* map = terrain->GetHeightMap();
    // The file's extents may lie anywhere in 32 bits: the bounds are worked out in 64 so that
    // extents near the top of the range are refused instead of wrapping round.
    const int64_t low = map ? int64_t{map->minX} + 512 : 0;
    const int64_t high = map ? int64_t{map->maxX} + 511 : -1;
    const std::string fault = map ? GridFault(*map, low, high) : "it holds no height map";
    if (!fault.empty()) {
        host::os::Report("terrain '%s': %s\n", name, fault.c_str());
        terrain->Release();
        return false;
    }
    mTerrain = terrain;
    mHeightRows = map->heightRows;
    mFoliage = map->foliage;
    mLowBound = int(low);
    mHighBound = int(high);
    HeightTable table{mHeightRows, mLowBound, mHighBound};
    table.KeepBlockHighs(mBlockHighs);
    SetHeightTable(table);
    SetWorldGrid(map->worldSize, map->metersPerGrid, map->heightGranularity);
    SetExtents(map->minX, map->minZ, map->maxX, map->maxZ);
    PropGenerator::Setup(this, mFoliage, name);
    // The zones live on only in the AI's restriction map; the renderer terrain keeps the grids.
    RestrictionMap::Init(map->noGoZones);
    ReleaseZones();
    DecalManager::Create();
    return true;
}

bool GameTerrain::IsTerrain(const KedoObject* object) {
    return object && object == g_GameTerrain;
}

bool GameTerrain::ReceiveTerrainLight(const KedoObject* object) {
    if (!object || !object->IsTypeID(GameObject::rtti)) return false;
    if (MultiplayerManager::IsEnabled()) return false;
    const auto* unit = static_cast<const GameObject*>(object);
    if (!(unit->GetObjectFlags() & OBJECT_FLAG_RCV_TERRAIN_LIGHT)) return false;
    const GameObjectClass* cls = unit->GetClass();
    if (!cls || (cls->GetCategory() != 1 && cls->GetCategory() != 2)) return false;
    if (unit->GetObjectFlags() & OBJECT_FLAG_STATIC) return false;
    return !IsFlyer(*unit);
}

bool GameTerrain::ReceiveTerrainShadow(const KedoObject* object) {
    if (!object || !object->IsTypeID(GameObject::rtti)) return false;
    if (MultiplayerManager::IsEnabled()) return false;
    const auto* unit = static_cast<const GameObject*>(object);
    if ((unit->GetObjectFlags() & OBJECT_FLAG_STATIC) || IsFlyer(*unit)) return false;
    return (unit->GetObjectFlags() & OBJECT_FLAG_RCV_TERRAIN_SHADOW) != 0;
}

void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster, KedoLight* light) {
    if (!g_GameTerrain || caster == g_GameTerrain) return;
    g_GameTerrain->ShadowRenderHack(camera, shadowCamera, caster, light);
}
