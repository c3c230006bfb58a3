/*
 * Implements the firing cycle and the running effect shared by the force powers. A derived power
 * calls Cycle once per step and hooks into a use through the virtual calls made there. The effect
 * belongs to the behaviour, which stops and releases it in Kill or on destruction.
 */
#include "game/weapons/force/ForcePhysics.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/force/ForceClass.h"

#include <algorithm>

KEDO_TYPE_DEFINE(ForcePhysics);

ForcePhysics::ForcePhysics(KedoObject* weaponObject, const ForceClass& c)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, c), mForceEffect(Hold(c.forceEffect)) {}

// A clone shares the effect description but starts with no running effect, a zero cooldown and no
// uses.
ForcePhysics::ForcePhysics(const ForcePhysics& other, KedoObject* newObject)
    : WeaponPhysics(other, newObject), mForceEffect(Hold(other.mForceEffect)) {}

ForcePhysics::~ForcePhysics() {
    Drop(mForceEffect);
    if (mRunningEffect) mRunningEffect->Stop();
    Drop(mRunningEffect);
}

KedoTransform* ForcePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ForcePhysics(*this, owner);
}

void ForcePhysics::Kill() {
    // The destructor repeats these releases, so Drop has to leave the pointers null.
    Drop(mForceEffect);
    if (mRunningEffect) mRunningEffect->Stop();
    Drop(mRunningEffect);
    WeaponPhysics::Kill();
}

bool ForcePhysics::Cycle(float dt, bool idle, float fireDelay) {
    bool held = false;
    MessagePort& port = GetInputPort();
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    // Empties the port, so the last message on this group's channel decides and messages on other
    // channels are discarded.
    while (port.Pop(channel, value))
        if (channel == CHANNEL_PRIMARY + unsigned(triggerGroup)) held = value != 0;
    SetTriggerHeld(held);
    mCooldown += dt;
    if (!idle) return false;
    if (!held) {
        // Waiting unheld earns no credit above 0, while a remaining delay, being negative, is
        // kept.
        mCooldown = std::min(mCooldown, 0.0f);
        return false;
    }
    if (!(mCooldown > 0.0f)) return false;
    StatusData* status = StatusData::Get(mOwningUnit);
    if (!status || !status->IsEnoughAmmo(triggerGroup, mAmmoCost, false)) {
        // Back to 0 rather than a full delay, so the next held step tries again.
        mCooldown = 0.0f;
        CostFailed();
        return false;
    }
    OwnStart();
    status->SpendAmmo(triggerGroup, mAmmoCost);
    StartSounds();
    ShowEffect();
    AfterEffect();
    // Subtracting keeps the overshoot: with a delay of 2 and steps of 1/60, a first use at step 1
    // leaves 1/60 - 2, and the next comes around step 121.
    mCooldown -= fireDelay;
    ++mUses;
    return true;
}

void ForcePhysics::ShowRunningEffect(const KedoQuaternion& rotation) {
    // An effect that is still running is kept, so repeated uses don't stack copies.
    if (!mForceEffect || mRunningEffect || !GetOwner()) return;
    mRunningEffect = ParticleManager::CreateObjectHandled(rotation, KedoVector3(0.0f, 0.0f, 0.0f),
                                                          mForceEffect, GetOwner(), true, true);
}

void ForcePhysics::EndRunningEffect(bool fromManager) {
    if (!mRunningEffect) return;
    mRunningEffect->Stop();
    if (fromManager) ParticleManager::RemoveObject(mRunningEffect);
    mRunningEffect->Detach();
    Drop(mRunningEffect);
}
