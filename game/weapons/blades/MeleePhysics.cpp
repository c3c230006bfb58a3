/*
 * Runs a blade step by step: ApplyDynamics reads the trigger, keeps the sounds going, takes the
 * ammunition for the step and, if the swing still stands, calls Cut to find and hurt what the
 * blade touches. mTriggerHeld carries the swing from one step to the next, and comparing it with
 * its value at the start of the step yields the start and finish edges. The template's behaviour
 * is built from the class; clones copy its numbers, share its hit emitter by reference and get
 * sound objects of their own.
 */
#include "game/weapons/blades/MeleePhysics.h"

#include "game/app/PlayerPad.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/views/GameCamera.h"
#include "game/weapons/blades/MeleeClass.h"
#include "platform/input/Input.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(MeleePhysics);

namespace {

// Persons (class category 3) sound the second hit sound when the blade meets them.
constexpr int kPersonCategory = 3;

// A class without this sound gives null, which the code below takes as silence.
SoundObject* Instance(SoundClass* entry, const GameObjectClass& cls, KedoObject* owner) {
    return entry ? entry->Instance(cls, owner) : nullptr;
}

SoundObject* CloneSound(SoundObject* sound, KedoObject* owner) {
    return sound ? sound->CreateClone(owner) : nullptr;
}

} // namespace

MeleePhysics::MeleePhysics(KedoObject* weaponObject, const MeleeClass& c)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, c), mDamageRate(c.damageRate),
      mFriendScale(c.friendScale), mAmmoRate(c.ammoRate), mBlade(c.blade), mHitEmitter(Hold(c.hitEmitter)),
      mHitSound(Instance(c.hitSound, c, weaponObject)),
      mHitVrokSound(Instance(c.hitVrokSound, c, weaponObject)),
      mIdleSound(Instance(c.idleSound, c, weaponObject)) {}

MeleePhysics::MeleePhysics(const MeleePhysics& o, KedoObject* newObject)
    : WeaponPhysics(o, newObject), mDamageRate(o.mDamageRate), mFriendScale(o.mFriendScale),
      mAmmoRate(o.mAmmoRate), mBlade(o.mBlade), mHitEmitter(Hold(o.mHitEmitter)),
      mHitSound(CloneSound(o.mHitSound, newObject)), mHitVrokSound(CloneSound(o.mHitVrokSound, newObject)),
      mIdleSound(CloneSound(o.mIdleSound, newObject)) {}

MeleePhysics::~MeleePhysics() {
    Drop(mHitSound);
    Drop(mHitVrokSound);
    Drop(mIdleSound);
    Drop(mHitEmitter);
}

KedoTransform* MeleePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) MeleePhysics(*this, owner);
}

// Silences the blade before the base class does its own part, since a looping hum would not end by
// itself.
void MeleePhysics::Kill() {
    Drop(mHitEmitter);
    for (SoundObject* sound : {mHitSound, mHitVrokSound, mIdleSound})
        if (sound) sound->Stop();
    WeaponPhysics::Kill();
}

void MeleePhysics::ApplyDynamics(float dt) {
    // Taken before the messages are read, so the edges below compare whole steps. A press and a
    // release that arrive in the same step leave no edge.
    const bool was = mTriggerHeld;
    MessagePort& port = GetInputPort();
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    // Empties the port; messages on other channels are discarded, and the last value on this
    // weapon's channel wins.
    while (port.Pop(channel, value))
        if (channel == CHANNEL_PRIMARY + unsigned(triggerGroup)) mTriggerHeld = value != 0;

    // The hum does not depend on the trigger. It needs priority 2 and a unit that is not
    // invisible; a blade with no owning unit counts as visible.
    if (mIdleSound) {
        if (PhysicsManager::sCurrentPrio == 2 &&
            !(mOwningUnit && (mOwningUnit->GetObjectFlags() & OBJECT_FLAG_INVISIBLE))) {
            mIdleSound->EnsurePlaying();
            mIdleSound->Update();
        } else {
            mIdleSound->Stop();
        }
    }
    for (SoundObject* sound : {mHitSound, mHitVrokSound}) {
        if (!sound) continue;
        // A hit sound that has ended lets its voice go; the next contact starts it anew.
        if (sound->IsPlaying())
            sound->Update();
        else
            sound->Kill();
    }

    // Paying comes before the edges and the cut, so a step that cannot be paid for does no damage.
    // At 6 a second a step of 1/60 s costs 0.1. A unit without status cannot swing even at no
    // cost. Clearing the trigger ends the swing until another held message arrives.
    if (mTriggerHeld) {
        const float cost = mAmmoRate * dt;
        StatusData* status = StatusData::Get(mOwningUnit);
        if (status && status->IsEnoughAmmo(triggerGroup, cost, was))
            status->SpendAmmo(triggerGroup, cost);
        else
            mTriggerHeld = false;
    }
    if (mTriggerHeld && !was) {
        PlaySound(WeaponClass::SOUND_START, PLAY_START, false, false);
        PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true, false);
        // The fire point's effect is made on the first swing and kept; later swings only pause and
        // resume it.
        if (mEmitter && mFirePointCount > 0 && !mFirePointEmitters[0])
            mFirePointEmitters[0] = ParticleManager::CreateObjectHandled(
                KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), mEmitter, mFirePoints[0], true, true);
        if (mFirePointEmitters[0]) mFirePointEmitters[0]->UnPause();
    }
    if (mTriggerHeld) Cut(dt);
    // Reached by a release and by running out of ammunition alike. A press refused at once was
    // never a swing, so it sounds neither start nor finish.
    if (!mTriggerHeld && was) {
        if (mPlaying[PLAY_LOOP]) mPlaying[PLAY_LOOP]->Stop();
        PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false, false);
        if (mFirePointEmitters[0]) mFirePointEmitters[0]->Pause();
    }
    WeaponPhysics::ApplyDynamics(dt);
}

// Casts one ray from the weapon's origin to the blade's tip and treats the first object met. The
// owning unit is passed to the ray query as the shooter.
void MeleePhysics::Cut(float dt) {
    KedoObject* object = GetOwner();
    if (!object) return;
    const KedoVector3 p = object->GetWorldPosition();
    const KedoVector3 d = object->GetWorldDirection(mBlade);
    const KedoVector3 e = p + d;
    PhysicsManager* physics = PhysicsManager::Get();
    KedoObject* hit = nullptr;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    float t = physics->RayHit(mOwningUnit, &hit, p, e, n);
    if (!hit) {
        // A blade whose tip starts inside a body finds it from the tip back.
        const float back = physics->RayHit(mOwningUnit, &hit, e, p, n);
        // The ray ran from the tip, so its fraction is turned round to count from the origin: a
        // back of 0.25 on a blade of 20 gives t = 0.75, a contact 15 along it.
        t = 1.0f - back;
    }
    if (!hit) return;
    auto* victim = KedoCast<GameObject>(hit);
    SoundObject* sound =
        victim && victim->GetCategory() == kPersonCategory && mHitVrokSound ? mHitVrokSound : mHitSound;
    // Sounds before the status is looked up, so things that cannot be damaged are heard too; the
    // hit effect below does not depend on status either.
    if (sound) sound->Play(false, 1.0f);
    const KedoVector3 point = p + d * t;
    if (StatusData* status = StatusData::Get(hit)) {
        float damage = mDamageRate * dt;
        if (IsMyFriend(mOwningUnit, victim)) damage *= mFriendScale;
        gSetShotData(victim, mOwningUnit, GetClass(), damage);
        // An ally at a friend scale of 0 ends here: no rumble, no push, no damage and no kill.
        if (damage != 0.0f) {
            if (victim && victim->GetPlayerIndex() >= 0) {
                const float most = status->maxHull + status->maxShield;
                // Ten times the share of hull and shield taken by this step, at most 1: damage of
                // 1 against 100 gives 0.1, while 20 would give 2 and is held to 1. A unit with
                // neither hull nor shield gets the full 1.
                float length = most > 0.0f ? 10.0f * damage / most : 1.0f;
                if (!(length < 1.0f)) length = 1.0f;
                const int pad = PlayerPad::Of(victim->GetPlayerIndex());
                if (pad >= 0 && pad < 4) Input::StartForce(pad, length, true);
            }
            if (auto* body = KedoCast<Physics>(hit->GetTransform())) body->ApplyHit(point, d, damage);
            // Must be read before the damage goes in, or the step that destroys the unit could not
            // be told from cuts into a wreck.
            const bool alive = !status->IsExploded();
            status->ApplyDamage(damage);
            // The blade that destroys a unit credits its own unit, once.
            if (alive && status->IsExploded()) StatusData::RegisterKill(mOwningUnit, hit);
        }
    }
    if (mHitEmitter) {
        const KedoMatrix m = NormalMatrix(d, n, point);
        // The effect is placed once and not followed, so the reference returned here is given back
        // straight away.
        if (ParticleEmitterObject* effect = ParticleManager::CreateObjectHandled(
                KedoQuaternion(m), point, mHitEmitter, nullptr, true, true))
            effect->Release();
    }
}
