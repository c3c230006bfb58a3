// The class of stationary units, label "stationary": craft that never move but keep a craft's
// weapons, turrets, status and controllers, with a loop animation and one played when a unit is
// placed ("[Animations]" "animLoop" and "animSpawn"). Its template carries a StationaryPhysics.
#pragma once

#include "game/objects/units/CraftClass.h"

class StationaryClass : public CraftClass {
public:
    KEDO_TYPE(StationaryClass, CraftClass)

    explicit StationaryClass(const char* label);
    StationaryClass(const char* name, const StationaryClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    KedoAnimation* animLoop = nullptr;  // held by the animation cache
    KedoAnimation* animSpawn = nullptr; // held by the animation cache
};

extern StationaryClass gStationaryClass;
