// The class of grenades (label "grenade"): bullets that fall, under gravity scaled by the class's
// "gravityScale" (0 flies straight, a negative scale rises).
#pragma once

#include "game/weapons/BulletClass.h"

class GrenadeClass : public BulletClass {
public:
    KEDO_TYPE(GrenadeClass, BulletClass)

    explicit GrenadeClass(const char* label) : BulletClass(label) {}
    GrenadeClass(const char* name, const GrenadeClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    float GetPreSimulationTime() override { return 0.0f; }
    float GetGravityScale() const override { return mGravityScale; }

private:
    float mGravityScale = 1.0f;
};

extern GrenadeClass gGrenade;
