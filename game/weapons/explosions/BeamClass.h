// The class of beams (label "beam"): ordnance whose shot counts as arriving at once, so a weapon
// leading its target with it aims straight at it. A beam flies, hits and ends as plain ordnance; its
// range, damage and friend scale are kept with the class.
#pragma once

#include "game/weapons/OrdnanceClass.h"

class BeamClass : public OrdnanceClass {
public:
    KEDO_TYPE(BeamClass, OrdnanceClass)

    static constexpr float kForwardSpeed = 300000000.0f;

    explicit BeamClass(const char* label) : OrdnanceClass(label) {}
    BeamClass(const char* name, const BeamClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // Whatever the class file says.
    float GetVelocForward() const override { return kForwardSpeed; }

    float GetMaximumRange() const { return mMaximumRange; }
    float GetDamage() const { return mDamage; }
    float GetFriendScale() const { return mFriendScale; }

private:
    float mMaximumRange = 0.0f;
    float mDamage = 0.0f;
    float mFriendScale = 0.0f;
};

extern BeamClass gBeam;
