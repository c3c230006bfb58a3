// The class of mines (label "mine"): ordnance that floats at a set height over the ground, keeps
// its up axis along the ground's normal, drifts towards the nearest enemy (a player's first) and
// goes off near it or on touching it. A mine carries status, AI and destruction data of its own, so
// it can be targeted, shot and destroyed like a unit.
#pragma once

#include "game/objects/model/StatusData.h"
#include "game/weapons/OrdnanceClass.h"

class MineClass : public OrdnanceClass {
public:
    KEDO_TYPE(MineClass, OrdnanceClass)

    explicit MineClass(const char* label) : OrdnanceClass(label) {}
    MineClass(const char* name, const MineClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    float GetGravityScale() const override { return gravityScale; }
    float GetVelocForward() const override { return velocForward; }

    StatusDesc statusDesc;
    float gravityScale = 0.0f;
    float setAltitude = 0.0f;
    float maxAltitude = 0.0f;
    float accelSpring = 0.0f;
    float accelDamp = 0.0f;
    float alphaTrack = 0.0f;
    float alphaDamp = 0.0f;
    float velocForward = 0.0f;
    float accelThrust = 0.0f;
    float damageValue = 0.0f;
    float scanRange = 0.0f;
    float triggerRange = 0.0f;
    int triggerClosest = 0;
    GameObjectClass* detonateClass = nullptr; // owned by the class loader

private:
    void ReadStatus(const KedoFile& file);
    void ReplaceTemplateCollision();
};

extern MineClass gMine;
