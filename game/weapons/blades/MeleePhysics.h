// The behaviour of a blade: while its trigger is held (and the unit can pay for the swing) it draws
// a segment along the blade on every step and damages the first thing it touches at the class's
// rate per second, with a hit sound and a hit effect at the point of contact; the start, loop and
// finish sounds and the fire point's effect follow the edges of the swing. The blade hums while its
// unit is near and visible.
#pragma once

#include "game/weapons/WeaponPhysics.h"

class MeleeClass;
class ParticleEmitterDesc;
class SoundObject;

class MeleePhysics : public WeaponPhysics {
public:
    KEDO_TYPE(MeleePhysics, WeaponPhysics)

    MeleePhysics(KedoObject* weaponObject, const MeleeClass& c);
    MeleePhysics(const MeleePhysics& other, KedoObject* newObject);
    ~MeleePhysics() override;
    MeleePhysics& operator=(const MeleePhysics&) = delete;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;

    SoundObject* GetHitSound() const { return mHitSound; }
    SoundObject* GetHitVrokSound() const { return mHitVrokSound; }
    SoundObject* GetIdleSound() const { return mIdleSound; }

private:
    // The blade test of one swinging step.
    void Cut(float dt);

    float mDamageRate = 0.0f;
    float mFriendScale = 0.0f;
    float mAmmoRate = 0.0f;
    KedoVector3 mBlade{0.0f, 0.0f, 1.0f};
    ParticleEmitterDesc* mHitEmitter = nullptr; // one reference
    SoundObject* mHitSound = nullptr;           // one reference each
    SoundObject* mHitVrokSound = nullptr;
    SoundObject* mIdleSound = nullptr;
};
