/*
 * Plays a craft's death animation and then removes the craft. Start installs this behaviour in
 * place of the object's transform if its class has a skeleton and death animations; the
 * constructor picks one at random, opens a channel for it and sets off the explosion, chunks and
 * sound. Each step then fades the animation in, advances it and poses the skeleton. Once its
 * single play is used up, the owner is killed, leaving a hulk if its destruction data asks for
 * one.
 */
#include "game/objects/units/DeathAnimationPhysics.h"

#include <algorithm>

#include "engine/core/KedoCRC.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/ai/AiRandom.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/units/CraftClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

KEDO_TYPE_DEFINE(DeathAnimationPhysics);

void DeathAnimationPhysics::SetupTransform(KedoObject* object, const CraftClass& cls,
                                           const KedoVector3& velocity) {
    if (!object) return;
    KedoRigidBodyDesc desc{1.0f};
    // The constructor is given the old transform while the object still has it; Install replaces
    // it only afterwards.
    auto* behaviour = new (true) DeathAnimationPhysics(object, cls, desc, object->GetTransform(), velocity);
    if (behaviour) Install(object, behaviour, false);
}

// False for null and for a class that isn't a CraftClass, which is what lets Start use an
// unchecked cast.
bool DeathAnimationPhysics::CanTake(const GameObject* object) {
    const auto* cls = object ? KedoCast<CraftClass>(object->GetClass()) : nullptr;
    return cls && cls->skeleton && cls->deathAnimCount > 0;
}

void DeathAnimationPhysics::Start(GameObject* object) {
    if (!CanTake(object)) return;
    SetupTransform(object, *static_cast<const CraftClass*>(object->GetClass()),
                   KedoVector3(0.0f, 0.0f, 0.0f));
}

DeathAnimationPhysics::DeathAnimationPhysics(KedoObject* owner, const CraftClass& cls,
                                             KedoRigidBodyDesc& desc, KedoTransform* previous,
                                             const KedoVector3& velocity)
    : DeathPhysics(owner, desc, previous) {
    SetVelocity(velocity);
    if (cls.skeleton) {
        mSkeleton = new (true) KedoMultiChannelSkeleton(*cls.skeleton);
        if (mSkeleton) mSkeleton->AttachObject(owner);
    }
    // Both bounds can be drawn: with three animations the index runs from 0 to 2.
    if (cls.deathAnimCount > 0) mAnimation = cls.deathAnims[gGetRandomInt(0, cls.deathAnimCount - 1)];
    mAnimationScale = cls.GetGeometryScale();
    if (mSkeleton) {
        mChannel = mSkeleton->OpenChannel(CalcStrID("Death", 0));
        if (mChannel) {
            mChannel->SelectAnimation(mAnimation, mAnimationScale);
            // The weights start at zero so that ApplyDynamics can fade the animation in.
            for (int i = 0; i < mChannel->GetPoseCount(); ++i) mChannel->GetPose(i).weight = 0.0f;
            mChannel->SetPlays(1);
            if (mChannel->GetPoseCount() > 0 && !mChannel->GetPose(0).enabled)
                for (int i = 0; i < mChannel->GetPoseCount(); ++i) mChannel->GetPose(i).enabled = 1;
        }
    }
    const DestructionData* data = DestructionData::Get(owner);
    if (owner && owner->IsLive() && data && data->animDeathExplosionClass) {
        data->CreateAnimDeathExplosion();
        data->CreateChunks(0.25f);
    }
    // Hold adds a reference to the class's sound, so either way there is one to release below.
    Sound* sound = cls.deathAnimationSound ? Hold(cls.deathAnimationSound)
                                           : SoundEngine::GetSound("AnimatedDeath", false, true);
    StartSound(sound);
    if (sound) sound->Release();
}

DeathAnimationPhysics::~DeathAnimationPhysics() {
    if (mSkeleton) mSkeleton->Release();
    DropSound();
}

void DeathAnimationPhysics::ApplyDynamics(float dt) {
    // Read before time advances, so the step that uses up the last play still shows its pose and
    // the owner goes one step later. Without a channel the first step ends it.
    const bool ended = !mChannel || mChannel->GetPlays() == 0;
    if (!ended && mChannel->GetPoseCount() > 0) {
        const float w = std::min(1.0f, mChannel->GetPose(0).weight + kFadeInRate * dt);
        for (int i = 0; i < mChannel->GetPoseCount(); ++i) mChannel->GetPose(i).weight = w;
        mChannel->AdvanceTime(dt);
    } else if (!ended) {
        mChannel->AdvanceTime(dt);
    }
    if (mSkeleton) {
        mSkeleton->MixChannels();
        mSkeleton->SolvePose();
    }
    DeathPhysics::ApplyDynamics(dt);
    // Comes last because killing the owner may release this object.
    if (ended) Destroy(false);
}

void DeathAnimationPhysics::Destroy(bool) {
    KedoObject* owner = GetOwner();
    // Keeps a second call from leaving a second hulk.
    if (!owner || !owner->IsLive()) return;
    if (const DestructionData* data = OwnerDestruction())
        if (data->hasAnimatedDeathHulk) data->CreateAnimatedDeathHulk(owner);
    owner->Kill();
}
