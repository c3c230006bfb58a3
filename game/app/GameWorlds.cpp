/*
 * Builds, feeds and empties the two global worlds a mission runs in. The simulation world holds
 * references on the players, terrain and registered objects; the visual world holds the video
 * device, scene manager, camera, mesh cache and sound list. The visual world's constructor hands
 * three file-local callbacks to the drawing code, and its destructor withdraws them before it
 * releases what they reach. Those callbacks go through gameVisWorld and cope with it being null.
 * Flush on either world drops the mission's contents but keeps the world usable for the next one.
 */
#include "game/app/GameWorlds.h"

#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoProfiler.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcFrameBufferTexture.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/mesh/ObjectBuildUtils.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/NetGame.h"
#include "game/app/SoundList.h"
#include "game/app/Team.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/ViewManager.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundEngine.h"

GameSimWorld* gameSimWorld = nullptr;
GameVisWorld* gameVisWorld = nullptr;

// Stays 0 until the first GameSimWorld is constructed, so RemoveControl has its proper key only
// from then on.
unsigned int GameSimWorld::CRC_CONTROLLER = 0;
// While no physics world has registered itself here, PhysicsUpdate does nothing.
GameSimWorld::PhysicsUpdateFunction GameSimWorld::sPhysicsUpdate = nullptr;

GameSimWorld::GameSimWorld(const char* name) {
    SetName(name);
    NetGame::Init();
    CRC_CONTROLLER = CalcStrID("controller", 0);
}

// Flush deletes the team controller manager before the loader that supplied its factory is
// flushed.
GameSimWorld::~GameSimWorld() {
    Flush();
    TeamControllerManagerLoader::Flush();
    // The destructor clears the instance.
    delete KedoFrameBufferTexture::sInstance;
}

// The count changes only when a slot goes from empty to occupied or back. Replacing the player in
// slot 0 by another leaves it at 1, and clearing an empty slot leaves it alone. A slot outside 0
// to 3 is ignored.
void GameSimWorld::SetPlayer(GameEntity* obj, int slot) {
    if (slot < 0 || slot > 3) return;
    // Both tests look at the slot's old occupant, so they have to run before AttachObject
    // overwrites it.
    if (obj && !players[slot]) ++playerCount;
    if (!obj && players[slot]) --playerCount;
    AttachObject(&players[slot], obj);
    // The slot's camera is given the new occupant, a null one included, so it does not go on
    // following the old one.
    if (GameCamera* camera = GameCamera::Instance(slot)) camera->SetupCameraData(obj);
}

void GameSimWorld::Flush() {
    // The next world, a restart of this one included, counts its turns from 0 again.
    turnNumber = 0;
    // The manager goes first, while the registry, terrain and player slots still hold their
    // objects.
    if (teamControllerManager) {
        delete teamControllerManager;
        teamControllerManager = nullptr;
    }
    objectList.RemoveAll();
    pathList.RemoveAll();
    AttachObject(&terrain, static_cast<GameEntity*>(nullptr));
    for (int s = 0; s < 4; ++s) {
        // Counted down before the slot is cleared, as in SetPlayer; once all four slots are done
        // the count is back at 0.
        if (players[s]) --playerCount;
        AttachObject(&players[s], static_cast<GameEntity*>(nullptr));
        GameCamera::Instance(s)->SetupCameraData(nullptr);
    }
}

// Replaces the current manager, which gets its Cleanup before it is deleted. When the loader has
// no factory for the name, the world is left without a manager and the TeamControl calls below do
// nothing.
void GameSimWorld::CreateTeamControllerManager(const char* name) {
    if (teamControllerManager) {
        teamControllerManager->Cleanup();
        delete teamControllerManager;
        teamControllerManager = nullptr;
    }
    if (TeamControllerManagerWrapper* factory = TeamControllerManagerLoader::UseItem(name)) {
        teamControllerManager = factory->Build();
    }
}

void GameSimWorld::TeamControlUpdate(float dt) {
    if (teamControllerManager) teamControllerManager->Update(dt);
}
void GameSimWorld::TeamControlAdd(KedoObject* obj) {
    if (teamControllerManager) teamControllerManager->Add(obj);
}
void GameSimWorld::TeamControlInitialize() {
    if (teamControllerManager) teamControllerManager->Initialize();
}
void GameSimWorld::TeamControlCleanup() {
    if (teamControllerManager) teamControllerManager->Cleanup();
}

void GameSimWorld::RemoveControl(KedoObject* obj) {
    if (obj && obj->GetUserData(CRC_CONTROLLER)) obj->RemoveUserData(CRC_CONTROLLER);
}

void GameSimWorld::PhysicsUpdate(float dt) {
    if (dt <= 0.0001f || !sPhysicsUpdate) return;
    // A long frame is cut, not split: with dt = 0.25 physics advances 0.08 s and the other 0.17 s
    // is dropped.
    if (dt > 0.08f) dt = 0.08f;
    KedoProfiler::Start("Physics");
    sPhysicsUpdate(dt);
    KedoProfiler::End("Physics");
}

namespace {

// A ".msh" name is read from its converted ".gcm" file when there is one: the name to look for.
std::string ConvertedMeshName(const char* name) {
    std::string converted = name;
    const size_t n = converted.size();
    // "tank.msh" becomes "tank.gcm". Only the all-lower and all-upper endings match, so "tank.Msh"
    // comes back unchanged, as does a bare ".msh", whose length of 4 fails the first test.
    if (n > 4 && (converted.compare(n - 4, 4, ".msh") == 0 || converted.compare(n - 4, 4, ".MSH") == 0))
        converted.replace(n - 4, 4, ".gcm");
    return converted;
}

// A frame in which no view drew (no view kind is current, or the current one has nothing to follow
// yet): the scene through the current camera, then the picture is shown. The console would keep its
// last picture; here every frame has to be presented so that the display, the virtual clock and
// the frame count keep their pace.
void DrawFrame() {
    GameVisWorld* world = gameVisWorld;
    KedoVideo* video = world ? world->GetVideo() : nullptr;
    KedoCamera* camera = world ? world->GetCurrentCamera() : nullptr;
    // Without a device or a camera no picture is presented and renderedFrames stays as it is.
    if (!video || !camera) return;
    video->BeginFrame(camera);
    // Without a sky, a running mission shows its sky colour.
    gcVideo::SetClearColor(KedoColor(70, 110, 160, 255));
    video->BeginScene(camera);
    world->SceneRender(camera);
    // The features come after the scene's objects but before EndScene, so they land in the same
    // picture.
    GameFeature::SubmitAll(camera);
    GameFeature::RenderAll(camera);
    video->EndScene(camera);
    video->EndFrame(camera);
    video->Blit();
    world->renderedFrames += 1;
}

// The 2D drawing goes through the visual world's current camera.
KedoCamera* CurrentCamera() {
    return gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
}

// Text drawn without a font chosen takes the visual world's default font.
Font* DefaultFont() {
    return gameVisWorld ? gameVisWorld->GetDefaultFont() : nullptr;
}

} // namespace

GameVisWorld::GameVisWorld(void* p0, int p1, const char* name) : platform0(p0), platform1(p1) {
    ViewManager::SetFrameHook(DrawFrame);
    Draw2DUtil::SetCameraSource(CurrentCamera);
    DrawTextUtil::SetDefaultFontSource(DefaultFont);
    SetName(name);
    // Any nonzero setting becomes 1. It is set before the device is constructed, so the
    // constructor already finds it.
    gcVideo::palTvFormat = PALTVFormat != 0 ? 1 : 0;
    video = new (false) gcVideo;
    gcFrameBufferTexture::Create();
    SetDefaultRenderState();
    sceneManager = new (false) KedoSceneManager(false, 32, 8192);
    camera = video->CreateCamera(1.0f, 1000.0f, 0.966912f, 1.0f);
    // A borrowed pointer: SetCurrentCamera stores its argument without taking a reference, and the
    // destructor releases only camera.
    currentCamera = camera;
    // Recorded after currentCamera is set; earlier, CurrentCameraCrc would give 0.
    KedoValue::Record(CurrentCameraCrc(), KedoValue::kUnchecked);
    soundList = new SoundList;
}

GameVisWorld::~GameVisWorld() {
    ViewManager::SetFrameHook(nullptr);
    Draw2DUtil::SetCameraSource(nullptr);
    DrawTextUtil::SetDefaultFontSource(nullptr);
    // Flush needs the scene manager and the video device, so it runs before either is released.
    Flush();
    delete soundList;
    soundList = nullptr;
    // What the context made belongs to the entities; the context itself holds no references.
    delete meshContext;
    meshContext = nullptr;
    if (camera) camera->Release();
    camera = currentCamera = nullptr;
    if (sceneManager) sceneManager->Release();
    sceneManager = nullptr;
    if (video) {
        // The cameras' shared device pointer is cleared only if it still names this device, so
        // another device set there since is left in place.
        if (KedoCamera::mVideo == video) KedoCamera::SetVideo(nullptr);
        video->Release();
    }
    video = nullptr;
}

unsigned int GameVisWorld::CurrentCameraCrc() const {
    return currentCamera ? currentCamera->GetNameCRC() : 0;
}

void GameVisWorld::SceneCleanDead() {
    if (sceneManager) sceneManager->CleanDead();
}

void GameVisWorld::SceneUpdate(float dt) {
    if (sceneManager) sceneManager->Update(dt);
}

void GameVisWorld::SceneRender(KedoCamera* cam) {
    if (sceneManager) sceneManager->Render(cam, video);
}

void GameVisWorld::CollectShadows(KedoCamera* cam, ShadowCollector* collector) {
    if (sceneManager) sceneManager->CollectShadows(cam, video, collector);
}

KedoMeshContext* GameVisWorld::GetMeshContext() {
    if (!meshContext) meshContext = new T4ObjectContext(video, camera);
    return meshContext;
}

KedoEntity* GameVisWorld::UseMeshItem(const char* name, KedoMeshContext* ctx, float scale, bool shared) {
    if (!ctx) ctx = GetMeshContext();
    // The shared path returns null for a file the disc lacks; the unshared path below makes no
    // such check.
    if (shared) return CachedMesh(name, ctx, scale);
    if (!name || !name[0]) return nullptr;
    // An unshared copy is read from the converted file too, when the disc has one.
    const std::string converted = ConvertedMeshName(name);
    // The converted name is used only when the disc has that file; otherwise the entity is built
    // from the name as given.
    auto* entity =
        new (false) KedoEntity(KedoFile::FindCookie(converted.c_str()) >= 0 ? converted.c_str() : name, ctx);
    if (!entity) return nullptr; // the heap has said it is out of room
    float factor = 1.0f;
    // The factor is worked out from the size of the entity just loaded, so this cannot happen
    // before the load. A factor of exactly 1 skips the scaling.
    if (MeshCache::ScaleFactor(name, entity->GetDimensions(), scale, factor) && factor != 1.0f)
        entity->Scale(factor);
    // Preparation comes last, when the entity has its final size.
    ObjectBuildUtils::InitMesh(entity);
    return entity;
}

KedoEntity* GameVisWorld::GetCachedMesh(const char* name, float scale) {
    return CachedMesh(name, GetMeshContext(), scale);
}

KedoEntity* GameVisWorld::CachedMesh(const char* name, KedoMeshContext* ctx, float scale) {
    if (!name || !name[0]) return nullptr;
    const std::string converted = ConvertedMeshName(name);
    // Either file is enough. Only when both the converted and the given name are missing does the
    // request end here, before a cache is made.
    if (KedoFile::FindCookie(converted.c_str()) < 0 && KedoFile::FindCookie(name) < 0) return nullptr;
    // Flush deletes the cache, so the first request after it makes a new one.
    if (!meshCache) meshCache = new MeshCache;
    return meshCache->UseItem(name, ctx, scale);
}

void GameVisWorld::SetDefaultRenderState() {
    // Each pair is a render state number and its value. The {0, 0} pair closes the table and the
    // list goes to the device without a count, so add new pairs before it.
    static const int32_t pairs[][2] = {
        {2, 0},  {25, 0}, {1, 3},  {3, 1},  {7, 1},  {12, 4},  {26, 0},  {4, 3},           {5, 2},  {8, 0},
        {9, 1},  {16, 1}, {10, 5}, {11, 6}, {13, 0}, {14, 8},  {15, 1},  {39, 0},          {42, 1}, {43, 0},
        {41, 1}, {44, 1}, {45, 0}, {46, 1}, {47, 0}, {38, 1},  {18, 1},  {17, 1},          {27, 0}, {40, 3},
        {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {48, 0},  {49, 0},  {36, 0x7F000000}, {6, 0},  {28, 0},
        {29, 1}, {30, 1}, {31, 1}, {32, 8}, {33, 0}, {34, -1}, {35, -1}, {0, 0},
    };
    // Static, so the list handed to the device outlives this call; it is refilled from the table
    // each time.
    static KedoRenderState list[sizeof pairs / sizeof pairs[0]];
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        list[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    }
    if (video) video->SetRenderStates(list);
}

void GameVisWorld::Flush() {
    // The scene lets go of its entities before the mesh cache is deleted. The cameras and the mesh
    // context stay.
    if (sceneManager) sceneManager->RemoveAll();
    if (video) video->Flush();
    if (soundList) soundList->RemoveAll();
    delete meshCache;
    meshCache = nullptr;
    SoundEngine::ClearSoundCache();
}

// The visual world drops its meshes first and the graphics buffers are flushed after that. The
// buffer flush runs even when there is no visual world.
void gCommonCleanUp() {
    if (gameVisWorld) gameVisWorld->Flush();
    gcBufferFlush();
}
