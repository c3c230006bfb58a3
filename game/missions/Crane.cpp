/*
 * Runs one crane as a state machine kept in statics: Initialize sets it up, Update works through
 * one state a call, and Render draws the cable from the same parts. State 1 picks the next path
 * point; the later ones turn the arm, run the trolley out, lower the hook, deliver, wait and raise
 * the hook again. The crane is held by handle, and the plain part pointers are followed only after
 * that handle has been resolved.
 */
#include "game/missions/Crane.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "game/ai/paths/Path.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/Terrain.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <cmath>
#include <cstdio>

int Crane::sCraneHandle = -1;
KedoObject* Crane::sRotateObj = nullptr;
KedoObject* Crane::sTransObj = nullptr;
KedoObject* Crane::sRootObj = nullptr;
Path* Crane::sPath = nullptr;
KedoParticleCache* Crane::sCache = nullptr;
char Crane::sExplosionName[80] = "";
// 1 takes the next point, 2 turns the arm, 3 runs the trolley, 4 lowers the hook, 5 delivers, 6
// waits, 7 raises the hook and leads back to 1.
int Crane::sState = 1;
int Crane::sPathIndex = -1;
KedoVector3 Crane::sTargetPos{0.0f, 0.0f, 0.0f};
float Crane::sBeginPauseTime = 0.0f;
float Crane::sDropSpeed = 0.0f;
// Measured relative to the hook's parent, not in the world, because state 7 compares it with
// GetPosition.
float Crane::sBeginY = 0.0f;

namespace {

// In radians a second: Update multiplies it by the fixed step.
constexpr float kTurnRate = 0.13f;
constexpr float kTrolleySpeed = 35.0f;
constexpr float kNearArm = 100.0f;
constexpr float kFarArm = 400.0f;

KedoObject* Part(GameObject* crane, const char* name) {
    return static_cast<KedoObject*>(crane->Find(CalcLowerCRC(name, 0)));
}

float GroundUnder(const KedoVector3& p) {
    const auto* terrain = gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr;
    float height = 0.0f;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    if (terrain) terrain->GetHeightAndNormal(p.x, p.z, height, normal);
    return height;
}

void MoveLocal(KedoObject* part, const KedoVector3& delta) {
    part->SetPosition(part->GetPosition() + delta);
}

void Turn(KedoObject* turntable, float angle) {
    const KedoQuaternion r(0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle));
    // The turn about the part's own vertical axis: applied before its present rotation.
    KedoQuaternion q = r * turntable->GetRotation();
    // Rounding from many small turns would slowly pull the quaternion away from unit length, so it
    // is normalised after each one.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.0f) q = KedoQuaternion(q.x / n, q.y / n, q.z / n, q.w / n);
    turntable->SetRotation(q);
}

// Builds the named class on the ground below the hook for the crane's team, then gives back the
// reference Build returned. An empty or unknown name delivers nothing.
void Deliver(GameObject* crane, const KedoVector3& hook) {
    GameObjectClass* cls = Crane::sExplosionName[0] ? GameObjectClass::Find(Crane::sExplosionName) : nullptr;
    if (!cls) return;
    GameObjectDescriptor desc;
    desc.team = crane->GetTeam();
    desc.classFileCrc = cls->GetNameCRC();
    desc.cls = cls;
    desc.position = {hook.x, GroundUnder(hook), hook.z};
    if (GameObject* made = cls->Build(desc)) made->Release();
}

} // namespace

void Crane::Initialize(GameObject* crane, Path* path, const char* className) {
    if (!crane) return;
    sRotateObj = Part(crane, "claw_rotate");
    sTransObj = Part(crane, "claw_move");
    sRootObj = Part(crane, "claw_root");
    // Without a hook there is no rest height to haul it back to: the crane stays inert.
    sBeginY = sRootObj ? sRootObj->GetPosition().y : 0.0f;
    sCraneHandle = MissionUtility::GetHandle(crane);
    // A restart would otherwise lose the reference taken by the previous call.
    if (sCache) sCache->Release();
    sCache = KedoParticleCache::GetCache(KedoCamera::mVideo, "YOV_tank_antenna.tga", KEDO_BLEND_ALPHA);
    std::snprintf(sExplosionName, sizeof sExplosionName, "%s", className ? className : "");
    sState = 1;
    sPath = path;
    // State 1 increments before it reads, so -1 makes point 0 the first one.
    sPathIndex = -1;
}

void Crane::Update(float) {
    GameObject* crane = sCraneHandle >= 0 ? MissionUtility::GetPointer(sCraneHandle) : nullptr;
    if (!crane || !sPath) return;
    if (sState == 1) {
        // A path without points gives nothing to walk to.
        const int count = sPath->GetPointCount();
        if (count <= 0) return;
        if (++sPathIndex >= count) sPathIndex = 0;
        sTargetPos = sPath->GetPoint(sPathIndex).position;
    }
    // This comes after the point is chosen, so with a part missing sPathIndex still moves on while
    // the state stays 1 and nothing turns.
    if (!sRotateObj || !sTransObj || !sRootObj) return;
    // Movement uses the world's fixed step; the argument of Update is ignored.
    const float step = gameSimWorld ? gameSimWorld->fixedStep : 0.0f;
    const float time = gameSimWorld ? gameSimWorld->simTime : 0.0f;
    const KedoVector3 R = sRotateObj->GetWorldPosition();
    const KedoVector3 T = sTransObj->GetWorldPosition();
    const KedoVector3 H = sRootObj->GetWorldPosition();
    const KedoVector3 D = Flattened(sTargetPos - R);

    switch (sState) {
    case 1:
        sState = 2;
        sDropSpeed = kDropSpeed;
        break;
    case 2: {
        const KedoVector3 d = NormalizeSafe(D, D);
        const KedoVector3 f = sRotateObj->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        // A cosine of 0.99 accepts an arm within about 8 degrees of the target.
        if (DotProduct(f, d) >= 0.99f) {
            sState = 3;
            break;
        }
        // The sign of the cross product's y tells on which side the target lies, so the arm takes
        // the shorter way round.
        const float sign = CrossProduct(f, d).y > 0.0f ? 1.0f : -1.0f;
        Turn(sRotateObj, sign * kTurnRate * step);
        break;
    }
    case 3: {
        const KedoVector3 A = Flattened(T - R);
        const float armLength = std::sqrt(DotProduct(A, A));
        const KedoVector3 n = NormalizeSafe(A, A);
        // s is the target's signed distance along the arm and P the point on the arm at that
        // distance. The trolley aims for P rather than the target itself, because state 2 stops
        // with the arm slightly off.
        const float s = DotProduct(D, n);
        const KedoVector3 P = R + n * s;
        const KedoVector3 toFoot = Flattened(P - T);
        if (std::sqrt(DotProduct(toFoot, toFoot)) <= 10.0f) {
            sState = 4;
        } else if ((armLength < kNearArm && std::fabs(s) < kNearArm) ||
                   (armLength > kFarArm && std::fabs(s) > kFarArm)) {
            // Both trolley and P are inside the near limit, or both beyond the far one, so the
            // point is given up. With the trolley at 50 and s at 80, the gap of 30 is over 10 and
            // both are under 100.
            sState = 1;
        } else {
            const float sign = DotProduct(P - T, A) > 0.0f ? 1.0f : -1.0f;
            MoveLocal(sTransObj, {0.0f, 0.0f, sign * kTrolleySpeed * step});
        }
        break;
    }
    case 4:
        if (H.y > GroundUnder(H) + kHookClearance) {
            MoveLocal(sRootObj, {0.0f, sDropSpeed * step, 0.0f});
        } else {
            sBeginPauseTime = time;
            sState = 5;
        }
        break;
    case 5:
        Deliver(crane, H);
        sState = 6;
        break;
    case 6:
        if (time > sBeginPauseTime + kPause) sState = 7;
        break;
    case 7:
        // The test comes before the move, so the hook makes one more step after passing its rest
        // height and the next cycle starts slightly above it.
        if (sRootObj->GetPosition().y > sBeginY) sState = 1;
        MoveLocal(sRootObj, {0.0f, kRiseSpeed * step, 0.0f});
        break;
    default:
        break;
    }
}

void Crane::Render(KedoCamera* camera) {
    if (sCraneHandle < 0 || !sTransObj || !sRootObj || !sCache) return;
    if (!MissionUtility::GetPointer(sCraneHandle)) return;
    const KedoVector3 T = sTransObj->GetWorldPosition();
    const KedoVector3 d = sRootObj->GetWorldPosition() - T;
    const float length = std::sqrt(DotProduct(d, d));
    const KedoColor white(255, 255, 255, 255);
    sCache->AddStreakHead(camera, T, white, 1.0f, 0.0f);
    // The tail lies straight below the trolley at the hook's distance, which keeps the cable
    // vertical.
    sCache->AddStreakTail(camera, {T.x, T.y - length, T.z}, white, 1.0f, 1.0f);
}

void Crane::Release() {
    if (sCache) sCache->Release();
    sCache = nullptr;
    // A handle of -1 makes Update and Render return at once, so the part and path pointers left
    // behind are not followed.
    sCraneHandle = -1;
}
