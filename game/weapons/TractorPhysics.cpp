/*
 * Runs the tractor beam step by step. ApplyDynamics reads the trigger, pays for the step, then
 * casts from each fire point and puts the object met back where that beam caught it. Comparing the
 * trigger state with the previous step's tells start and stop apart, so sounds and beam effects
 * change only on those edges.
 */
#include "game/weapons/TractorPhysics.h"

#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/TractorClass.h"

KEDO_TYPE_DEFINE(TractorPhysics);

TractorPhysics::TractorPhysics(KedoObject* weaponObject, const TractorClass& cls)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, cls), tractorCost(cls.tractorCost),
      range(cls.GetWeaponRange()), mBeam(cls.effectStart, cls.effectStream, cls.effectEnd) {}

// A clone starts with nothing held: mHeld is left out here and takes its null default.
TractorPhysics::TractorPhysics(const TractorPhysics& other, KedoObject* owner)
    : WeaponPhysics(other, owner), tractorCost(other.tractorCost), range(other.range), mBeam(other.mBeam) {}

TractorPhysics::~TractorPhysics() {
    // In a destructor this call binds to this class's Kill, so mBeam is still alive when it is
    // killed.
    Kill();
}

KedoTransform* TractorPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) TractorPhysics(*this, owner);
}

void TractorPhysics::Kill() {
    mBeam.Kill(mFirePointCount);
    WeaponPhysics::Kill();
}

void TractorPhysics::ApplyDynamics(float dt) {
    const bool previous = mTriggerHeld;
    bool flag = mTriggerHeld;
    ReadPort(flag);
    if (flag) {
        StatusData* status = StatusData::Get(mOwningUnit);
        // The cost is per second: 4 at a step of 1/60 takes about 0.067, so 60 steps spend 4.
        const float cost = tractorCost * dt;
        if (!status || !status->IsEnoughAmmo(triggerGroup, cost, previous))
            flag = false;
        else
            status->SpendAmmo(triggerGroup, cost);
    }
    // Stored after the ammunition test, so running short counts as letting go, and the next step
    // starts from off.
    mTriggerHeld = flag;

    if (!flag) {
        if (previous) {
            StopSound(PLAY_LOOP);
            PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false);
            mBeam.Stop(mFirePointCount);
            for (const KedoObject*& held : mHeld) held = nullptr;
        }
    } else {
        if (!previous) {
            PlaySound(WeaponClass::SOUND_START, PLAY_START, false);
            PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true);
            mBeam.Show(mFirePoints, mFirePointCount);
        }
        for (int i = 0; i < mFirePointCount; ++i) {
            const StreamBeam::Cast cast = mBeam.Step(i, mFirePoints[i], mOwningUnit, range, false);
            if (KedoObject* hit = cast.hit) {
                // mHeld still has last step's object here. An object caught at z = 10 that has
                // moved to 9 goes back to 10; a new one only has its position recorded.
                if (hit == mHeld[i])
                    hit->SetPosition(mHeldPosition[i]);
                else
                    mHeldPosition[i] = hit->GetPosition();
                if (KedoTransform* body = hit->GetTransform())
                    body->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
            }
            // A miss stores null, so an object that comes back is caught afresh at its new place.
            mHeld[i] = cast.hit;
        }
    }
    WeaponPhysics::ApplyDynamics(dt);
}
