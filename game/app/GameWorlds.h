// The two worlds of a mission: the simulation world (player slots, live-object registry, team
// controllers, clock, turn counter and checksum, bounds, designer paths) and the visual world (video device,
// camera, scene manager, mesh cache, default font, sound list).
#pragma once

#include "engine/core/KedoUnknown.h"
#include "game/ai/paths/PathList.h"
#include "game/app/ObjectList.h"
#include "game/entity/GameEntity.h"

class Font;
class GameObject;
class KedoCamera;
class KedoEntity;
class KedoMeshContext;
class KedoObject;
class KedoSceneManager;
class KedoVideo;
class MeshCache;
class SoundList;
class ShadowCollector;
class Controller;
class TeamControllerManager;

class GameSimWorld : public KedoSimUnknown {
public:
    static unsigned int CRC_CONTROLLER;

    explicit GameSimWorld(const char* name);
    ~GameSimWorld() override;

    void SetPlayer(GameEntity* obj, int slot);
    GameObject* GetPlayer(int slot) const {
        return slot >= 0 && slot < 4 && players[slot] ? players[slot]->AsObject() : nullptr;
    }
    int GetPlayerCount() const { return playerCount; }
    bool ObjectAdd(GameEntity* obj) { return objectList.Add(obj); }
    ObjectList& GetObjectList() { return objectList; }
    // The mission's designer paths; emptied by Flush.
    PathList& GetPathList() { return pathList; }
    void Flush();

    void CreateTeamControllerManager(const char* name);
    TeamControllerManager* GetTeamControllerManager() const { return teamControllerManager; }
    void TeamControlUpdate(float dt);
    void TeamControlAdd(KedoObject* obj);
    void TeamControlInitialize();
    void TeamControlCleanup();
    void RemoveControl(KedoObject* obj);
    // Advances physics by dt, at most 0.08 s; nothing for 0.0001 s or less.
    void PhysicsUpdate(float dt);
    // The physics world's clock, which lives above the application core and registers itself.
    using PhysicsUpdateFunction = void (*)(float dt);
    static PhysicsUpdateFunction sPhysicsUpdate;

    float simTime = 0.0f;
    float fixedStep = 0.05f;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    unsigned int turnNumber = 0;
    int turnChecksum = 0;
    GameEntity* terrain = nullptr;

private:
    GameEntity* players[4] = {};
    ObjectList objectList;
    PathList pathList;
    TeamControllerManager* teamControllerManager = nullptr;
    int playerCount = 0;
};

class GameVisWorld : public KedoVisUnknown {
public:
    GameVisWorld(void* platform0, int platform1, const char* name);
    ~GameVisWorld() override;

    KedoVideo* GetVideo() const { return video; }
    KedoCamera* GetCamera() const { return camera; }
    KedoCamera* GetCurrentCamera() const { return currentCamera; }
    void SetCurrentCamera(KedoCamera* cam) { currentCamera = cam; }
    Font* GetDefaultFont() const { return defaultFont; }
    void SetDefaultFont(Font* font) { defaultFont = font; }
    KedoSceneManager* GetSceneManager() const { return sceneManager; }
    // The sounds started for the mission's scripts; emptied at every flush.
    SoundList* GetSoundList() const { return soundList; }

    void SceneCleanDead();
    void SceneUpdate(float dt);
    void SceneRender(KedoCamera* cam);
    // Offers the scene's objects near the camera to the shadow collector.
    void CollectShadows(KedoCamera* cam, ShadowCollector* collector);
    // The entity of a mesh file, with a reference for the caller, made through ctx (the game's
    // mesh context when null). Shared: from the mesh cache, as GetCachedMesh. Not shared: a fresh
    // entity, scaled as the cache scales (a negative scale asks for a height) and prepared for
    // drawing.
    KedoEntity* UseMeshItem(const char* name, KedoMeshContext* ctx, float scale, bool shared);
    // The mesh cached under the name and scale, loaded on a miss through the game's mesh context,
    // with a reference for the caller; null, without a message, when the disc has no such file. The
    // cache is emptied at every flush.
    KedoEntity* GetCachedMesh(const char* name, float scale);
    // The game's mesh context: it has the video device make the segments, materials and surfaces
    // of every mesh the game loads, so that they can be drawn. Made on first use with the video
    // device and main camera of that moment; it lives as long as the visual world.
    KedoMeshContext* GetMeshContext();
    void SetDefaultRenderState();
    void Flush();

    // The name CRC of the current camera (0 without one), as the sync points record it.
    unsigned int CurrentCameraCrc() const;

    void* platform0 = nullptr;
    int platform1 = 0;
    bool running = true;
    int renderedFrames = 0;
    int moveCounter = 0;

private:
    KedoSceneManager* sceneManager = nullptr;
    KedoVideo* video = nullptr;
    KedoCamera* camera = nullptr;
    KedoCamera* currentCamera = nullptr;
    Font* defaultFont = nullptr;
    SoundList* soundList = nullptr;
    MeshCache* meshCache = nullptr;
    KedoMeshContext* meshContext = nullptr;

    KedoEntity* CachedMesh(const char* name, KedoMeshContext* ctx, float scale);
};

extern GameSimWorld* gameSimWorld;
extern GameVisWorld* gameVisWorld;

// Returns memory between the shell and mission loops.
void gCommonCleanUp();
