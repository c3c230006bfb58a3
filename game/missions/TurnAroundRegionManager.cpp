/*
 * Turns units back from registered regions and from the terrain's edge by writing to the control
 * channels of their physics port. UpdateObject tries the regions first: the first one containing
 * the unit warns the player and steers the unit to the nearest interest point, if it has any. Only
 * outside them all is the edge checked, which steers towards the world origin without a warning.
 * The slots, message and warning timer are static and shared by all units. Initialize empties the
 * message text, so SetMessage has to follow it, and Release gives up the regions and the sound.
 */
#include "game/missions/TurnAroundRegionManager.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTime.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/ai/Region.h"
#include "game/app/ControlChannels.h"
#include "game/app/Controller.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TurnAroundRegionManager::TurnAroundRegion TurnAroundRegionManager::mTurnAroundRegion[kMaxRegions];
int TurnAroundRegionManager::mNumTurnAroundRegions = 0;
char TurnAroundRegionManager::mMessageText[64] = "";
Sound* TurnAroundRegionManager::mMessageSound = nullptr;
float TurnAroundRegionManager::mMessageTimer = 0.0f;

namespace {

// Control channels of a unit's physics input port.
using ControlChannel::kPitch;
using ControlChannel::kSteer;
using ControlChannel::kStrafe;
using ControlChannel::kTarget;
using ControlChannel::kThrottle;
constexpr unsigned int kFire[3] = {ControlChannel::kFirePrimary, ControlChannel::kFireSecondary,
                                   ControlChannel::kFireSpecial};

// The least distance from the terrain's edge at which a unit is turned back, and the share of its
// horizontal speed (units per second) that widens it.
constexpr float kEdgeMargin = 25.0f;
constexpr float kEdgeSpeedShare = 0.75f;
constexpr float kTextWithoutSound = 5.0f;

// The horizontal direction of v; zero when v is vertical or zero.
KedoVector3 Flat(const KedoVector3& v) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // Avoids dividing by zero; the zero vector makes later dot products 0.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {v.x / length, 0.0f, v.z / length};
}

void Warn() {
    using M = TurnAroundRegionManager;
    const float now = KedoTime::GetTime();
    // The timer holds the time up to which warnings are held back, one for all units, so several
    // units in regions at once cause a single warning per interval.
    if (now <= M::mMessageTimer) return;
    M::mMessageTimer = now + M::kWarningInterval;
    float duration = kTextWithoutSound;
    if (M::mMessageSound) {
        M::mMessageSound->PlayInit();
        if (Sample* sample = M::mMessageSound->GetChosenSample()) {
            sample->Play2D(M::mMessageSound, M::mMessageSound->GetVolume(), 1.0f, 0.0f);
            const float rate = sample->GetRate();
            // The text stays as long as the sample plays: a rate of 0.5 gives 2 seconds.
            duration = rate > 0.0f ? 1.0f / rate : 0.0f;
        }
    }
    if (M::mMessageText[0]) ObjectiveDisplay::DisplayText(M::mMessageText, duration, -1.0f, true);
}

// Takes the first free slot and returns its index, or -1 for a null region or a full table.
// Removal leaves gaps and moves nothing, so the indices handed out earlier stay valid. The count
// must equal the number of occupied slots, since the scans rely on it to stop early.
int Occupy(Region* region) {
    using M = TurnAroundRegionManager;
    if (!region || M::mNumTurnAroundRegions >= M::kMaxRegions) return -1;
    for (int i = 0; i < M::kMaxRegions; ++i) {
        M::TurnAroundRegion& slot = M::mTurnAroundRegion[i];
        if (slot.region) continue;
        // The slot owns this reference until RemoveRegion or Release gives it back.
        region->AddRef();
        slot.region = region;
        // Removal leaves the old points and pitch flag behind, so a reused slot has to be reset
        // here.
        slot.pointCount = 0;
        slot.pitch = false;
        ++M::mNumTurnAroundRegions;
        return i;
    }
    return -1;
}

} // namespace

int TurnAroundRegionManager::AddRegion(Region* region) {
    return Occupy(region);
}

int TurnAroundRegionManager::AddPitchRegion(Region* region) {
    const int index = Occupy(region);
    // Set after Occupy, which clears the flag.
    if (index >= 0) mTurnAroundRegion[index].pitch = true;
    return index;
}

void TurnAroundRegionManager::AddInterestPoint(int index, const KedoVector3& point) {
    // Every negative index is refused, not only the -1 of a failed add.
    if (index < 0 || index >= kMaxRegions) return;
    TurnAroundRegion& slot = mTurnAroundRegion[index];
    // A free slot takes no points, and points beyond kMaxPoints are dropped silently.
    if (!slot.region || slot.pointCount >= kMaxPoints) return;
    slot.points[slot.pointCount++] = point;
}

void TurnAroundRegionManager::RemoveRegion(const char* name) {
    const unsigned int crc = CalcStrCRC(name ? name : "", 0);
    // Counts occupied slots only, so gaps do not end the scan too soon: with regions in slots 0
    // and 3 it runs on to slot 3.
    int visited = 0;
    for (int i = 0; i < kMaxRegions && visited < mNumTurnAroundRegions; ++i) {
        TurnAroundRegion& slot = mTurnAroundRegion[i];
        if (!slot.region) continue;
        ++visited;
        // Names are compared by CRC only. The first match is removed, so a region added twice
        // needs two calls.
        if (slot.region->GetNameCRC() != crc) continue;
        slot.region->Release();
        slot.region = nullptr;
        --mNumTurnAroundRegions;
        return;
    }
}

void TurnAroundRegionManager::SetMessage(const char* text, const char* sound) {
    // Text longer than 63 characters is cut to fit the buffer with its terminator; null empties
    // it.
    std::snprintf(mMessageText, sizeof(mMessageText), "%s", text ? text : "");
    // Fetched before the old sound is released, so setting the same sound again cannot drop its
    // last reference in between.
    Sound* next = sound ? SoundEngine::GetSound(sound, false, true) : nullptr;
    if (mMessageSound) mMessageSound->Release();
    mMessageSound = next;
}

// Looks through the outputs of the unit's controller for its physics port; null when the unit, the
// controller or such a port is missing.
MessagePort* TurnAroundRegionManager::FindPhysicsPort(const GameObject* unit) {
    auto* controller = unit ? KedoCast<Controller>(unit->GetUserData(Controller::kUserDataId)) : nullptr;
    if (!controller) return nullptr;
    for (Controller::MessagePortList::Iterator it(controller->GetOutputs()); it; it++)
        if (*it && (*it)->GetType() == PORT_PHYSICS) return *it;
    return nullptr;
}

bool TurnAroundRegionManager::UpdateObject(GameObject* unit) {
    const KedoVector3 p = unit->GetWorldPosition();
    int visited = 0;
    for (int i = 0; i < kMaxRegions && visited < mNumTurnAroundRegions; ++i) {
        const TurnAroundRegion& slot = mTurnAroundRegion[i];
        if (!slot.region) continue;
        ++visited;
        if (!slot.region->Inside(p)) continue;
        Warn();
        if (slot.pitch) {
            const KedoMatrix m = unit->GetWorldMatrix();
            const KedoVector3 front(m.front.x, m.front.y, m.front.z);
            MessagePort* port = FindPhysicsPort(unit);
            if (port && DotProduct(front, KedoVector3(0.0f, -1.0f, 0.0f)) < 0.9f) port->Push(kPitch, 1.0f);
        }
        if (slot.pointCount > 0) {
            int nearest = 0;
            float best = 0.0f;
            for (int k = 0; k < slot.pointCount; ++k) {
                const KedoVector3 d = slot.points[k] - p;
                // Squared distances order the points just as real ones do and save the square
                // root.
                const float distance = DotProduct(d, d);
                if (k == 0 || distance < best) {
                    best = distance;
                    nearest = k;
                }
            }
            TurnObject(unit, slot.points[nearest]);
        }
        // Returned even when the region has no points, so a unit inside a region never reaches the
        // edge check.
        return true;
    }
    if (!g_GameTerrain) return false;
    KedoVector3 velocity(0.0f, 0.0f, 0.0f);
    if (const KedoTransform* body = unit->GetTransform()) velocity = body->GetVelocity();
    if (NearTerrainEdge(p, velocity, g_GameTerrain->GetMeterExtents())) {
        TurnObject(unit, KedoVector3(0.0f, 0.0f, 0.0f));
        return true;
    }
    return false;
}

// The extents are least x, greatest x, least z, greatest z. At a horizontal speed of 40 the margin
// is 0.75 * 40 = 30, so with a greatest x of 500 a unit past 470 is turned back; below about 33
// the floor of 25 applies. Height and vertical speed play no part.
bool TurnAroundRegionManager::NearTerrainEdge(const KedoVector3& p, const KedoVector3& velocity,
                                              const float* e) {
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    const float m = std::max(kEdgeMargin, kEdgeSpeedShare * speed);
    return p.x < e[0] + m || p.z < e[2] + m || p.x > e[1] - m || p.z > e[3] - m;
}

// Works on horizontal directions only. A target about 6 degrees to the right gives full throttle
// and a steer of 5 * 0.1 = 0.5. One straight behind gives throttle -1, and its steer of 0 becomes
// 1. Full lock starts about 75 degrees off the nose, where twice the cosine falls below 0.5. A
// target directly above or below gives throttle 0 and steer 1.
void TurnAroundRegionManager::TurnControls(const KedoVector3& front, const KedoVector3& right,
                                           const KedoVector3& toTarget, float& throttle, float& steer) {
    const KedoVector3 f = Flat(front);
    const KedoVector3 r = Flat(right);
    const KedoVector3 d = Flat(toTarget);
    throttle = std::clamp(2.0f * DotProduct(f, d), -1.0f, 1.0f);
    steer = std::clamp(5.0f * DotProduct(r, d), -1.0f, 1.0f);
    // Well off the nose: full lock, to the right when the target is straight behind.
    if (throttle < 0.5f) steer = steer < 0.0f ? -1.0f : 1.0f;
}

void TurnAroundRegionManager::TurnObject(GameObject* unit, const KedoVector3& target) {
    MessagePort* port = FindPhysicsPort(unit);
    if (!port) return;
    // Has to come before the pushes, which it would otherwise discard as well.
    port->Flush();
    const KedoMatrix m = unit->GetWorldMatrix();
    float throttle = 0.0f;
    float steer = 0.0f;
    TurnControls(KedoVector3(m.front.x, m.front.y, m.front.z), KedoVector3(m.right.x, m.right.y, m.right.z),
                 target - unit->GetWorldPosition(), throttle, steer);
    port->Push(kThrottle, throttle);
    port->Push(kSteer, steer);
    // Zeroes on the fire and strafe channels and a null target override those inputs too, not just
    // the driving ones.
    for (unsigned int channel : kFire) port->Push(channel, 0.0f);
    port->Push(kStrafe, 0.0f);
    port->PushObj(kTarget, nullptr);
}

void TurnAroundRegionManager::Initialize() {
    mMessageText[0] = '\0';
    // The game time starts again with each mission: a timer left from the last one would hold back
    // this mission's first warning.
    mMessageTimer = 0.0f;
}

void TurnAroundRegionManager::Release() {
    // Each occupied slot lowers the count once, which brings it back to 0 for the next mission.
    for (TurnAroundRegion& slot : mTurnAroundRegion) {
        if (!slot.region) continue;
        slot.region->Release();
        slot.region = nullptr;
        --mNumTurnAroundRegions;
    }
    if (mMessageSound) mMessageSound->Release();
    mMessageSound = nullptr;
}
