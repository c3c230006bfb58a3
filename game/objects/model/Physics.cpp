#include "game/objects/model/Physics.h"

#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"

KEDO_TYPE_DEFINE(Physics);

const KedoVector3 GravityVector(0.0f, -9.8f, 0.0f);

Physics::Physics(KedoObject* owner, const KedoRigidBodyDesc& desc, const GameObjectClass& cls,
                 PORT_TYPE portType)
    : KedoRigidBody(owner, desc), mClass(&cls), mPort(this, owner, portType, kPortCapacity) {
    if (SoundClass* entry = cls.GetBaseSound()) mSound = entry->Instance(cls, owner);
    mSoundSteps = mSound && !mSound->NeverPlays();
}

Physics::Physics(const Physics& other, KedoObject* owner)
    : KedoRigidBody(other, owner), mClass(other.mClass),
      mPort(this, owner, other.mPort.GetType(), kPortCapacity) {
    if (other.mSound) mSound = other.mSound->CreateClone(owner);
    mSoundSteps = mSound && !mSound->NeverPlays();
}

Physics::~Physics() {
    if (mSound) mSound->Release();
    mPort.Flush();
}

void Physics::Kill() {
    if (mSound) mSound->Stop();
    KedoRigidBody::Kill();
}

KedoTransform* Physics::CreateClone(KedoObject* owner, bool) {
    return new (true) Physics(*this, owner);
}

void Physics::SetCollisionSwitches(bool generator, bool recipient, bool applyDynamics, bool movable) {
    uint32_t flags = GetFlags() & ~(kActive | kDynamic | kCollidable | kPushable);
    if (applyDynamics) flags |= kActive;
    if (generator) flags |= kDynamic;
    if (recipient) flags |= kCollidable;
    if (movable) flags |= kPushable;
    SetFlags(flags);
}

void Physics::ApplyDynamics(float dt) {
    // Most kinds have read their port by now.
    if (mPort.GetCount() != 0) mPort.Flush();
    UpdateSounds();
    KedoRigidBody::ApplyDynamics(dt);
}

void Physics::UpdateSounds() {
    // A physics made without a class entry has no sound object, and one whose entry names no sound
    // has one that does nothing: there is nothing to update, and the flag says so without a look at
    // the sound.
    if (!mSoundSteps) return;
    const GameObject* owner = mOwnerObject ? mOwnerObject : KedoCast<GameObject>(GetOwner());
    const bool invisible = owner && (owner->GetObjectFlags() & OBJECT_FLAG_INVISIBLE);
    if (PhysicsManager::sCurrentPrio == 2 && !invisible) {
        mSound->EnsurePlaying();
        mSound->Update();
    } else {
        mSound->Stop();
    }
}
