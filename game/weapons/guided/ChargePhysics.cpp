/*
 * Times a held trigger and turns it into a single shot. ApplyDynamics reads the trigger, waits out
 * the charge delay and calls UpdateCharge, which starts the charge, raises it through the levels
 * or ends it through EndCharge. The level reached is stored in ordnance and mFireForce, and a true
 * result becomes a one-step trigger pulse for CannonPhysics::ApplyDynamics, which therefore has to
 * run after it. Times come from the simulation clock, not from summed steps.
 */
#include "game/weapons/guided/ChargePhysics.h"

#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"

KEDO_TYPE_DEFINE(ChargePhysics);

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

// The shortest charge the effect's intensity is measured against.
constexpr float kLeastChargeTime = 0.01f;

} // namespace

ChargePhysics::ChargePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const ChargeClass& cls)
    : CannonPhysics(object, body, cls), mLevelCount(cls.levelCount), mChargeDelay(cls.chargeDelay) {
    for (int i = 0; i < ChargeClass::kMaxLevels; ++i) {
        mLevelOrdnance[i] = cls.levelOrdnance[i];
        mLevelForce[i] = cls.levelForce[i];
        mLevelTime[i] = cls.levelTime[i];
    }
    Hold(mChargeEffect = cls.GetChargeEffect());
    // The class holds a sound description; each behaviour needs its own playing instance, made
    // here or cloned in the copy constructor.
    if (SoundClass* sound = cls.GetChargeSound()) mChargeSound = sound->Instance(cls, object);
}

ChargePhysics::ChargePhysics(const ChargePhysics& other, KedoObject* owner)
    : CannonPhysics(other, owner), mLevelCount(other.mLevelCount), mCharging(other.mCharging),
      mChargeStart(other.mChargeStart), mChargeDelay(other.mChargeDelay) {
    for (int i = 0; i < ChargeClass::kMaxLevels; ++i) {
        mLevelOrdnance[i] = other.mLevelOrdnance[i];
        mLevelForce[i] = other.mLevelForce[i];
        mLevelTime[i] = other.mLevelTime[i];
    }
    Hold(mChargeEffect = other.mChargeEffect);
    if (other.mChargeSound) mChargeSound = other.mChargeSound->CreateClone(owner);
}

ChargePhysics::~ChargePhysics() {
    StopChargeEffect();
    Drop(mChargeEffect);
    Drop(mChargeSound);
}

KedoTransform* ChargePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ChargePhysics(*this, owner);
}

// Does nothing when no effect is running, so EndCharge, Kill and the destructor can all call it.
// The reference is dropped last because the calls before it still use the object.
void ChargePhysics::StopChargeEffect() {
    if (!mChargeEffectObject) return;
    mChargeEffectObject->Stop();
    ParticleManager::RemoveObject(mChargeEffectObject);
    mChargeEffectObject->Detach();
    Drop(mChargeEffectObject);
}

void ChargePhysics::Kill() {
    Drop(mChargeEffect);
    StopChargeEffect();
    CannonPhysics::Kill();
}

StatusData* ChargePhysics::PlayersGauge() const {
    // Without levels there is nothing to show.
    if (mLevelCount <= 0 || !mOwningUnit || mOwningUnit->GetPlayerIndex() < 0) return nullptr;
    return StatusData::Get(mOwningUnit);
}

void ChargePhysics::ApplyDynamics(float dt) {
    bool trigger = mChargeTrigger;
    ReadPort(trigger);
    mChargeTrigger = trigger;

    bool fire = false;
    // While the timer is negative no charge starts or advances and the hold is forgotten, so a
    // trigger kept down through that time has to wait out the full delay again.
    if (fireTimer >= 0.0f) {
        bool charge = false;
        if (mChargeTrigger) {
            if (mHolding) {
                // The step of the press only records the time; charging begins on the first later
                // step that lies more than the delay after it.
                charge = Now() - mPressTime > mChargeDelay;
            } else {
                mHolding = true;
                mPressTime = Now();
            }
        } else {
            mHolding = false;
        }
        // Called without a charge too, since that is how a release ends a running one.
        fire = UpdateCharge(charge);
        // Still holding after a shot counts as a new press, with the delay starting over.
        if (fire) mHolding = false;
    } else {
        mHolding = false;
    }
    // The cannon underneath sees its trigger held for exactly the step that fires.
    GetInputPort().Push(CHANNEL_PRIMARY + unsigned(triggerGroup), MessagePort::Value(fire ? 1 : 0), false);
    CannonPhysics::ApplyDynamics(dt);
}

bool ChargePhysics::UpdateCharge(bool charge) {
    StatusData* gauge = PlayersGauge();
    if (charge && !mCharging) {
        mCharging = true;
        mChargeStart = Now();
        if (mChargeEffect && firePointIndex < mFirePointCount)
            mChargeEffectObject =
                ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f),
                                                     mChargeEffect, mFirePoints[firePointIndex], true, true);
        if (gauge) {
            gauge->ammo[StatusData::kSpecial] = 0.0f;
            gauge->minAmmo[StatusData::kSpecial] = mLevelTime[0];
            // The index is valid because PlayersGauge returns null when there are no levels.
            gauge->maxAmmo[StatusData::kSpecial] = mLevelTime[mLevelCount - 1];
            gauge->ammoRate[StatusData::kSpecial] = 0.0f;
        }
        if (mChargeSound) mChargeSound->Play(true, 1.0f);
        // Clears the ordnance of the previous shot. If the trigger is let go before the first
        // level, it is still null and EndCharge returns false.
        ordnance = nullptr;
        return false;
    }
    if (charge) {
        const float e = Now() - mChargeStart;
        int reached = -1;
        // Keeps the last level whose time has passed, which is the highest one as long as the
        // times ascend. With times 0.5 and 1.0, e = 0.75 gives level 0.
        for (int i = 0; i < mLevelCount; ++i)
            if (mLevelTime[i] < e) reached = i;
        if (mChargeEffectObject && mLevelCount > 0) {
            const float last = mLevelTime[mLevelCount - 1];
            // The share of the way to the last level: 0.75 s of a 1.0 s charge gives 0.75. The
            // lower bound keeps a last level at time 0 from dividing by zero.
            const float share = e / (last > kLeastChargeTime ? last : kLeastChargeTime);
            mChargeEffectObject->mIntensity = share < 1.0f ? share : 1.0f;
        }
        if (gauge) gauge->ammo[StatusData::kSpecial] = e;
        if (reached >= 0) {
            ordnance = mLevelOrdnance[reached];
            mFireForce = mLevelForce[reached];
        }
        // The last level fires without waiting for the release. Without levels both reached and
        // mLevelCount - 1 are -1, so the first test is what prevents an end here.
        if (reached >= 0 && reached == mLevelCount - 1) return EndCharge();
        return false;
    }
    return mCharging ? EndCharge() : false;
}

bool ChargePhysics::EndCharge() {
    mCharging = false;
    StopChargeEffect();
    if (mChargeSound) mChargeSound->Kill();
    if (StatusData* gauge = PlayersGauge()) gauge->ammo[StatusData::kSpecial] = 0.0f;
    // Null ordnance means that no level was reached, or that the one reached has no class; neither
    // fires.
    return ordnance != nullptr;
}
