/*
 * Uses mLeft as both timer and state: the shield is up while it is above zero. OwnStart loads it,
 * ApplyDynamics counts it down and sets the unit's isProtected flag to match, and Kill clears both
 * when the power goes early.
 */
#include "game/weapons/force/ShieldPhysics.h"

#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/force/ShieldClass.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(ShieldPhysics);

ShieldPhysics::ShieldPhysics(KedoObject* weaponObject, const ShieldClass& c)
    : ForcePhysics(weaponObject, c), mFireDelay(c.fireDelay), mShieldTime(c.shieldTime) {}

ShieldPhysics::ShieldPhysics(const ShieldPhysics& o, KedoObject* newObject)
    : ForcePhysics(o, newObject), mFireDelay(o.mFireDelay), mShieldTime(o.mShieldTime) {}

KedoTransform* ShieldPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ShieldPhysics(*this, owner);
}

void ShieldPhysics::Kill() {
    // The flag is lowered only if this shield is running, so an idle one does not clear a flag it
    // did not raise.
    if (mLeft > 0.0f) {
        if (StatusData* status = StatusData::Get(mOwningUnit)) status->isProtected = false;
        mLeft = 0.0f;
    }
    ForcePhysics::Kill();
}

void ShieldPhysics::OwnStart() {
    mLeft = mShieldTime;
}

void ShieldPhysics::StartSounds() {
    PlaySound(WeaponClass::SOUND_START, PLAY_START, false, false);
    // A loop still held from an earlier use plays on instead of being started twice.
    if (!mPlaying[PLAY_LOOP]) PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true, false);
}

void ShieldPhysics::ShowEffect() {
    // A free effect on the unit each use, left to the particle manager.
    if (mForceEffect && mOwningUnit)
        ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), mForceEffect,
                                      mOwningUnit);
}

void ShieldPhysics::ApplyDynamics(float dt) {
    const bool used = Cycle(dt, !(mLeft > 0.0f), mFireDelay);
    // The result of Cycle lets a use with a shield time of 0 in as well, so its loop is stopped
    // and its finish sound played at once.
    if (mLeft > 0.0f || used) {
        StatusData* status = StatusData::Get(mOwningUnit);
        mLeft -= dt;
        // With a shield time of 1 and steps of 0.25, the flag is set on three steps and lowered on
        // the fourth.
        if (mLeft <= 0.0f) {
            StopSound(PLAY_LOOP);
            PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false, false);
            if (status) status->isProtected = false;
        } else if (status) {
            status->isProtected = true;
        }
    }
    WeaponPhysics::ApplyDynamics(dt);
}
