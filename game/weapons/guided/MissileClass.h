// The class of guided shots (label "missile"): a bullet that steers its nose towards its target at
// a limited turn rate, wavers, and holds its cruising speed ("velocForward") at a limited thrust.
// A missile always carries the whole velocity it was launched with.
#pragma once

#include "game/weapons/BulletClass.h"

class MissileClass : public BulletClass {
public:
    KEDO_TYPE(MissileClass, BulletClass)

    explicit MissileClass(const char* label);
    MissileClass(const char* name, const MissileClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // A missile leaves the launcher without a head start.
    float GetPreSimulationTime() override { return 0.0f; }

    float velocStart = 0.0f;
    float accelThrust = 3.4028235e38f; // speed change per second
    float omegaTurn = 0.0f;            // radians per second
    float omegaWaver = 0.0f;           // radians per second
    float waverRate = 0.0f;            // radians per second
    float waverRateVar = 0.0f;
};

extern MissileClass gMissile;
