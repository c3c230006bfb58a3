/*
 * Runs a beam weapon through charging, burning and shutting off, driven by one timer that climbs
 * from minus the charge time. Each step first settles whether the trigger counts as held, from the
 * port, the time limits and the ammunition, and then either resets the timer or advances it. Once
 * the timer reaches 0, the StreamBeam casts from every fire point and each result goes to Damage.
 * BeamOff runs only on the step where the held state falls, so the previous state must be read
 * before it is overwritten.
 */
#include "game/weapons/StreamPhysics.h"

#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/StreamClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(StreamPhysics);

StreamPhysics::StreamPhysics(KedoObject* weaponObject, const StreamClass& cls)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, cls), damageValue(cls.damageValue),
      friendScale(cls.friendScale), streamCost(cls.streamCost), range(cls.GetWeaponRange()),
      chargeTime(cls.chargeTime), minTime(cls.minTime), maxTime(cls.maxTime),
      mBeam(cls.effectStart, cls.effectStream, cls.effectEnd), mTimer(-cls.chargeTime),
      mChargeEffect(Hold(cls.effectCharge)), mHitTerrainSound(Hold(cls.hitTerrainSound)),
      mHitObjectSound(Hold(cls.hitObjectSound)) {}

StreamPhysics::StreamPhysics(const StreamPhysics& other, KedoObject* owner)
    : WeaponPhysics(other, owner), damageValue(other.damageValue), friendScale(other.friendScale),
      streamCost(other.streamCost), range(other.range), chargeTime(other.chargeTime), minTime(other.minTime),
      maxTime(other.maxTime), mBeam(other.mBeam), mTimer(-other.chargeTime),
      mChargeEffect(Hold(other.mChargeEffect)), mHitTerrainSound(Hold(other.mHitTerrainSound)),
      mHitObjectSound(Hold(other.mHitObjectSound)) {}

StreamPhysics::~StreamPhysics() {
    Drop(mHitTerrainSound);
    Drop(mHitObjectSound);
    if (mHitSound) mHitSound->Stop();
    Drop(mHitSound);
    Kill();
}

KedoTransform* StreamPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) StreamPhysics(*this, owner);
}

// The charge emitters and the beam are released while the fire point count is still at hand,
// before the base class shuts down.
void StreamPhysics::Kill() {
    Drop(mChargeEffect);
    for (int i = 0; i < mFirePointCount; ++i) StreamBeam::Remove(mCharge[i]);
    mBeam.Kill(mFirePointCount);
    WeaponPhysics::Kill();
}

void StreamPhysics::BeamOff() {
    StopSound(PLAY_LOOP);
    PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false);
    if (mHitSound) mHitSound->Stop();
    Drop(mHitSound);
    for (int i = 0; i < mFirePointCount; ++i) StreamBeam::Remove(mCharge[i]);
    mBeam.Stop(mFirePointCount);
}

void StreamPhysics::ApplyDynamics(float dt) {
    const bool previous = mTriggerHeld;
    bool flag = mTriggerHeld;
    ReadPort(flag);
    const float t = mTimer;
    // The timer rests at exactly minus the charge time, so anything above it means a step has
    // already run. With minTime 0.5, a release read at timer 0.3 is overridden, while one read at
    // 0.5 ends the beam.
    if (t > -chargeTime) {
        // A charge or a beam is under way: it lasts at least the minimum time, at most the maximum.
        if (t < minTime)
            flag = true;
        else if (t >= maxTime)
            flag = false;
    }
    if (flag) {
        StatusData* status = StatusData::Get(mOwningUnit);
        const float cost = streamCost * dt;
        // Checked after the time limits, so lack of ammunition ends even a beam still inside its
        // minimum time. The check also applies while charging, when nothing is spent.
        if (!status || !status->IsEnoughAmmo(triggerGroup, cost, previous))
            flag = false;
        else if (t >= -dt)
            status->SpendAmmo(triggerGroup, cost); // paid while the beam is live, not while charging
    }
    mTriggerHeld = flag;

    if (!flag) {
        mTimer = -chargeTime;
        if (previous) BeamOff();
    } else {
        bool started = false;
        if (!previous) {
            PlaySound(WeaponClass::SOUND_START, PLAY_START, false);
            if (mChargeEffect) {
                for (int i = 0; i < mFirePointCount; ++i) {
                    StreamBeam::Remove(mCharge[i]);
                    mCharge[i] =
                        ParticleManager::CreateObjectHandled(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f),
                                                             mChargeEffect, mFirePoints[i], true, true);
                }
            }
        } else {
            // True when an earlier step already had the beam burning, so the loop sound and Show
            // run once per beam. With no charge time, the first held step both starts and fires.
            started = t >= 0.0f;
        }
        mTimer += dt;
        if (mChargeEffect && chargeTime != 0.0f)
            for (int i = 0; i < mFirePointCount; ++i)
                if (mCharge[i]) mCharge[i]->mIntensity = 1.0f + mTimer / chargeTime;
        if (mTimer >= 0.0f) {
            if (!started) {
                PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true);
                for (int i = 0; i < mFirePointCount; ++i) StreamBeam::Remove(mCharge[i]);
                mBeam.Show(mFirePoints, mFirePointCount);
            }
            for (int i = 0; i < mFirePointCount; ++i)
                Damage(mBeam.Step(i, mFirePoints[i], mOwningUnit, range, true), dt);
        }
    }
    WeaponPhysics::ApplyDynamics(dt);
}

void StreamPhysics::Damage(const StreamBeam::Cast& cast, float dt) {
    auto* hit = KedoCast<GameObject>(cast.hit);
    StatusData* status = StatusData::Get(hit);
    if (!status) return;
    // The rate is shared among the fire points: 60 per second, two points and a step of 0.1 s give
    // 3 for each ray that hits.
    float dmg = damageValue * dt / float(mFirePointCount);
    if (mOwningUnit && IsMyFriend(mOwningUnit, hit)) dmg *= friendScale;
    // Called before the zero check, so a friend is still told of the shot when friendScale brings
    // the damage to 0.
    gSetShotData(hit, mOwningUnit, GetClass(), dmg);
    if (!(dmg > 0.0f)) return;
    if (Physics* body = hit->GetPhysics()) body->ApplyHit(cast.impact, cast.axis, dmg);
    // One sound serves the whole beam, chosen and placed by the first thing damaged; later hits
    // leave it alone until BeamOff drops it. If no sample could be started, the next damaging hit
    // tries again.
    if (!mHitSound) {
        Sound* sound = gameSimWorld && hit == gameSimWorld->terrain ? mHitTerrainSound : mHitObjectSound;
        if (sound) {
            sound->PlayInit();
            if (Sample* sample = sound->GetChosenSample()) {
                mHitSound = sample->Play3DControlled(sound, true, 0.0f, -1.0f);
                if (auto* placed = KedoCast<SoundController3D>(mHitSound))
                    placed->SetPosition(hit->GetWorldPosition());
            }
        }
    }
    status->ApplyDamage(dmg);
}
