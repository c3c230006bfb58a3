// The physics world of a mission: a record for every simulated object, filed in a grid for spatial
// queries, and a fixed clock of 1/60 s. Time is gathered and the world moves by the whole ticks it
// holds: each update first advances the wrecks and debris, then steps every object in list order,
// its controllers before its dynamics, its movement with contacts and then its children. Objects far
// from the camera or outside its view are stepped less often or not at all unless important; the
// objects of local players are stepped tick by tick, kept out of restricted cells and followed by
// their cameras.
//
// Invariants: every record in the list holds a grid id, is filed in the grid and is listed in the
// index by its object's present position; an object has at
// most one record (a second Add is refused); the one-entry look-up cache never names a record that
// has left the list; the records by object name exactly the records of the list.
#pragma once

#include <unordered_map>

#include "engine/core/KedoList.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class ChunkCluster;
class Controller;
class GameObject;
class KedoObject;
class PhysicsManagerIndex;
class PhysicsManagerObject;
class TreeGrid;

// Set by the cut-scene view while a cut-scene plays: no culling, no player sub-steps, no turn-around.
extern bool gFixedDtFlag;
// Time advanced by the last update (whole ticks × 1/60), 0 when no tick elapsed.
extern float gCineractiveUpdateTime;
// Objects stepped by the last update.
extern int gNumPhysicsObjects;

class PhysicsManager {
public:
    // 1/60 s in single precision.
    static constexpr float kFixedStep = 0.016666668f;
    // Collision shapes are told apart by the CRC of their name.
    static constexpr unsigned int kShapeSphere = 0x83B41B3B;
    static constexpr unsigned int kShapePoint = 0x5FE84C61;
    static constexpr unsigned int kShapeMesh = 0x9805A0A6;
    static constexpr unsigned int kShapeTerrain = 0xB31C6654;
    // The grid's extent, smallest cell and number of ids, hence the most records at once.
    static constexpr float kWorldHalfSize = 4000.0f;
    static constexpr float kMinCellSize = 40.0f;
    static constexpr short kMaxRecords = 4000;

    // The priority of the object being stepped: 2 full, 1 reduced, 0 far. The kinds do their
    // optional work (sounds, effects, animation) only at 2.
    static int sCurrentPrio;

    // The manager of the simulation world, made on first use. Asked by every shot and contact of a
    // step: inline.
    static PhysicsManager* Get() {
        // Never destroyed: the mission clean-up empties it.
        static PhysicsManager* manager = new PhysicsManager;
        return manager;
    }

    // The check that may steer a player's unit back into the playable area, run once per sub-step
    // before its dynamics; registered by the mission layer above, none by default.
    using PlayerStepCheck = bool (*)(GameObject* unit);
    static PlayerStepCheck sPlayerStepCheck;
    // Whether player 1 looks through a zoomed cross-hair; registered by the player views above,
    // never zoomed by default.
    using ZoomQuery = bool (*)();
    static ZoomQuery sPlayerOneZoomed;

    // The simulation world's physics step: the manager's update. Registered at start-up.
    static void StepWorld(float dt);

    PhysicsManager();
    ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // Registers the object. False, with nothing filed, when it has no physics body, is already
    // registered, or the grid has no free id (reported once until RemoveAll).
    bool Add(GameObject* object);
    // Unfiles and releases the object's record; false when it has none.
    bool Remove(KedoObject* object);
    // Remove then Add, for an object whose shape or placement changed, without making a new record
    // when the old one can stand for it: the result and every order (list, grid cell) are the same.
    // Not while Update walks the list.
    bool Readd(GameObject* object);
    bool Contains(const KedoObject* object) const { return Find(object) != nullptr; }
    // True also without a record (then nothing is added).
    bool AddControl(Controller* controller, KedoObject* object);
    // False without a record; true otherwise, whether the controller was attached or not.
    bool RemoveControl(Controller* controller, KedoObject* object);
    bool AddChild(KedoObject* child, KedoObject* object);
    bool RemoveChild(KedoObject* child, KedoObject* object);
    // The object is placed each step so that its last child node meets the target; null clears it.
    bool SnapOnto(KedoObject* object, KedoObject* target);
    void SetFrozenFlag(KedoObject* object, bool frozen);
    // True for an object without a record.
    bool GetFrozenFlag(const KedoObject* object) const;
    void SetImportantFlag(KedoObject* object, bool important);
    bool GetImportantFlag(const KedoObject* object) const;
    // Puts the object at the matrix's rotation and position and files it there; velocities stay.
    void PhysicsMove(KedoObject* object, const KedoMatrix& matrix);
    void SetTimeScale(KedoObject*, float) {}
    // Kills and drops every record, every debris cluster and every standing wreck; sinking wrecks go
    // on sinking.
    void RemoveAll();
    // Remains of destroyed units, kept alive and aged here: a wreck stands until more than
    // kMaxStandingHulks stand (then the farthest from the camera sinks away), a debris cluster until
    // it expires.
    void HulkAdd(GameObject* hulk);
    void ChunkAdd(ChunkCluster* cluster);
    // Advances the world by dt seconds on the fixed clock.
    void Update(float dt);

    int GetCount() const { return mObjects.GetCount(); }
    // The first record of the object, or null.
    PhysicsManagerObject* Find(const KedoObject* object) const;
    TreeGrid& GetTreeGrid() const { return *mTreeGrid; }
    // The records by their objects' present positions, which the ray and range queries start from.
    const PhysicsManagerIndex& GetIndex() const { return *mIndex; }
    // The record most recently added or looked up by the services for new shots.
    PhysicsManagerObject* GetLastObj() const { return lastObj; }
    void SetLastObj(PhysicsManagerObject* record) { lastObj = record; }
    // Says once, until RemoveAll, that a body moved farther in one step than the world is wide (its
    // class, the distance): such a step is taken whole. Whether it was said.
    void ReportRunaway(const KedoObject* object, float travel);
    bool RunawayReported() const { return mRunawayReported; }
    // Time gathered and not yet consumed by whole ticks.
    float GetAccumulator() const { return mAccumulator; }
    // Seconds the wrecks and debris have been advanced by.
    float GetWreckTime() const { return mWreckTime; }

    static constexpr int kMaxStandingHulks = 10;
    static constexpr int kManyChunkClusters = 50;
    // Units a second a sinking wreck goes down.
    static constexpr float kSinkSpeed = 2.0f;
    // A wreck on its way into the ground and the depth it has still to go.
    struct HulkContainer {
        GameObject* hulk; // the reference the standing list held
        float depth;
    };
    const KedoVisList<ChunkCluster*>& GetChunkClusters() const { return mChunks; }
    const KedoVisList<GameObject*>& GetStandingHulks() const { return mHulks; }
    const KedoVisList<HulkContainer>& GetSinkingHulks() const { return mSinking; }
    // The debris and wreck steps of Update, which runs them before any object is stepped.
    void UpdateChunks(float step);
    void UpdateHulks(float step);

    // Services for the world (see PhysicsQueries).
    float RayHit(const KedoObject* ignore, KedoObject** hit, const KedoVector3& start, const KedoVector3& end,
                 KedoVector3& normal) const;
    bool RayTest(const KedoObject* ignore, const KedoVector3& start, const KedoVector3& end) const;
    int GetObjectsInRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                          KedoObject** out, int capacity) const;
    int GetOrdnanceInRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                           KedoObject** out, int capacity) const;
    bool CheckInitialCollision(GameObject* shot, KedoObject* firer);
    bool Presimulate(GameObject* object, float seconds);

private:
    void UpdateRecord(KedoList<PhysicsManagerObject*>::KedoListNode* node, int ticks, float step);
    void SubStep(PhysicsManagerObject* record, int player, float t, KedoVector3& lastGood);
    void Unregister(KedoList<PhysicsManagerObject*>::KedoListNode* node, bool kill);
    // Tells the object's record in every manager that its team changed.
    static void TeamChanged(GameObject* object);

    // Every manager there is (an object may be in several), newest first.
    static inline PhysicsManager* sManagers = nullptr;
    PhysicsManager* mNextManager = nullptr;

    KedoSimList<PhysicsManagerObject*> mObjects;
    // The list node of every object's record, so that a look-up (every Add asks whether the object
    // is already in) and a removal do not walk a list of hundreds of shots and props.
    std::unordered_map<const KedoObject*, KedoList<PhysicsManagerObject*>::KedoListNode*> mByObject;
    TreeGrid* mTreeGrid;
    PhysicsManagerIndex* mIndex;
    PhysicsManagerObject* lastObj = nullptr;
    float mAccumulator = 0.0f;
    bool mRunawayReported = false;
    bool mFullReported = false;
    float mWreckTime = 0.0f;
    KedoVisList<ChunkCluster*> mChunks;
    KedoVisList<GameObject*> mHulks;
    KedoVisList<HulkContainer> mSinking;
    // The view wedge of the current update.
    KedoVector3 mApex{0.0f, 0.0f, 0.0f};
    KedoVector3 mSide1{0.0f, 0.0f, 0.0f};
    KedoVector3 mSide2{0.0f, 0.0f, 0.0f};
    KedoVector3 mCameraPos{0.0f, 0.0f, 0.0f};
    float mZoomBonus = 0.0f;
};
