// Landing zones: marked spots where player 0's unit, once within 800 units, is handed an automatic
// landing onto the zone; a zone fires once. The game places no zone of its own, so the table stays
// empty in play; the manager still loads its effect for every mission.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <cstdint>

class KedoRef;
class ParticleEmitterDesc;

class LandingZoneManager {
public:
    static constexpr int kMaxZones = 10;
    static constexpr float kReach2 = 640000.0f; // 800 units

    struct LandingZone {
        uint32_t tag = 0;
        KedoQuaternion orientation;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoRef* marker = nullptr; // one reference; null: the slot is free
    };

    static void Initialize();
    static void Update(float step);
    static void Release();

    static LandingZone mLandingZones[kMaxZones];
    static ParticleEmitterDesc* mLandingZoneEffect;
};
