// The behaviour of a tractor weapon: while the trigger flag is set and the ammunition lasts, each
// fire point casts the beam and pins the object it touches where the beam first caught it, with
// no velocity, every step. Held objects are compared by identity only and never used otherwise,
// so an object that dies while held needs no care.
#pragma once

#include "game/weapons/StreamBeam.h"
#include "game/weapons/WeaponPhysics.h"

class TractorClass;

class TractorPhysics : public WeaponPhysics {
public:
    KEDO_TYPE(TractorPhysics, WeaponPhysics)

    TractorPhysics(KedoObject* weaponObject, const TractorClass& cls);
    TractorPhysics(const TractorPhysics& other, KedoObject* owner);
    ~TractorPhysics() override;
    TractorPhysics& operator=(const TractorPhysics&) = delete;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;
    void SetRecoilPort(int firePoint, MessagePort* port) override { mBeam.SetRecoilPort(firePoint, port); }

    const KedoObject* GetHeld(int i) const { return mHeld[i]; }
    const KedoVector3& GetHeldPosition(int i) const { return mHeldPosition[i]; }
    const StreamBeam& GetBeam() const { return mBeam; }

    float tractorCost = 0.0f;
    float range = 0.0f;

private:
    StreamBeam mBeam;
    const KedoObject* mHeld[kMaxFirePoints] = {}; // compared only
    KedoVector3 mHeldPosition[kMaxFirePoints] = {};
};
