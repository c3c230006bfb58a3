/*
 * Holds what an animated turret part needs to aim: the animation with its skeleton, channel and
 * scale, the aim node and the pose index. The setters only store what they are given, and the
 * pointers are kept without a reference being taken.
 */
#include "game/objects/AnimTurretPhysics.h"

KEDO_TYPE_DEFINE(AnimTurretPhysics);

AnimTurretPhysics::AnimTurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls)
    : TurretPhysics(node, desc, cls) {}

// The copy is bound again by the build of the unit it belongs to.
AnimTurretPhysics::AnimTurretPhysics(const AnimTurretPhysics& other, KedoObject* owner)
    : TurretPhysics(other, owner), mAnimation(other.mAnimation), mScale(other.mScale), mPose(other.mPose) {}

KedoTransform* AnimTurretPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) AnimTurretPhysics(*this, owner);
}

void AnimTurretPhysics::SetAnimation(KedoObject* node, KedoSkeleton* skeleton, KedoEffectorChannel* channel,
                                     KedoAnimation* animation, float scale) {
    mAnimNode = node;
    mSkeleton = skeleton;
    mChannel = channel;
    mAnimation = animation;
    mScale = scale;
}

void AnimTurretPhysics::CalcAimAngles(KedoObject* aimNode) {
    mAimNode = aimNode;
}

void AnimTurretPhysics::SetToPoseIndex(int pose) {
    mPose = pose;
}
