// The class of detonators (label "detonator"): grenades that lie where they land, untouched by what
// they meet, until the player who threw them presses that weapon's trigger again; then they go off
// into their "detonateClass". Their shape is a box of their dimensions about their origin.
#pragma once

#include "game/weapons/explosions/GrenadeClass.h"

class DetonatorClass : public GrenadeClass {
public:
    KEDO_TYPE(DetonatorClass, GrenadeClass)

    explicit DetonatorClass(const char* label) : GrenadeClass(label) {}
    DetonatorClass(const char* name, const DetonatorClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
};

extern DetonatorClass gDetonator;
