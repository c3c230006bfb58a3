// The flyer armies of the background battle and the drawing of everything the manager holds.
#include "game/missions/PropSoldierManager.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/Terrain.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/player/RenderView.h"

#include <algorithm>
#include <cmath>

using M = PropSoldierManager;

namespace {

// Soldier headings are bytes of 256 steps to a full turn, and Render converts them with this. A
// heading of 64 becomes a quarter turn.
constexpr float kTwoPi = 6.2831853f;
// Kept squared so that FlyerShot can compare it with a squared distance and take no root for craft
// out of range.
constexpr float kShotRange2 = 640000.0f; // 800 units
// Cosine of the widest angle between a craft's nose and its target, about 41 degrees. A larger
// value narrows the cone.
constexpr float kShotCone = 0.75f;

// The row number is the army type used by AddFlyerArmy. The mesh name and scale are used only when
// the mesh is loaded; the other values are copied into mFlyerTypes.
struct FlyerLook {
    const char* mesh;
    float scale, speed, turnRate;
    uint8_t side, laserType;
};

constexpr FlyerLook kFlyerLooks[3] = {
    {"YOV_fly_fighter_LOD4.msh", 0.8f, 400.0f, 1.2f, 0, 3},
    {"YOV_fly_gunship_LOD3.msh", 2.0f, 310.0f, 1.3f, 0, 3},
    {"QOR_fly_fighter_lod.msh", 0.35f, 430.0f, 1.4f, 1, 2},
};

// The flight values hold from the start of the run; only the meshes wait for a mission.
struct FlyerConstants {
    // Runs during static initialisation, so an army added before InitializeFlyerTypes already gets
    // its speed, turn rate, side and laser type.
    FlyerConstants() {
        for (int t = 0; t < 3; ++t) {
            M::mFlyerTypes[t].speed = kFlyerLooks[t].speed;
            M::mFlyerTypes[t].turnRate = kFlyerLooks[t].turnRate;
            M::mFlyerTypes[t].side = kFlyerLooks[t].side;
            M::mFlyerTypes[t].laserType = kFlyerLooks[t].laserType;
        }
    }
} sFlyerConstants;

// The farthest of five random points around the army's centre, seen from the craft.
void ChooseGoal(M::Flyer& flyer, const M::FlyerArmy& army) {
    const KedoVector3 at = flyer.matrix.position;
    flyer.goal = {army.centreX, army.centreY, army.centreZ};
    // Below any squared distance, so the first candidate is accepted even when it lies exactly at
    // the craft.
    float best = -1.0f;
    for (int k = 0; k < 5; ++k) {
        // With a random value from 0 to 1 the offset is at most 350 units times spread on each
        // axis. A spread of 0.5 keeps goals within 175 units of the centre.
        const float z = army.centreZ + army.spread * 700.0f * (KedoRandFloat() - 0.5f);
        const float x = army.centreX + army.spread * 700.0f * (KedoRandFloat() - 0.5f);
        const float d2 = (x - at.x) * (x - at.x) + (z - at.z) * (z - at.z);
        if (d2 > best) best = d2, flyer.goal = {x, army.centreY, z};
    }
    // Counted in updates, not seconds: 200 to 400 of them. It is never zero, which UpdateFlyer
    // needs because it decrements before it tests.
    flyer.goalTimer = uint16_t(int(200.0f + 200.0f * KedoRandFloat()));
}

} // namespace

void PropSoldierManager::InitializeFlyerTypes() {
    for (int t = 0; t < 3; ++t) {
        FlyerType& type = mFlyerTypes[t];
        // The reference from an earlier call is given back first, so this can run again for each
        // mission. Without a visual world the mesh stays null and Render skips the craft, while
        // their flight goes on.
        if (type.mesh) type.mesh->Release();
        type.mesh = gameVisWorld
                        ? gameVisWorld->UseMeshItem(kFlyerLooks[t].mesh, nullptr, kFlyerLooks[t].scale, false)
                        : nullptr;
        type.speed = kFlyerLooks[t].speed;
        type.turnRate = kFlyerLooks[t].turnRate;
        type.side = kFlyerLooks[t].side;
        type.laserType = kFlyerLooks[t].laserType;
    }
}

// Returns the slot number plus one, so ids run from 1 and 0 means refused, either for a bad type
// or for a full table.
int8_t PropSoldierManager::AddFlyerArmy(int8_t type, int count, float x, float y, float z, float spread) {
    // The table has four type slots; a type outside it would be read past its end.
    if (type < 0 || type >= kFlyerTypeSlots) return 0;
    // The record holds six craft while scripts may ask for up to ten.
    count = std::clamp(count, 0, kMaxFlyers);
    // A negative type marks a free slot. The lowest free one is taken, so ids of removed armies
    // are used again.
    int slot = 0;
    while (slot < kMaxArmies && mFlyerArmys[slot].type >= 0) ++slot;
    if (slot == kMaxArmies) return 0;
    FlyerArmy& army = mFlyerArmys[slot];
    army.type = type;
    army.count = int16_t(count);
    army.centreX = x, army.centreY = y, army.centreZ = z;
    army.spread = spread;
    army.speed = mFlyerTypes[type].speed;
    army.turnRate = mFlyerTypes[type].turnRate;
    for (int k = count - 1; k >= 0; --k) {
        Flyer& flyer = army.flyers[k];
        // The goal comes first because the craft is then placed on it. With no distance left to
        // cover, it starts by flying straight along its random heading.
        ChooseGoal(flyer, army);
        // Ten radians is more than a full turn, so every heading can occur.
        const float yaw = 10.0f * KedoRandFloat();
        const float c = std::cos(yaw), s = std::sin(yaw);
        flyer.matrix = KedoMatrix({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
                                  KedoVector4(flyer.goal, 1.0f));
        flyer.bank = 0.0f;
    }
    return int8_t(slot + 1);
}

// Only the type is cleared, which is enough for updates, shots and drawing to pass over the slot.
// Ids such as 0 or -1 from a failed add are ignored.
void PropSoldierManager::RemoveFlyerArmy(int8_t id) {
    if (id >= 1 && id <= kMaxArmies) mFlyerArmys[id - 1].type = -1;
}

void PropSoldierManager::UpdateFlyerArmys(float step) {
    for (FlyerArmy& army : mFlyerArmys) {
        if (army.type < 0) continue;
        for (int k = 0; k < army.count; ++k) UpdateFlyer(army.flyers[k], army, step);
    }
}

void PropSoldierManager::UpdateFlyer(Flyer& flyer, FlyerArmy& army, float step) {
    if (--flyer.goalTimer == 0) ChooseGoal(flyer, army);
    const KedoVector3 d = flyer.goal - flyer.matrix.position;
    const KedoVector3 f = flyer.matrix.front;
    const KedoVector3 r = flyer.matrix.right;
    const float d2 = DotProduct(d, d);
    const float ahead = DotProduct(f, d);
    // A goal that has slipped behind is left alone until it is more than one second of flight
    // away, 400 units at speed 400. Otherwise a craft would circle tightly around a goal it had
    // just passed. The 0.01 limit keeps the division below away from zero.
    if (d2 > 0.01f && (ahead > 0.0f || d2 > army.speed * army.speed)) {
        const KedoVector3 dn = d * (1.0f / std::sqrt(d2));
        // The dot product is the sine of the angle to the goal, positive to the right. Five times
        // that reaches the full rate at 0.2, while 0.1 gives half the rate and so eases the craft
        // onto its course.
        float turn = std::clamp(5.0f * DotProduct(r, dn), -1.0f, 1.0f);
        // With the goal almost straight behind, the sine is near zero and the craft would hardly
        // turn, so a full right turn is forced.
        if (std::fabs(turn) < 0.2f && DotProduct(f, dn) < -0.95f) turn = 1.0f;
        if (turn != 0.0f) {
            flyer.bank *= 0.5f;
            const float yaw = turn * army.turnRate * step;
            const float roll = 2.0f * flyer.bank * army.turnRate * step;
            // The rotation stands on the left and has no translation, so the craft turns about its
            // own axes and keeps its position.
            flyer.matrix = PitchYawRollMatrix(0.0f, yaw, roll, {0.0f, 0.0f, 0.0f}) * flyer.matrix;
        }
    }
    // Read again after the turn, so this step already follows the new heading.
    const KedoVector3 forward = flyer.matrix.front;
    flyer.matrix.position = flyer.matrix.position + forward * (army.speed * step);
}

// Each call gives one craft its chance to fire. The army index moves fastest, so 16 armies of 6
// places make a round of 96 calls.
void PropSoldierManager::FlyerShot() {
    if (++mShooterArmy >= kMaxArmies) {
        mShooterArmy = 0;
        if (++mShooterFlyer >= kMaxFlyers) mShooterFlyer = 0;
    }
    const FlyerArmy& shooter = mFlyerArmys[mShooterArmy];
    // An empty place uses up its call, so a craft's rate of fire doesn't depend on how many others
    // are flying.
    if (shooter.type < 0 || mShooterFlyer >= shooter.count) return;
    const KedoVector3 p = shooter.flyers[mShooterFlyer].matrix.position;
    const KedoVector3 f = shooter.flyers[mShooterFlyer].matrix.front;
    const FlyerType& type = mFlyerTypes[shooter.type];
    bool found = false;
    // Starting at the cone limit lets one comparison both reject targets outside it and find the
    // one nearest to the line of flight, which need not be the closest.
    float best = kShotCone;
    KedoVector3 aim(0.0f, 0.0f, 0.0f);
    for (int a = 0; a < kMaxArmies; ++a) {
        const FlyerArmy& other = mFlyerArmys[a];
        if (a == mShooterArmy || other.type < 0 || other.type == shooter.type || other.count <= 0) continue;
        if (mFlyerTypes[other.type].side == type.side) continue;
        for (int k = 0; k < other.count; ++k) {
            const KedoVector3 v = other.flyers[k].matrix.position - p;
            const float v2 = DotProduct(v, v);
            // Written as a negation so that a distance that is not a number is rejected too. A
            // zero distance would divide by zero below.
            if (!(v2 < kShotRange2) || v2 <= 0.0f) continue;
            const float cone = DotProduct(v, f) / std::sqrt(v2);
            if (cone > best) best = cone, aim = v, found = true;
        }
    }
    if (!found) return;
    // A laser whose time has run out is free. If none is, the shot is dropped.
    for (PropLaser& laser : mLasers) {
        if (laser.time > 0.0f) continue;
        laser.position = p;
        laser.type = type.laserType;
        // The laser lives just long enough to reach where the target is now: 100 units at speed
        // 1000 give 0.1 seconds. Dividing the offset by that time gives back the laser's speed as
        // a velocity.
        laser.time = std::sqrt(DotProduct(aim, aim)) / mLaserTypes[type.laserType].speed;
        if (laser.time > 0.0f) laser.velocity = aim * (1.0f / laser.time);
        return;
    }
}

void PropSoldierManager::Render(KedoCamera* camera) {
    if (!camera || !gameSimWorld) return;
    const auto* terrain = KedoCast<Terrain>(gameSimWorld->terrain);
    if (!terrain) return;
    const KedoMatrix view = camera->GetWorldMatrix();
    const KedoVector3 forward = view.front;
    const KedoVector3 eye = view.position;

    const GameCamera* gameCamera = GameCamera::Instance(gCurrentActiveObject);
    const bool zoomed = gameCamera && gameCamera->zoomed && !gameCamera->directControls;
    // Soldiers nearer than the cut are hidden, then fade in over the fade length: from 5 to 15
    // units normally, from 55 to 105 when zoomed.
    const float nearCut = zoomed ? 55.0f : 5.0f;
    const float fadeLength = zoomed ? 50.0f : 10.0f;

    for (const PropSoldierArmy& army : mArmys) {
        if (!army.active) continue;
        const float ahead = forward.x * (army.centreX - eye.x) + forward.z * (army.centreZ - eye.z);
        // Skips a whole army once its centre is 100 units times its scale behind the eye, before
        // any work is done per soldier.
        if (ahead <= -2.0f * 50.0f * army.scale) continue;
        const SoldierType& type = mSoldierTypes[army.type];
        for (int i = 0; i < army.count; ++i) {
            const PropSoldier& s = army.soldiers[i];
            const float dx = s.x - eye.x, dz = s.z - eye.z;
            const float v = std::sqrt(dx * dx + dz * dz) - nearCut;
            if (v <= 0.0f) continue;
            const float fade = v < fadeLength ? v / fadeLength : 1.0f;
            KedoSpriteCache* sprite = type.stand;
            unsigned char frame = 0;
            // A positive state is walking, below -50 is aiming, and -50 to 0 is standing.
            if (s.state > 0) {
                sprite = type.walk;
                // The offset of 11 frames per soldier keeps the army from marching in step; the
                // mask wraps the sum into a byte.
                frame = uint8_t((mAnimationFrame + 11 * i) & 0xff);
            } else if (s.state < -50) {
                sprite = type.aim;
            }
            if (!sprite) continue;
            const float angle = s.heading * (kTwoPi / 256.0f);
            const float c = Kedo_cos(angle), sn = Kedo_sin(angle);
            float height = 0.0f;
            KedoVector3 normal(0.0f, 1.0f, 0.0f);
            // Soldiers store only x and z, so their height is looked up on the terrain at each
            // draw.
            terrain->GetHeightAndNormal(s.x, s.z, height, normal);
            const KedoVector3 at(s.x, height + 0.5f * type.size, s.z);
            const KedoMatrix matrix({c, 0.0f, -sn, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {sn, 0.0f, c, 0.0f},
                                    KedoVector4(at, 1.0f));
            sprite->AddSpriteAndShadow(camera, matrix, frame, DotProduct(forward, at - eye), fade);
        }
    }

    for (const PropLaser& laser : mLasers) {
        if (laser.time <= 0.0f) continue;
        const LaserType& type = mLaserTypes[laser.type];
        const KedoVector3 end = laser.position + laser.velocity * type.trailTime;
        if (type.core) {
            type.core->AddLaserStart(camera, laser.position, type.coreColour, 0.5f * type.width, 0.0f);
            type.core->AddLaserEnd(camera, end, type.coreColour, 0.5f * type.width, 0.0f);
        }
        if (type.glow) {
            type.glow->AddLaserStart(camera, laser.position, type.glowColour, type.width, 0.0f);
            type.glow->AddLaserEnd(camera, end, type.glowColour, type.width, 0.0f);
        }
    }

    for (const DeadSoldierInfo& dead : mDeadSoldiers) {
        // Here a negative time marks the free slot, whereas a laser is already free at zero.
        if (dead.time < 0.0f) continue;
        KedoSpriteCache* sprite = mSoldierTypes[dead.type].stand;
        if (!sprite) continue;
        const KedoMatrix matrix = PitchYawMatrix(dead.pitch, dead.yaw, dead.position);
        sprite->AddSpriteAndShadow(camera, matrix, 0, DotProduct(forward, dead.position - eye), 1.0f);
    }

    for (const FlyerArmy& army : mFlyerArmys) {
        if (army.type < 0) continue;
        const KedoObject* mesh = mFlyerTypes[army.type].mesh;
        if (!mesh) continue;
        for (int k = 0; k < army.count; ++k) mesh->RenderAll(camera, army.flyers[k].matrix, 0);
    }
}
