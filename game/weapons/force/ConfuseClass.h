// The class of the confuse power (label "confuse"): a use spends its cost, plays its start sound,
// shows the force effect and picks out the objects it can see in a cone before the weapon.
#pragma once

#include "game/weapons/force/ForceClass.h"

class ConfuseClass : public ForceClass {
public:
    KEDO_TYPE(ConfuseClass, ForceClass)

    explicit ConfuseClass(const char* label) : ForceClass(label) {}
    ConfuseClass(const char* name, const ConfuseClass& prototype, const KedoFile& file);
    ~ConfuseClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    // Kept with the class; no behaviour uses them.
    ParticleEmitterDesc* boltEffect = nullptr; // one reference
    float lifeSpan = 0.0f;
    float fireDelay = 0.0f;
    float effectRadius = 0.0f;
    float effectAngle = 0.0f; // half-angle of the cone, radians
};

extern ConfuseClass gConfuse;
