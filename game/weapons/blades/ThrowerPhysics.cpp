/*
 * Runs a thrower as a cycle driven by ApplyDynamics: a fresh trigger press spends the ammo and
 * sets mPending, mDelayTimer counts up to zero, and Throw builds the ordnance and keeps a
 * reference to it in mThrown. While mThrown is set, no new press is taken and the weapon and its
 * emitters stay hidden. Once that object is dead, the next step drops it and shows the weapon
 * again.
 */
#include "game/weapons/blades/ThrowerPhysics.h"

#include "game/app/EventTrace.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/OrdnancePhysics.h"
#include "game/weapons/WeaponAnimation.h"
#include "game/weapons/blades/ThrowerClass.h"

KEDO_TYPE_DEFINE(ThrowerPhysics);

namespace {

// A shot thrown while the weapon is powered up hurts three times as much.
constexpr float kPowerupDamage = 3.0f;

} // namespace

ThrowerPhysics::ThrowerPhysics(KedoObject* weaponObject, const ThrowerClass& c)
    : WeaponPhysics(weaponObject, KedoRigidBodyDesc{1.0f}, c), mOrdnance(c.ordnance),
      mThrowDelay(c.throwDelay), mAimRoot(c.aimRoot != 0), mDelayTimer(-c.throwDelay) {}

// A copy takes the settings but not the state: mPending and mThrown start at their header
// defaults, with a full delay ahead.
ThrowerPhysics::ThrowerPhysics(const ThrowerPhysics& o, KedoObject* newObject)
    : WeaponPhysics(o, newObject), mOrdnance(o.mOrdnance), mThrowDelay(o.mThrowDelay), mAimRoot(o.mAimRoot),
      mDelayTimer(-o.mThrowDelay) {}

ThrowerPhysics::~ThrowerPhysics() {
    Drop(mThrown);
}

KedoTransform* ThrowerPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) ThrowerPhysics(*this, owner);
}

// Ends the object in flight along with the weapon, whereas the destructor only gives up its
// reference.
void ThrowerPhysics::Kill() {
    Drop(mTarget);
    if (mThrown) {
        if (KedoTransform* body = mThrown->GetTransform()) body->Kill();
        mThrown->Kill();
        Drop(mThrown);
    }
    WeaponPhysics::Kill();
}

// True during the throw delay as well, since mThrown is set only once Throw has built something.
bool ThrowerPhysics::IsReady() const {
    return !mThrown || !mThrown->IsLive();
}

GameObject* ThrowerPhysics::GetOrdnance() const {
    return mThrown && mThrown->IsLive() ? mThrown : nullptr;
}

void ThrowerPhysics::HideEmitters(KedoObject* object, bool hide) {
    if (!object) return;
    for (KedoBaseNode* node = object->GetChildNode(); node;) {
        if (auto* emitter = KedoCast<ParticleEmitterObject>(node)) emitter->mHidden = hide;
        // Depth first through the object's descendants only.
        if (node->GetChildNode()) {
            node = node->GetChildNode();
            continue;
        }
        while (node && node != object && !node->GetSiblingNode()) node = node->GetParentNode();
        node = node && node != object ? node->GetSiblingNode() : nullptr;
    }
}

void ThrowerPhysics::ApplyDynamics(float dt) {
    // Sampled before the port is read, so it holds the trigger of the previous step. A button
    // still down when the blade is caught gives no second throw; it must be seen released first.
    const bool busy = mTriggerHeld || mThrown;
    // The port is read before the base step, which drops what is left in it.
    bool trigger = mTriggerHeld;
    ReadPort(trigger);
    mTriggerHeld = trigger;
    WeaponPhysics::ApplyDynamics(dt);
    if (mThrown && !mThrown->IsLive()) {
        if (auto* body = KedoCast<OrdnancePhysics>(mThrown->GetTransform())) body->HideEffect();
        Drop(mThrown);
    }
    if (!mThrown) {
        StatusData* status = StatusData::Get(mOwningUnit);
        if (mTriggerHeld && !busy && !mPending && status &&
            status->IsEnoughAmmo(triggerGroup, mAmmoCost, false)) {
            status->SpendAmmo(triggerGroup, mAmmoCost);
            mPending = true;
            // The timer already advances in this same step, so a delay of 0.25 at a step of 1/64
            // throws on the 16th step, counting the one of the press; a delay of zero throws at
            // once.
            mDelayTimer = -mThrowDelay;
            if (mAnimations[0]) mAnimations[0]->Start();
            if (mEmitter && mFirePointCount > 0 && !mFirePointEmitters[0])
                mFirePointEmitters[0] = ParticleManager::CreateObjectHandled(
                    KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), mEmitter, mFirePoints[0], true, true);
        }
        if (mPending) {
            mDelayTimer += dt;
            if (mDelayTimer >= 0.0f) Throw();
        }
    }
    KedoObject* object = GetOwner();
    if (auto* weapon = KedoCast<GameObject>(object)) {
        const unsigned int flags = weapon->GetObjectFlags();
        weapon->SetObjectFlags(mThrown ? flags | OBJECT_FLAG_INVISIBLE : flags & ~OBJECT_FLAG_INVISIBLE);
    }
    HideEmitters(object, mThrown != nullptr);
}

void ThrowerPhysics::Throw() {
    // Cleared before anything can fail: with no ordnance class or a failed build the attempt is
    // over and the ammo stays spent.
    mPending = false;
    if (mFirePointEmitters[0]) mFirePointEmitters[0]->Kill();
    Drop(mFirePointEmitters[0]);
    KedoObject* object = GetOwner();
    KedoObject* point = mFirePointCount > 0 ? mFirePoints[0] : object;
    if (mOrdnance && point && object) {
        GameObjectDescriptor desc;
        desc.team = mOwningUnit ? mOwningUnit->GetTeam() : 0;
        desc.cls = mOrdnance;
        desc.classFileCrc = mOrdnance->GetNameCRC();
        // With mAimRoot the shot points the way the unit faces, whatever the angle of the weapon;
        // position and velocity still come from the fire point.
        desc.orientation =
            mAimRoot && mOwningUnit ? mOwningUnit->GetRotation() : KedoQuaternion(object->GetWorldMatrix());
        desc.position = point->GetWorldPosition();
        desc.velocity = point->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
        desc.ownerSeq = GetOwnerSeq();
        if (GameObject* shot = mOrdnance->Build(desc)) {
            EventTrace::Shot(GetOwnerSeq(), mOrdnance->GetNameCRC());
            if (mTarget && !mTarget->IsLive()) Drop(mTarget);
            if (auto* body = KedoCast<OrdnancePhysics>(shot->GetTransform())) {
                body->SetChannel(triggerGroup);
                if (powerupTimer > 0.0f) body->ApplyDamageMultiplier(kPowerupDamage);
                body->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, mTarget);
            }
            // Build hands over one reference and mThrown takes its own, so the release after the
            // collision check leaves one held here, even if the shot dies in that check.
            mThrown = Hold(shot);
            PhysicsManager::Get()->CheckInitialCollision(shot, mOwningUnit);
            shot->Release();
        }
    }
    if (CannonPhysics::sRegisterShot)
        CannonPhysics::sRegisterShot(mOwningUnit ? mOwningUnit->GetPlayerIndex() : -1);
    PlaySound(WeaponClass::SOUND_FIRE, -1, false);
}
