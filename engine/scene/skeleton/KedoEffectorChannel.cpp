// Channels: choosing an animation, advancing the phase with its plays and events, and extracting
// the root effector's motion. Sampling the poses at a phase is the animation's evaluation.
#include "engine/scene/skeleton/KedoEffectorChannel.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTrig.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"

namespace {

KedoQuaternion Conjugate(const KedoQuaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

} // namespace

// The copy takes the source's deltas worked out: what a mix kept may change before they are read.
KedoEffectorChannel::KedoEffectorChannel(const KedoEffectorChannel& source)
    : mId(source.mId), mRootPositionDelta(source.GetRootPositionDelta()),
      mRootRotationDelta(source.GetRootRotationDelta()), mPositionScale(source.mPositionScale),
      mPhase(source.mPhase), mRate(source.mRate), mPlays(source.mPlays), mAnimation(source.mAnimation),
      mUnread(source.mUnread), mOwed(source.mOwed) {
    mPoses.SetCount(source.mPoses.GetCount());
    for (int i = 0; i < mPoses.GetCount(); ++i) {
        KedoEffectorPose& pose = mPoses[i];
        pose = source.mPoses[i];
        pose.next = nullptr;
        KedoEffectorPose* last = &source.mPoses[i];
        while (last->next) last = last->next;
        last->next = &pose;
    }
}

void KedoEffectorChannel::SetUnread(uint32_t poses) {
    if (const uint32_t read = mOwed & ~poses) SampleOwed(read);
    mUnread = poses;
}

void KedoEffectorChannel::SelectAnimation(KedoAnimation* animation, float scale) {
    // What the last animation owes is paid before it goes: a pose the new one has no set for keeps it.
    if (mOwed) SampleOwed(mOwed);
    mAnimation = animation;
    mLastRoot = RootSample();
    if (!animation) return;
    mPositionScale = scale;
    mRate = animation->GetRate();
    SetFrame(0.0f);
    // Sets come in effector order; a set that names no effector holds the walk there, so every
    // later effector gets weight 0.
    const int setCount = animation->GetCount();
    int j = 0;
    for (int i = 0; i < mPoses.GetCount(); ++i) {
        KedoEffectorPose& pose = mPoses[i];
        pose.animationWeight = 0.0f;
        if (j < setCount && pose.effector && (*animation)[j].nameCRC == pose.effector->nameCRC) {
            pose.animationWeight = (*animation)[j].weight;
            ++j;
        }
    }
}

bool KedoEffectorChannel::AdvanceTime(float dt) {
    SetRootDeltas(KedoVector3(0.0f, 0.0f, 0.0f), KedoQuaternion());
    if (mPlays == 0 || !mAnimation) return false;

    const float oldPhase = mPhase;
    const int frameCount = mAnimation->GetFrameCount();
    float np = oldPhase;
    // An animation of no frames has no time to advance through (the step would divide by 0): it
    // holds its one pose and fires nothing.
    if (frameCount != 0) {
        np = oldPhase + dt * mRate / float(frameCount);
        if (mPoses.GetCount() > 0 && mAnimation->GetEvents().GetFirst()) {
            // Events get the root of the tree the skeleton drives; an unbound skeleton has none.
            // Most animations have no events, and need no root looked up.
            const KedoSkeletonEndEffectorNode* e = mPoses[0].effector;
            const KedoObject* root =
                e && e->object ? static_cast<const KedoObject*>(e->object->GetRoot()) : nullptr;
            mAnimation->TriggerEvent(root, *this, oldPhase, np);
        }
    }

    if (np < 0.0f) {
        if (--mPlays == 0) np = 0.0f;
    } else if (np > kLastPhase) {
        if (--mPlays == 0) np = kLastPhase;
    }

    if (mAnimation->GetRootMotion()) mRootStep = {mAnimation, oldPhase, np, mPositionScale};

    SetFrame(np);
    return true;
}

void KedoEffectorChannel::WorkOutRootDeltas() const {
    if (mRootMix) {
        const KedoMultiChannelSkeleton* mixer = mRootMix;
        mRootMix = nullptr;
        mixer->WorkOutRootMix(mRootPositionDelta, mRootRotationDelta);
        return;
    }
    const RootStep step = mRootStep;
    mRootStep = RootStep();
    RootMotion(step, mRootPositionDelta, mRootRotationDelta);
}

void KedoEffectorChannel::RootMotion(const RootStep& step, KedoVector3& position,
                                     KedoQuaternion& rotation) const {
    const KedoAnimation* a = step.animation;
    if (!a) {
        position = KedoVector3(0.0f, 0.0f, 0.0f);
        rotation = KedoQuaternion();
        return;
    }
    const float scale = step.scale, np = step.to;
    KedoQuaternion r0, r1;
    KedoVector3 p0, p1;
    RootFrameFrom(a, scale, step.from, r0, p0);
    RootFrame(a, scale, np, r1, p1);
    KeepRootFrame(a, scale, np, r1, p1);
    KedoVector3 delta;
    KedoQuaternion turn;
    if (np >= 1.0f) {
        // Wrapped forwards: up to the end of the cycle, then on from its start.
        KedoQuaternion rE, rS;
        KedoVector3 pE, pS;
        RootFrame(a, scale, kLastPhase, rE, pE);
        RootFrame(a, scale, 0.0f, rS, pS);
        delta = (pE - p0) + (p1 - pS);
        turn = (r1 * Conjugate(rS)) * (rE * Conjugate(r0));
    } else {
        delta = p1 - p0;
        turn = r1 * Conjugate(r0);
    }
    // Into the root's frame at the start of the step: the transpose of r0's turn.
    const KedoMatrix m(r0, KedoVector3(0.0f, 0.0f, 0.0f));
    position = KedoVector3(delta.x * m(0, 0) + delta.y * m(0, 1) + delta.z * m(0, 2),
                           delta.x * m(1, 0) + delta.y * m(1, 1) + delta.z * m(1, 2),
                           delta.x * m(2, 0) + delta.y * m(2, 1) + delta.z * m(2, 2));
    rotation = turn;
}
