// The class of the push power (label "push"): for "lifeSpan" seconds it throws back, spins and
// damages what stands in a cone before the unit; the radius, the angle and the centre and edge
// values of push, spin and damage each run from a start value to an end value over the push.
#pragma once

#include "game/weapons/force/ForceClass.h"

class PushClass : public ForceClass {
public:
    KEDO_TYPE(PushClass, ForceClass)

    // A value at the start of the push and at its end.
    struct Range {
        float start = 0.0f;
        float end = 0.0f;
    };

    explicit PushClass(const char* label) : ForceClass(label) {}
    PushClass(const char* name, const PushClass& prototype, const KedoFile& file);
    ~PushClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    ParticleEmitterDesc* boltEffect = nullptr; // one reference
    float fireDelay = 0.0f;
    float lifeSpan = 0.0f;
    Range radius, angle, damageCenter, damageEdge, pushCenter, pushEdge, shakeCenter, shakeEdge;
    float friendScale = 0.0f;
    float organicScale = 1.0f;
    float inorganicScale = 1.0f;
    int aimRoot = 1;
};

extern PushClass gPush;
