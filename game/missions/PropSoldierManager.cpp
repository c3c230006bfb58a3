/*
 * Steps fixed tables of sprite soldiers grouped into armies, which march, pick enemies, fire laser
 * bolts and get replacements. OneTimeInit has to run first, as it empties the slots and fills the
 * formation and angle tables; Initialize then loads sprites, effects and sounds, and Release gives
 * them up. Each Update runs every active army, where UpdateArmy moves the centre and chooses an
 * enemy before UpdateSoldier runs each soldier's countdown and may call AddLaser. Bolts, thrown
 * soldiers and flyers follow in the same turn. The tables are static and shared by all armies, and
 * the order of random draws is part of the replayed result.
 */
#include "game/missions/PropSoldierManager.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/terrain/Terrain.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"

#include <algorithm>
#include <cmath>

using M = PropSoldierManager;

M::SoldierType M::mSoldierTypes[kSoldierTypeSlots];
M::LaserType M::mLaserTypes[kLaserTypes];
M::FlyerType M::mFlyerTypes[kFlyerTypeSlots];
M::PropLaser M::mLasers[kMaxLasers];
M::PropSoldierArmy M::mArmys[kMaxArmies];
M::FlyerArmy M::mFlyerArmys[kMaxArmies];
M::DeadSoldierInfo M::mDeadSoldiers[kMaxDeadSoldiers];
// Both formation tables are indexed by soldier number and shared by all armies, so soldier 7 holds
// the same relative place in each army, scaled by that army's size.
float M::mFormationDistances[kMaxSoldiers];
uint8_t M::mFormationAngles[kMaxSoldiers];
float M::mSinAngles[256];
float M::mCosAngles[256];
float M::mAnimationTimer = 0.0f;
uint8_t M::mAnimationFrame = 0;
// One countdown serves all armies, so at most one replacement soldier appears per interval across
// the whole battlefield.
float M::mSoldierRespawnTime = 0.25f;
bool M::mCheckVehicleCollisionFlag = true;
float M::mVehicleCollisionRadius = 6.0f;
int M::mShooterArmy = 0;
int M::mShooterFlyer = 0;

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kRespawnInterval = 0.25f;
// Compared with squared distances between army centres, which saves a square root: 500 * 500 =
// 250000.
constexpr float kEnemyRange2 = 250000.0f; // 500 units
constexpr float kScatterRange = 20.0f;
constexpr float kDeadGravity = 55.0f;

struct SoldierLook {
    const char* walk;
    const char* stand;
    const char* aim;
    float width; // the sprite sheets' two size values: width, then half of it for the walker
    const char* explosion;
    uint8_t laserType;
    uint8_t side;
    const char* battleSound;
};

// Rows 2 and 3 repeat rows 0 and 1 at twice the width. Even types are on side 0 and odd types on
// side 1, so type 0 fights types 1 and 3 but not type 2. The laserType column is an index into
// kLaserLooks.
constexpr SoldierLook kSoldierLooks[M::kSoldierTypes] = {
    {"Trooper_Sprite.tga", "Trooper_Sprite_stand.tga", "Trooper_Sprite_aim.tga", 4.5f,
     "prop_trooper_explo.pse", 1, 0, "propGeneral_firefight_lp04"},
    {"Battle_Vrok_Sprite.tga", "Battle_Vrok_Sprite_stand.tga", "Battle_Vrok_Sprite_aim.tga", 4.5f,
     "prop_vrok_explo.pse", 0, 1, "propGeneral_firefight_lp06"},
    {"Trooper_Sprite.tga", "Trooper_Sprite_stand.tga", "Trooper_Sprite_aim.tga", 9.0f,
     "prop_trooper_explo.pse", 1, 0, "propGeneral_firefight_lp04"},
    {"Battle_Vrok_Sprite.tga", "Battle_Vrok_Sprite_stand.tga", "Battle_Vrok_Sprite_aim.tga", 9.0f,
     "prop_vrok_explo.pse", 0, 1, "propGeneral_firefight_lp06"},
};

struct LaserLook {
    const char* core;
    KedoColor coreColour, glowColour;
    float width, trailTime, speed;
};

constexpr LaserLook kLaserLooks[M::kLaserTypes] = {
    {"redlaser.tga", {255, 255, 255, 255}, {255, 0, 0, 128}, 1.0f, 0.04f, 500.0f},
    {"bluelaser.tga", {255, 255, 255, 255}, {0, 0, 128, 128}, 1.0f, 0.04f, 500.0f},
    {"redlaser.tga", {255, 255, 255, 255}, {255, 50, 50, 200}, 2.0f, 0.025f, 1000.0f},
    {"bluelaser.tga", {255, 255, 255, 255}, {50, 50, 128, 200}, 2.0f, 0.025f, 1000.0f},
};

// The fixed values of the tables, so that rules that never load anything (side, speed, size) hold
// from the start of the run.
void FillConstants() {
    // Only the first four of the ten soldier slots are filled. The pointers are left alone, so
    // this can run again after the sprites are loaded without losing a reference.
    for (int t = 0; t < M::kSoldierTypes; ++t) {
        M::mSoldierTypes[t].laserType = kSoldierLooks[t].laserType;
        M::mSoldierTypes[t].size = kSoldierLooks[t].width;
        M::mSoldierTypes[t].side = kSoldierLooks[t].side;
    }
    for (int t = 0; t < M::kLaserTypes; ++t) {
        M::LaserType& l = M::mLaserTypes[t];
        l.coreColour = kLaserLooks[t].coreColour;
        l.glowColour = kLaserLooks[t].glowColour;
        l.width = kLaserLooks[t].width;
        l.trailTime = kLaserLooks[t].trailTime;
        l.speed = kLaserLooks[t].speed;
    }
}

// The sound has to be stopped while the army still holds its reference. UpdateArmy starts a new
// sound only when this pointer is null.
void StopBattleSound(M::PropSoldierArmy& army) {
    if (army.battleSound) army.battleSound->Stop();
    Drop(army.battleSound);
}

// Turns an id from 1 to 16 into a table entry, so id 1 is entry 0. It does not look at the active
// flag: a removed army's id still finds its slot, and AddArmy resets the route when the slot is
// used again.
M::PropSoldierArmy* ArmyOf(int8_t id) {
    return id >= 1 && id <= M::kMaxArmies ? &M::mArmys[id - 1] : nullptr;
}

const Terrain* WorldTerrain() {
    return gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr;
}

float GroundHeight(const Terrain& terrain, float x, float z) {
    // The height starts at 0 and the normal points straight up, so both have defined values before
    // the terrain is asked.
    float height = 0.0f;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    terrain.GetHeightAndNormal(x, z, height, normal);
    return height;
}

// Soldier i's formation slot around the army's centre, with a little jitter.
void FormationSlot(const M::PropSoldierArmy& army, int i, int16_t& slotX, int16_t& slotZ) {
    // The radius is 50 units at scale 1. With an angle entry of 64 and a distance of 0.9 the slot
    // lies 45 units along +x, before a jitter of up to 4 units either way.
    const float r = 50.0f * army.scale;
    const uint8_t a = M::mFormationAngles[i];
    const float d = M::mFormationDistances[i];
    // z takes its random draw before x. Swapping the two lines would change the replayed sequence.
    const float z = army.centreZ + r * M::mCosAngles[a] * d + 8.0f * (KedoRandFloat() - 0.5f);
    const float x = army.centreX + r * M::mSinAngles[a] * d + 8.0f * (KedoRandFloat() - 0.5f);
    // Slots are stored in steps of 3 units to fit 16 bits, and the cast cuts toward zero: 47.5
    // becomes slot 15, which is position 45.
    slotX = int16_t(int(x / 3.0f));
    slotZ = int16_t(int(z / 3.0f));
}

// A soldier as it appears: on its formation slot in a random pose.
void PlaceNewSoldier(M::PropSoldierArmy& army, int i) {
    M::PropSoldier& s = army.soldiers[i];
    FormationSlot(army, i, s.slotX, s.slotZ);
    // Starts at 0 or in the standing range down to about -50, so the soldiers of a new army do not
    // all begin to turn and walk on the same turn.
    s.state = int8_t(int(-50.0f * KedoRandFloat()));
    s.x = 3.0f * s.slotX;
    s.z = 3.0f * s.slotZ;
    s.heading = 255.0f * KedoRandFloat();
    s.targetHeading = uint8_t(int(s.heading));
}

// Returns the table index, not the id, of the nearest active army on the other side, or -1 when
// none is closer than 500 units. Armies of two soldiers or fewer are passed over. An army never
// finds itself, because its own side is skipped, and on equal distances the lower index wins.
int EnemyOf(const M::PropSoldierArmy& army) {
    const int side = M::mSoldierTypes[army.type].side;
    int enemy = -1;
    float best = kEnemyRange2;
    for (int j = 0; j < M::kMaxArmies; ++j) {
        const M::PropSoldierArmy& other = M::mArmys[j];
        if (!other.active || M::mSoldierTypes[other.type].side == side || other.count <= 2) continue;
        const float dx = other.centreX - army.centreX, dz = other.centreZ - army.centreZ;
        const float d2 = dx * dx + dz * dz;
        if (d2 < best) best = d2, enemy = j;
    }
    return enemy;
}

void StartBattleSound(M::PropSoldierArmy& army) {
    Sound* sound = M::mSoldierTypes[army.type].battleSound;
    if (!sound) return;
    // The sample is chosen by PlayInit, so it must come before GetChosenSample. Without a sample
    // the pointer stays null and UpdateArmy tries again on the next turn.
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample())
        army.battleSound = sample->Play3DControlled(sound, true, 0.0f, -1.0f);
}

// Moves (x, z) toward (tx, tz) by at most `length`; true when it lands on the target.
bool StepToward(float& x, float& z, float tx, float tz, float length) {
    const float dx = tx - x, dz = tz - z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // For a length of 0 or more this also catches a distance of 0, so the divisions below cannot
    // divide by zero. It also keeps the point from overshooting the target.
    if (d <= length) {
        x = tx, z = tz;
        return true;
    }
    x += dx / d * length;
    z += dz / d * length;
    return false;
}

// Turns toward the target heading; true when facing it.
bool TurnToward(M::PropSoldier& s) {
    float delta = float(s.targetHeading) - s.heading;
    // Takes the shorter way round. From heading 250 to target 10 the difference is -240, which
    // becomes 16, so the soldier turns forward through 256 instead of back.
    if (delta > 128.0f) delta -= 256.0f;
    if (delta < -128.0f) delta += 256.0f;
    if (std::fabs(delta) < 1.0f) {
        s.heading = s.targetHeading;
        return true;
    }
    // Covers 15 percent of the remaining angle per call, so turning slows toward the end; the test
    // for less than 1 above is what ends it. A difference of 16 moves the heading by 2.4.
    s.heading += 0.15f * delta;
    if (s.heading >= 256.0f) s.heading -= 256.0f;
    if (s.heading < 0.0f) s.heading += 256.0f;
    return false;
}

void UpdateDeadSoldiers(float step) {
    const Terrain* terrain = WorldTerrain();
    for (M::DeadSoldierInfo& d : M::mDeadSoldiers) {
        if (d.time < 0.0f) continue;
        d.time -= step;
        d.velocity.y -= kDeadGravity * step;
        const KedoVector3 before = d.position;
        d.position = d.position + d.velocity * step;
        d.pitch += d.pitchRate * step;
        d.yaw += d.yawRate * step;
        if (!terrain) continue;
        float height = 0.0f;
        KedoVector3 normal(0.0f, 1.0f, 0.0f);
        terrain->GetHeightAndNormal(d.position.x, d.position.z, height, normal);
        if (d.position.y >= height + 1.0f) continue;
        // Goes back to the position from before the step, so that the next step does not start
        // below the ground.
        d.position = before;
        const float along = DotProduct(d.velocity, normal);
        // Below the ground but hardly moving into it, the body cannot bounce, so it ends here.
        if (along >= -0.1f) {
            d.time = -1.0f;
            continue;
        }
        // With a unit normal, a factor of 1 would only cancel the speed into the ground; 1.3 gives
        // 30 percent of it back as a bounce, and 0.8 then slows the whole motion. Falling straight
        // down at 30 onto level ground leaves 9 * 0.8 = 7.2 upward, which is under the limit of 20
        // (400 squared) below and ends the flight.
        d.velocity = (d.velocity - normal * (1.3f * along)) * 0.8f;
        d.pitchRate = 30.0f * (KedoRandFloat() - 0.5f);
        d.yawRate = 30.0f * (KedoRandFloat() - 0.5f);
        if (DotProduct(d.velocity, d.velocity) < 400.0f) d.time = -1.0f;
    }
}

// The looks of the soldiers and lasers hold from the start of the run.
struct Constants {
    Constants() { FillConstants(); }
} sConstants;

} // namespace

uint8_t PropSoldierManager::HeadingTo(float x, float z, float tx, float tz) {
    // 40.74366 is 256 / (2 * pi), turning radians into 256ths of a turn. A target straight along
    // -z gives 128 and one along +x gives 128 - 64 = 64, which agrees with the tables, where x
    // uses the sine and z the cosine. Going through int lets a result of 256 wrap to 0 in the
    // byte.
    return uint8_t(int(128.0f + 40.74366f * std::atan2(x - tx, z - tz)));
}

void PropSoldierManager::OneTimeInit() {
    for (int i = 0; i < kMaxSoldiers; ++i) {
        const float r = KedoRandFloat();
        // Gives the share of the radius, falling with the soldier number: 0.9 for soldier 0, and
        // between about 0.12 and -0.08 for soldier 49. A small negative share just puts the slot
        // across the centre. Low numbers therefore form the rim and high numbers the middle.
        mFormationDistances[i] = 1.0f - (0.1f + float(i) * (0.8f + 0.2f * r) / 50.0f);
        mFormationAngles[i] = uint8_t(int(256.0f * KedoRandFloat()));
    }
    for (PropSoldierArmy& army : mArmys) army.active = false;
    for (SoldierType& type : mSoldierTypes) {
        // The pointers are cleared without giving up references, so this must run before
        // Initialize has loaded anything.
        type.walk = type.stand = type.aim = nullptr;
        type.explosion = nullptr;
        type.battleSound = nullptr;
    }
    for (int i = 0; i < 256; ++i) {
        mSinAngles[i] = std::sin(kTwoPi * float(i) / 256.0f);
        mCosAngles[i] = std::cos(kTwoPi * float(i) / 256.0f);
    }
    for (PropLaser& laser : mLasers) laser.time = 0.0f;
    for (DeadSoldierInfo& dead : mDeadSoldiers) dead.time = -1.0f;
    for (FlyerArmy& army : mFlyerArmys) army.type = -1;
    for (LaserType& type : mLaserTypes) type.core = type.glow = nullptr;
    for (FlyerType& type : mFlyerTypes) type.mesh = nullptr;
    FillConstants();
}

void PropSoldierManager::Initialize() {
    // Without a world that has a terrain nothing is loaded, and the tables keep what they held.
    if (!WorldTerrain()) return;
    KedoVideo* video = KedoCamera::mVideo;
    for (int t = 0; t < kLaserTypes; ++t) {
        LaserType& l = mLaserTypes[t];
        // Old references are given up before new ones are fetched, so a second Initialize without
        // a Release between does not pile them up.
        Drop(l.core);
        Drop(l.glow);
        l.core = KedoParticleCache::GetCache(video, kLaserLooks[t].core, KEDO_BLEND_ALPHA);
        l.glow = KedoParticleCache::GetCache(video, "lightglow.tga", KEDO_BLEND_ADDITIVE);
    }
    InitializeFlyerTypes();
    for (int t = 0; t < kSoldierTypes; ++t) {
        const SoldierLook& look = kSoldierLooks[t];
        SoldierType& type = mSoldierTypes[t];
        Drop(type.walk);
        Drop(type.stand);
        Drop(type.aim);
        Drop(type.explosion);
        Drop(type.battleSound);
        type.walk = KedoSpriteCache::GetCache(video, look.walk, look.width, 0.5f * look.width);
        type.stand = KedoSpriteCache::GetCache(video, look.stand, look.width, -1.0f);
        type.aim = KedoSpriteCache::GetCache(video, look.aim, look.width, -1.0f);
        type.explosion = ParticleEmitterDesc::Get(look.explosion);
        type.battleSound = SoundEngine::GetSound(look.battleSound, false, true);
    }
    FillConstants();
    mSoldierRespawnTime = kRespawnInterval;
}

void PropSoldierManager::Release() {
    for (SoldierType& type : mSoldierTypes) {
        Drop(type.walk);
        Drop(type.stand);
        Drop(type.aim);
        Drop(type.explosion);
        Drop(type.battleSound);
    }
    for (PropLaser& laser : mLasers) laser.time = 0.0f;
    for (LaserType& type : mLaserTypes) {
        Drop(type.core);
        Drop(type.glow);
    }
    for (FlyerType& type : mFlyerTypes) Drop(type.mesh);
    for (DeadSoldierInfo& dead : mDeadSoldiers) dead.time = -1.0f;
    for (FlyerArmy& army : mFlyerArmys) army.type = -1;
    for (PropSoldierArmy& army : mArmys) {
        // The sound goes before the active flag is cleared, because AddArmy later overwrites the
        // pointer in a free slot without giving up a reference.
        StopBattleSound(army);
        army.active = false;
    }
}

int8_t PropSoldierManager::AddArmy(int8_t type, int count, float x, float z, float scale) {
    // Only four soldier types exist; any other would read an empty or foreign table entry.
    if (type < 0 || type >= kSoldierTypes) return 0;
    // Keeps the count within the soldiers array and at least 1, so 0 still gives one soldier and
    // 80 gives 50.
    count = std::clamp(count, 1, kMaxSoldiers);
    int slot = 0;
    while (slot < kMaxArmies && mArmys[slot].active) ++slot;
    if (slot == kMaxArmies) return 0;
    PropSoldierArmy& army = mArmys[slot];
    army.speed = 0.0f;
    army.count = army.fullCount = int8_t(count);
    army.active = true;
    army.scale = scale;
    army.type = type;
    army.targetPointCount = 0;
    army.nextTargetPoint = 0;
    army.loop = false;
    // The target starts on the centre, so once way points are added the next update counts as an
    // arrival and picks up the first of them.
    army.centreX = army.targetX = x;
    army.centreZ = army.targetZ = z;
    army.enemy = -1;
    army.battleSound = nullptr;
    for (int i = count - 1; i >= 0; --i) PlaceNewSoldier(army, i);
    return int8_t(slot + 1);
}

void PropSoldierManager::RemoveArmy(int8_t id) {
    PropSoldierArmy* army = ArmyOf(id);
    if (!army) return;
    StopBattleSound(*army);
    army->active = false;
}

void PropSoldierManager::HaltArmy(int8_t id) {
    // Clearing the route stops the centre, the battle sound and the replacements. The speed is
    // kept, so the soldiers of an army that was marching go on moving between slots around the
    // spot.
    if (PropSoldierArmy* army = ArmyOf(id)) army->targetPointCount = army->nextTargetPoint = 0;
}

void PropSoldierManager::AddTargetPoint(int8_t id, float x, float z, float speed) {
    PropSoldierArmy* army = ArmyOf(id);
    if (!army || army->targetPointCount >= kMaxTargetPoints) return;
    army->targetPoints[army->targetPointCount++] = {x, z, speed};
    // Each added point restarts the route at the first point and turns looping on again, so
    // LoopWayPoints with false has to come after the last added point. The centre still finishes
    // its way to the current target first.
    army->nextTargetPoint = 0;
    army->loop = true;
}

void PropSoldierManager::LoopWayPoints(int8_t id, bool loop) {
    if (PropSoldierArmy* army = ArmyOf(id)) army->loop = loop;
}

void PropSoldierManager::GotoClosestTargetPoint(int8_t id) {
    PropSoldierArmy* army = ArmyOf(id);
    if (!army || army->targetPointCount <= 0) return;
    int best = 0;
    float bestD2 = 0.0f;
    for (int k = 0; k < army->targetPointCount; ++k) {
        const float dx = army->targetPoints[k].x - army->centreX,
                    dz = army->targetPoints[k].z - army->centreZ;
        const float d2 = dx * dx + dz * dz;
        if (k == 0 || d2 < bestD2) best = k, bestD2 = d2;
    }
    const TargetPoint& p = army->targetPoints[best];
    army->targetX = p.x;
    army->targetZ = p.z;
    army->speed = p.speed;
    // When the last point is the closest, this equals the point count, and UpdateArmy then loops
    // to point 0 or ends the route on arrival.
    army->nextTargetPoint = best + 1;
}

void PropSoldierManager::Update(float step) {
    if (mSoldierRespawnTime >= 0.0f) mSoldierRespawnTime -= step;
    // Stands in for a missing player unit, far enough out that armies around the middle of the map
    // are not disturbed.
    KedoVector3 player(-10000.0f, 0.0f, -10000.0f);
    if (GameObject* unit = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr) {
        player = unit->GetWorldPosition();
        KedoRandFloat(); // part of the replayed sequence of draws
    }
    for (PropSoldierArmy& army : mArmys)
        if (army.active) UpdateArmy(army, step, player);
    // Runs at 26 frames per second, and the frame is the low byte: after 10 seconds 260 becomes
    // frame 4. Widening to 64 bits first keeps the conversion in range.
    mAnimationTimer += 26.0f * step;
    mAnimationFrame = uint8_t(int64_t(mAnimationTimer) & 0xff);
    // Runs after the armies, so a bolt fired this turn already moves this turn. Its slot is free
    // again as soon as the time reaches 0.
    for (PropLaser& laser : mLasers) {
        if (laser.time <= 0.0f) continue;
        laser.time -= step;
        laser.position = laser.position + laser.velocity * step;
    }
    UpdateDeadSoldiers(step);
    UpdateFlyerArmys(step);
    FlyerShot();
}

void PropSoldierManager::UpdateArmy(PropSoldierArmy& army, float step, const KedoVector3& player) {
    const float r = 50.0f * army.scale;
    const float pcx = player.x - army.centreX, pcz = player.z - army.centreZ;
    // The test against the whole army, at one and a half times its radius, spares the distance
    // check for each soldier when the unit is far away.
    const bool disturbed = mCheckVehicleCollisionFlag && pcx * pcx + pcz * pcz < (1.5f * r) * (1.5f * r);
    // Chosen afresh each turn before the soldiers are updated, since they read it when picking
    // targets and deciding how long to pause.
    army.enemy = int8_t(EnemyOf(army));

    if (army.targetPointCount > 0) {
        if (army.enemy >= 0) {
            if (!army.battleSound) StartBattleSound(army);
        } else {
            StopBattleSound(army);
        }
        float length = army.speed * step;
        // In battle the centre advances at 30 percent of its speed, while the soldiers below still
        // use the full speed.
        if (army.enemy >= 0) length *= 0.3f;
        const bool arrived = StepToward(army.centreX, army.centreZ, army.targetX, army.targetZ, length);
        if (arrived) {
            if (army.nextTargetPoint < army.targetPointCount) {
                const TargetPoint& p = army.targetPoints[army.nextTargetPoint++];
                army.targetX = p.x, army.targetZ = p.z, army.speed = p.speed;
            } else if (army.loop) {
                const TargetPoint& p = army.targetPoints[0];
                army.targetX = p.x, army.targetZ = p.z, army.speed = p.speed;
                army.nextTargetPoint = 1;
            } else {
                army.targetPointCount = 0;
            }
        } else if (army.count < army.fullCount && mSoldierRespawnTime < 0.0f && KedoRandFloat() > 0.3f) {
            // The entry just past the living soldiers is free, and count below fullCount keeps it
            // inside the array. The newcomer takes the place of a random living soldier, so it
            // steps out of the crowd; with nobody left it stays on its own slot. Then count goes
            // up to include it.
            const int i = army.count;
            PlaceNewSoldier(army, i);
            if (army.count > 0) {
                const PropSoldier& j = army.soldiers[KedoRand() % unsigned(army.count)];
                army.soldiers[i].x = j.x;
                army.soldiers[i].z = j.z;
                army.soldiers[i].heading = j.heading;
            }
            ++army.count;
            mSoldierRespawnTime = kRespawnInterval;
        }
    } else {
        StopBattleSound(army);
    }

    const float core2 = (1.35f * r) * (1.35f * r);
    for (int i = 0; i < army.count; ++i) {
        PropSoldier& s = army.soldiers[i];
        const float cx = s.x - army.centreX, cz = s.z - army.centreZ;
        // Grows from 0 at the centre to 1 at 1.35 radii, and makes stragglers up to 30 percent
        // faster so they catch up. At scale 1 a soldier 33.75 units out gets 0.25 and walks 7.5
        // percent faster. An army of scale 0 takes 1 instead of dividing by zero.
        const float f = core2 > 0.0f ? std::min(1.0f, (cx * cx + cz * cz) / core2) : 1.0f;
        float length = army.speed * step;
        if (disturbed) {
            const float px = s.x - player.x, pz = s.z - player.z;
            const float dp = std::sqrt(px * px + pz * pz);
            if (dp < mVehicleCollisionRadius) {
                // A soldier exactly under the unit has no way out of its own: it is pushed along +x.
                const float ux = dp > 0.0f ? px / dp : 1.0f, uz = dp > 0.0f ? pz / dp : 0.0f;
                s.x = player.x + ux * mVehicleCollisionRadius;
                s.z = player.z + uz * mVehicleCollisionRadius;
            } else if (dp < kScatterRange && f < 1.0f) {
                // The new goal is halfway between the old slot and the point twice as far from the
                // unit. With the unit at 0, the soldier at 10 and its slot at 12, that is (12 +
                // 20) / 2 = 16, stored as slot 5. Soldiers with f at 1 are left out, so the unit
                // cannot drive them ever further from their army.
                const float mx = 0.5f * (3.0f * s.slotX + 2.0f * s.x - player.x);
                const float mz = 0.5f * (3.0f * s.slotZ + 2.0f * s.z - player.z);
                s.slotX = int16_t(int(mx / 3.0f));
                s.slotZ = int16_t(int(mz / 3.0f));
                s.targetHeading = HeadingTo(s.x, s.z, 3.0f * s.slotX, 3.0f * s.slotZ);
                // A positive state makes the soldier walk at once, and setting the heading
                // directly skips the turn.
                s.state = int8_t(int(50.0f + 50.0f * KedoRandFloat()));
                s.heading = s.targetHeading;
                length *= 1.75f;
            }
        }
        UpdateSoldier(army, i, length * (1.0f + 0.3f * f));
    }

    if (army.battleSound) {
        if (auto* positioned = KedoCast<SoundController3D>(army.battleSound)) {
            const Terrain* terrain = WorldTerrain();
            const float y = terrain ? GroundHeight(*terrain, army.centreX, army.centreZ) : 0.0f;
            positioned->SetPosition({army.centreX, y, army.centreZ});
        }
    }
}

void PropSoldierManager::UpdateSoldier(PropSoldierArmy& army, int i, float stepLength) {
    PropSoldier& s = army.soldiers[i];
    if (s.state > 0) {
        // The count also limits the walk: a soldier that has not arrived when it reaches 0 goes
        // through the turning state and then walks on to the same slot.
        --s.state;
        if (!StepToward(s.x, s.z, 3.0f * s.slotX, 3.0f * s.slotZ, stepLength)) return;
        int target = -1;
        if (army.enemy >= 0) {
            const PropSoldierArmy& enemy = mArmys[army.enemy];
            float best = 0.0f;
            for (int k = 0; k < enemy.count; ++k) {
                const float dx = enemy.soldiers[k].x - s.x, dz = enemy.soldiers[k].z - s.z;
                // The squared distance is scaled by a random factor between 0.5 and 1, so near
                // enemies are favoured without everyone choosing the same one. A soldier at 180
                // with factor 0.5 scores 90 and beats one at 100 with factor 1.
                const float score = (dx * dx + dz * dz) * (1.0f - 0.5f * KedoRandFloat());
                if (target < 0 || score < best) target = k, best = score;
            }
        }
        if (target < 0) {
            s.state = int8_t(int(-(20.0f + 20.0f * KedoRandFloat())));
            return;
        }
        const PropSoldier& t = mArmys[army.enemy].soldiers[target];
        // The slot is borrowed to hold the aim point. The state is negative from here on, so the
        // soldier does not walk there, and a fresh formation slot replaces it when standing ends.
        s.slotX = int16_t(int(t.x / 3.0f));
        s.slotZ = int16_t(int(t.z / 3.0f));
        s.targetHeading = HeadingTo(s.x, s.z, 3.0f * s.slotX, 3.0f * s.slotZ);
        s.state = int8_t(int(-(70.0f + 45.0f * KedoRandFloat())));
        s.targetSoldier = uint8_t(target);
        s.targetArmy = uint8_t(army.enemy);
        return;
    }
    // An army that has not yet been given a speed keeps its soldiers in their standing or turning
    // pose.
    if (army.speed <= 0.0f) return;
    if (s.state < -50) {
        if (!TurnToward(s)) return;
        ++s.state;
        // A start value of -100 tries to fire on each turn after the soldier faces its target,
        // until a bolt gets away or the count reaches -90. Start values from -70 to -91 aim
        // without firing.
        if (s.state < -90 && AddLaser(army, i, s.targetArmy, s.targetSoldier)) s.state = -90;
        // Jumps from the end of aiming to a short stand of 20 turns, after which the soldier gets
        // a new slot.
        if (s.state == -50) s.state = -20;
        return;
    }
    if (s.state < 0) {
        if (++s.state == 0) {
            FormationSlot(army, i, s.slotX, s.slotZ);
            s.targetHeading = HeadingTo(s.x, s.z, 3.0f * s.slotX, 3.0f * s.slotZ);
        }
        return;
    }
    if (!TurnToward(s)) return;
    // Walks are shorter with an enemy near, so soldiers stop to aim more often. The largest value,
    // 120, still fits the signed byte.
    s.state = army.enemy >= 0 ? int8_t(int(10.0f + 10.0f * KedoRandFloat()))
                              : int8_t(int(60.0f + 60.0f * KedoRandFloat()));
}

bool PropSoldierManager::AddLaser(PropSoldierArmy& army, int i, int targetArmy, int t) {
    PropLaser* laser = nullptr;
    // Takes the first free bolt. With all 120 in flight the call fails, and the soldier may try
    // again next turn.
    for (PropLaser& l : mLasers)
        if (l.time <= 0.0f) {
            laser = &l;
            break;
        }
    if (!laser || targetArmy < 0 || targetArmy >= kMaxArmies) return false;
    PropSoldierArmy& enemy = mArmys[targetArmy];
    const Terrain* terrain = WorldTerrain();
    if (t > enemy.count || t >= kMaxSoldiers || !terrain) return false;
    const PropSoldier& s = army.soldiers[i];
    const PropSoldier& target = enemy.soldiers[t];
    const KedoVector3 start(s.x, GroundHeight(*terrain, s.x, s.z) + 0.7f * mSoldierTypes[army.type].size,
                            s.z);
    const KedoVector3 end(target.x,
                          GroundHeight(*terrain, target.x, target.z) + 0.7f * mSoldierTypes[enemy.type].size,
                          target.z);
    const KedoVector3 v = end - start;
    const LaserType& type = mLaserTypes[mSoldierTypes[army.type].laserType];
    laser->position = start;
    laser->type = mSoldierTypes[army.type].laserType;
    // Flight time is distance over speed, so 100 units at 500 take 0.2 seconds, and dividing by it
    // gives a velocity of exactly that speed. At distance 0 the time stays 0 and the slot remains
    // free.
    laser->time = std::sqrt(DotProduct(v, v)) / type.speed;
    if (laser->time > 0.0f) laser->velocity = v * (1.0f / laser->time);
    // About one shot in five kills. This is settled when the bolt is fired, so the explosion
    // appears at the target before the bolt gets there.
    if (KedoRandFloat() > 0.8f) {
        if (t < enemy.count) {
            --enemy.count;
            // The last living soldier fills the gap, keeping entries 0 to count - 1 alive: with 10
            // soldiers and target 3, soldier 9 moves to entry 3. Numbers remembered by other
            // shooters can then mean a different soldier.
            if (t != enemy.count) enemy.soldiers[t] = enemy.soldiers[enemy.count];
        }
        ParticleManager::CreateObject(KedoQuaternion(), end, mSoldierTypes[enemy.type].explosion, nullptr);
    }
    return true;
}
