/*
 * Lays a cycle of collecting and braking over the go-to task. Each update first lets the path
 * following set the controls, then decides from the player's distance, the current path point and
 * two times whether the craft collects, and overrides the controls while it collects or brakes.
 * mRefreshTime holds the last trigger and mChangeTime the last start or end of collecting. The
 * flight model's minimum speed is changed meanwhile, so the value saved at construction is put
 * back afterwards.
 */
#include "game/ai/world/tasks/GarbageTask.h"

#include "game/ai/world/PathFollower.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/terrain/Terrain.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/RefHold.h"

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

float HorizontalSq(const KedoVector3& a, const KedoVector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

GarbageTask::GarbageTask(Rv_Controller* owner, Path* path, bool startAtClosest, bool topSpeed)
    : GotoTask(owner, path, startAtClosest, topSpeed), mBeamEffect(ParticleEmitterDesc::Get("tractorbeam3")) {
    Physics::FlightValues flight;
    // Read before this task ever sets the minimum to 0; without physics or flight values the saved
    // speed stays 0.
    if (const Physics* physics = owner ? owner->GetPhysics() : nullptr;
        physics && physics->GetFlightValues(flight))
        mSavedMinimumFly = flight.velocMinimumFly;
}

GarbageTask::~GarbageTask() {
    Drop(mBeamEffect);
    DropBeam();
    // The task can end in the middle of a hold, when the minimum speed is still 0.
    if (Physics* physics = owner ? owner->GetPhysics() : nullptr)
        physics->SetVelocMinimumFly(mSavedMinimumFly);
}

void GarbageTask::DropBeam() {
    if (!mBeam) return;
    // Stopped and detached before the reference goes, since another holder may keep the emitter
    // alive.
    mBeam->Stop();
    mBeam->Detach();
    Drop(mBeam);
}

void GarbageTask::InitState() {
    if (subState == TASK_START) {
        mCollecting = false;
        // This far back, the brake time is already over and a new craft flies on at once.
        mChangeTime = Now() - 100.0f;
        if (PathFollower* follower = GetFollower()) mLastPoint = follower->GetCurrent();
    }
    GotoTask::InitState();
}

void GarbageTask::DoState() {
    // The path following must come first, or it would overwrite the braking controls set below.
    GotoTask::DoState();
    const float now = Now();
    const bool wasCollecting = mCollecting;
    // Without a primary weapon there is no beam to aim or to stand below; without a unit in player
    // slot 0 nobody is near.
    const KedoObject* beamFrom = owner->primaryWeapon;
    const GameObject* player = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (beamFrom && player) {
        const KedoVector3 W = beamFrom->GetWorldPosition();
        if (HorizontalSq(player->GetWorldPosition(), W) < kPlayerReach * kPlayerReach) {
            mCollecting = true;
            // Renewed on every update with the player near, so the 10 seconds count from the last
            // such update.
            mRefreshTime = now;
        }
    }
    const PathFollower* follower = GetFollower();
    const KedoVector3 point = follower ? follower->GetCurrent() : mLastPoint;
    // A point that changes during collecting is not recorded, so it still differs from mLastPoint
    // afterwards and starts another round.
    if (!mCollecting && HorizontalSq(point, mLastPoint) > 0.0001f * 0.0001f) {
        mCollecting = true;
        mLastPoint = point;
        mRefreshTime = now;
    } else if (mCollecting && now > mRefreshTime + kCollectTime) {
        mCollecting = false;
    }

    bool hold;
    if (mCollecting) {
        // For a single trigger at time 100 the beam is due after 102, collecting ends after 110
        // and the brake holds until 113.5.
        if (!wasCollecting) mChangeTime = now;
        // A failed creation is tried again next update.
        if (!mBeam && beamFrom && now > mChangeTime + kBeamDelay) {
            const KedoVector3 W = beamFrom->GetWorldPosition();
            // Without terrain the beam stands at the weapon's own height.
            float h = W.y;
            KedoVector3 normal(0.0f, 1.0f, 0.0f);
            if (auto* terrain = gameSimWorld ? KedoCast<Terrain>(gameSimWorld->terrain) : nullptr)
                terrain->GetHeightAndNormal(W.x, W.z, h, normal);
            mBeam = ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(W.x, h, W.z),
                                                         mBeamEffect, nullptr, true, true);
        }
        hold = true;
    } else {
        if (wasCollecting) {
            DropBeam();
            mChangeTime = now;
        }
        hold = now <= mChangeTime + kBrakeTime;
    }
    Physics* physics = owner->GetPhysics();
    if (hold) {
        // The minimum speed drops to 0 so that the reversed throttle can bring the craft to a
        // standstill.
        if (physics) physics->SetVelocMinimumFly(0.0f);
        owner->throttle = -1.0f;
        owner->pitch = owner->steer = owner->strafe = 0.0f;
    } else if (physics) {
        physics->SetVelocMinimumFly(mSavedMinimumFly);
    }
    // No primary weapon, no beam.
    owner->firePrimary = mCollecting && beamFrom;
}
