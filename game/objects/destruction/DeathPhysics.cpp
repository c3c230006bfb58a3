/*
 * Takes over a dying object's motion until it is destroyed or its time runs out. Install swaps the
 * new body in for the old transform, dynamics steps keep the sound on the moving wreck, and
 * kinematics steps count down the time. Both the timeout and derived classes end in Destroy, which
 * makes the explosion, chunks or hulk and then kills the owner.
 */
#include "game/objects/destruction/DeathPhysics.h"

#include "game/app/GameWorlds.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(DeathPhysics);

DeathPhysics::DeathPhysics(KedoObject* owner, KedoRigidBodyDesc& desc, const KedoTransform* previous)
    : KedoRigidBody(owner, desc) {
    if (previous) {
        SetVelocity(previous->GetVelocity());
        SetOmega(previous->GetOmega());
    }
}

DeathPhysics::~DeathPhysics() {
    Drop(mSound);
    Drop(mPrevious);
}

void DeathPhysics::Install(KedoObject* object, DeathPhysics* behaviour, bool keepRecipient) {
    KedoTransform* previous = object->GetTransform();
    uint32_t flags = behaviour->GetFlags() & ~(kDynamic | kCollidable);
    if (previous) {
        flags |= previous->GetFlags() & kDynamic;
        if (keepRecipient) flags |= previous->GetFlags() & kCollidable;
    }
    behaviour->SetFlags(flags);
    // Held before AttachTransform replaces it, so the old transform outlives the swap; the first
    // ApplyDynamics lets it go.
    behaviour->mPrevious = Hold(previous);
    object->AttachTransform(behaviour);
    // The object holds the body now, so the creating reference is given up.
    behaviour->Release();
    if (gameSimWorld) gameSimWorld->RemoveControl(object);
}

void DeathPhysics::StartSound(Sound* sound) {
    DropSound();
    if (!sound) return;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    SoundController* controller = sample ? sample->Play3DControlled(sound, false, 0.0f, -1.0f) : nullptr;
    mSound = KedoCast<SoundController3D>(controller);
    // A controller of another type would have no owner, so it is released here.
    if (!mSound && controller) controller->Release();
}

void DeathPhysics::DropSound() {
    Drop(mSound);
}

DestructionData* DeathPhysics::OwnerDestruction() const {
    return DestructionData::Get(GetOwner());
}

void DeathPhysics::ApplyDynamics(float dt) {
    Drop(mPrevious);
    if (mSound) {
        if (!mSound->IsPlaying()) {
            DropSound();
        } else if (const KedoObject* owner = GetOwner()) {
            mSound->SetPosition(owner->GetWorldPosition());
            mSound->SetVelocity(owner->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)));
        }
    }
    KedoRigidBody::ApplyDynamics(dt);
}

void DeathPhysics::ApplyKinematics(float dt) {
    mTimeLeft -= dt;
    if (mTimeLeft < 0.0f) {
        Destroy(true);
        Kill();
        return;
    }
    KedoRigidBody::ApplyKinematics(dt);
}

void DeathPhysics::Destroy(bool explode) {
    KedoObject* owner = GetOwner();
    // Makes a second call do nothing, as when a contact and the timeout both end the same wreck.
    if (!owner || !owner->IsLive()) return;
    if (const DestructionData* data = OwnerDestruction()) {
        if (explode) {
            data->CreateExplosion();
            if (!data->hasHulk) data->CreateChunks(1.0f);
        }
        if (data->hasHulk) data->CreateHulk(owner);
    }
    owner->Kill();
}
