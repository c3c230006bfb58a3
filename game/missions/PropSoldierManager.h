// Background battles: armies of sprite soldiers that march along way points, trade laser bolts, die
// and are replaced, and squadrons of flyers that circle a point and shoot at enemy flyers. None of it
// is made of game objects: fixed tables stepped once per lock-step turn and drawn for every camera.
// Only player 0's unit touches the soldiers, pushing them aside and scattering them.
//
// Army ids handed out are the slot + 1 (1 to 16); every call taking an id ignores any other value.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

#include <cstdint>

class KedoCamera;
class KedoObject;
class KedoParticleCache;
class KedoSpriteCache;
class ParticleEmitterDesc;
class Sound;
class SoundController;

class PropSoldierManager {
public:
    static constexpr int kMaxArmies = 16;
    static constexpr int kMaxSoldiers = 50;
    static constexpr int kMaxTargetPoints = 10;
    static constexpr int kMaxLasers = 120;
    static constexpr int kSoldierTypeSlots = 10;
    static constexpr int kSoldierTypes = 4; // the filled ones; AddArmy refuses any other type
    static constexpr int kLaserTypes = 4;
    static constexpr int kFlyerTypeSlots = 4;
    static constexpr int kMaxFlyers = 6;
    static constexpr int kMaxDeadSoldiers = 20;

    struct SoldierType {
        KedoSpriteCache* walk = nullptr;
        KedoSpriteCache* stand = nullptr;
        KedoSpriteCache* aim = nullptr;
        ParticleEmitterDesc* explosion = nullptr;
        uint8_t laserType = 0;
        float size = 0.0f;
        uint8_t side = 0;
        Sound* battleSound = nullptr;
    };

    struct LaserType {
        KedoParticleCache* core = nullptr;
        KedoColor coreColour;
        KedoParticleCache* glow = nullptr;
        KedoColor glowColour;
        float width = 0.0f;
        float trailTime = 0.0f;
        float speed = 0.0f;
    };

    struct PropLaser {
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
        float time = 0.0f; // free at 0 or less
        uint8_t type = 0;
    };

    struct PropSoldier {
        float x = 0.0f, z = 0.0f;
        int16_t slotX = 0, slotZ = 0; // in steps of 3 world units
        int8_t state = 0;             // walking above 0, turning at 0, standing -1..-50, aiming below
        float heading = 0.0f;         // 256ths of a turn
        uint8_t targetHeading = 0;
        uint8_t targetSoldier = 0;
        uint8_t targetArmy = 0;
    };

    struct TargetPoint {
        float x = 0.0f, z = 0.0f, speed = 0.0f;
    };

    struct PropSoldierArmy {
        PropSoldier soldiers[kMaxSoldiers];
        int8_t count = 0;
        bool active = false;
        float speed = 0.0f;
        float scale = 1.0f;
        int8_t type = 0;
        TargetPoint targetPoints[kMaxTargetPoints];
        int targetPointCount = 0;
        int nextTargetPoint = 0;
        bool loop = false;
        float centreX = 0.0f, centreZ = 0.0f;
        float targetX = 0.0f, targetZ = 0.0f;
        int8_t fullCount = 0;
        int8_t enemy = -1;
        SoundController* battleSound = nullptr; // one reference while it plays
    };

    // A soldier thrown through the air; nothing in the game starts one, so they stay inactive.
    struct DeadSoldierInfo {
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
        float yaw = 0.0f, pitch = 0.0f, pitchRate = 0.0f, yawRate = 0.0f;
        uint8_t type = 0;
        float time = -1.0f; // inactive while negative
    };

    struct FlyerType {
        KedoObject* mesh = nullptr;
        float speed = 0.0f;
        float turnRate = 0.0f;
        uint8_t side = 0;
        uint8_t laserType = 0;
    };

    struct Flyer {
        KedoMatrix matrix;
        KedoVector3 goal{0.0f, 0.0f, 0.0f};
        uint16_t goalTimer = 0;
        float bank = 0.0f; // halved at every turn from 0, so craft fly level
    };

    struct FlyerArmy {
        int8_t type = -1; // -1: the slot is free
        float centreX = 0.0f, centreY = 0.0f, centreZ = 0.0f;
        float spread = 1.0f;
        Flyer flyers[kMaxFlyers];
        int16_t count = 0;
        float speed = 0.0f, turnRate = 0.0f;
    };

    // Soldier armies. AddArmy gives the new id, or 0 for a full table or a type outside 0 to 3.
    static int8_t AddArmy(int8_t type, int count, float x, float z, float scale);
    static void RemoveArmy(int8_t id);
    static void HaltArmy(int8_t id);
    static void AddTargetPoint(int8_t id, float x, float z, float speed);
    static void LoopWayPoints(int8_t id, bool loop);
    static void GotoClosestTargetPoint(int8_t id);

    // Flyer armies. AddFlyerArmy takes at most 6 craft; it gives 0 for a full table or an unknown type.
    static int8_t AddFlyerArmy(int8_t type, int count, float x, float y, float z, float spread);
    static void RemoveFlyerArmy(int8_t id);

    static void OneTimeInit();
    static void Initialize();
    static void Update(float step);
    static void Release();
    static void Render(KedoCamera* camera);

    static void UpdateArmy(PropSoldierArmy& army, float step, const KedoVector3& player);
    static void UpdateSoldier(PropSoldierArmy& army, int i, float stepLength);
    static bool AddLaser(PropSoldierArmy& army, int i, int targetArmy, int t);
    static void UpdateFlyerArmys(float step);
    static void UpdateFlyer(Flyer& flyer, FlyerArmy& army, float step);
    static void FlyerShot();
    // Loads the three craft meshes and their flight values.
    static void InitializeFlyerTypes();

    // The byte heading from (x, z) toward (tx, tz).
    static uint8_t HeadingTo(float x, float z, float tx, float tz);

    static SoldierType mSoldierTypes[kSoldierTypeSlots];
    static LaserType mLaserTypes[kLaserTypes];
    static FlyerType mFlyerTypes[kFlyerTypeSlots];
    static PropLaser mLasers[kMaxLasers];
    static PropSoldierArmy mArmys[kMaxArmies];
    static FlyerArmy mFlyerArmys[kMaxArmies];
    static DeadSoldierInfo mDeadSoldiers[kMaxDeadSoldiers];
    static float mFormationDistances[kMaxSoldiers];
    static uint8_t mFormationAngles[kMaxSoldiers];
    static float mSinAngles[256];
    static float mCosAngles[256];
    static float mAnimationTimer;
    static uint8_t mAnimationFrame;
    static float mSoldierRespawnTime;
    static bool mCheckVehicleCollisionFlag;
    static float mVehicleCollisionRadius;
    // The army and craft examined by the next flyer shot; they run on from mission to mission.
    static int mShooterArmy;
    static int mShooterFlyer;
};
