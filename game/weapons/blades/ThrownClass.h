// The class of thrown objects (label "thrown"): a bullet that flies out from its thrower while the
// throwing trigger is held (at least "lifeMin" seconds, at most its life span), hovering over the
// ground and steered sideways by the stick ("velocTurn"), then comes back and is caught, or is
// removed after "returnTime" seconds of return. It cuts what it touches and flies on.
#pragma once

#include "game/weapons/BulletClass.h"

class ThrownClass : public BulletClass {
public:
    KEDO_TYPE(ThrownClass, BulletClass)

    explicit ThrownClass(const char* label) : BulletClass(label) {}
    ThrownClass(const char* name, const ThrownClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    float GetPreSimulationTime() override { return 0.0f; }

    float lifeMin = 0.0f;
    float returnTime = 3.4028235e38f;
    float velocTurn = 0.0f;
    float velocSeek = 0.0f;
    float omegaSpin = 0.0f;
};

extern ThrownClass gThrown;
