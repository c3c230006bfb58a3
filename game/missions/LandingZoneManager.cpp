/*
 * Watches player 0's unit against a fixed table of zones and hands it a landing when it comes near
 * one. A slot is in use while its marker is set, and firing frees the slot, which is why a zone
 * fires once. Release frees the remaining slots and drops the effect taken by Initialize.
 */
#include "game/missions/LandingZoneManager.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoRef.h"
#include "game/ai/world/LandingController.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"

LandingZoneManager::LandingZone LandingZoneManager::mLandingZones[kMaxZones];
ParticleEmitterDesc* LandingZoneManager::mLandingZoneEffect = nullptr;

namespace {

constexpr float kApproachHeight = 80.0f;
constexpr float kStayTime = 2.0f;

// Needs a marker that is set; clearing it is what frees the slot.
void Free(LandingZoneManager::LandingZone& zone) {
    zone.marker->Kill();
    zone.marker->Release();
    zone.marker = nullptr;
    zone.tag = 0;
}

} // namespace

void LandingZoneManager::Initialize() {
    // Dropping the old effect first keeps a repeated call down to one held reference.
    if (mLandingZoneEffect) mLandingZoneEffect->Release();
    mLandingZoneEffect = ParticleEmitterDesc::Get("LandingZoneEffect.pse");
}

void LandingZoneManager::Update(float) {
    GameObject* unit = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (!unit) return;
    const KedoVector3 at = unit->GetWorldMatrix().position;
    for (LandingZone& zone : mLandingZones) {
        if (!zone.marker) continue;
        // Height is ignored: offsets of 100 and 700 give 500000, within 640000, however high the
        // unit is.
        const float dx = at.x - zone.position.x, dz = at.z - zone.position.z;
        if (dx * dx + dz * dz >= kReach2) continue;
        LandingController::LandObject(unit, KedoMatrix(zone.orientation, zone.position), kApproachHeight,
                                      kStayTime);
        Free(zone);
    }
}

void LandingZoneManager::Release() {
    for (LandingZone& zone : mLandingZones)
        if (zone.marker) Free(zone);
    if (mLandingZoneEffect) mLandingZoneEffect->Release();
    mLandingZoneEffect = nullptr;
}
