// A channel plays one animation on a skeleton's effectors: a normalised phase that wraps at 1,
// advanced by the animation's frame rate; a count of plays; the animation's events fired over each
// advance; one sampled pose per effector; and the root effector's motion over the last advance as
// a position and rotation delta.
//
// Invariants: the phase lies in [0, 1) in steps of 1/65536 once set through SetFrame; the poses
// are in the skeleton's effector order, pose i belonging to effector i. The animation is not
// reference counted: the animation cache keeps it alive.
//
// SetFrame's and SetRootFrame's sampling belongs with the animation's key search and is defined
// there (KedoAnimation.cpp); QuantisePhase below is the phase rule both apply.
#pragma once

#include <cstdint>

#include "engine/core/KedoArray.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoTrig.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoEffectorPose.h"

class KedoMultiChannelSkeleton;

class KedoEffectorChannel {
public:
    // The last phase before the end: a channel that stops going forwards stays here.
    static constexpr float kLastPhase = 0.9999847412109375f; // 65535/65536
    static constexpr unsigned int kUnlimitedPlays = 0xFFFFFFFFu;

    // No poses, no animation, phase and rate 0, unlimited plays, position scale 1, zero deltas.
    explicit KedoEffectorChannel(unsigned int id) : mId(id) {}
    // Copies every field and every pose; each copied pose joins the end of the chain that starts
    // at the source's pose of the same index, with no pose after it. Opening a channel copies the
    // primary channel this way.
    KedoEffectorChannel(const KedoEffectorChannel& source);
    KedoEffectorChannel& operator=(const KedoEffectorChannel&) = delete;
    // Frees the poses. Chains through them are not repaired: channels die with their skeleton.
    ~KedoEffectorChannel() = default;

    // Stores the animation. A non-null one also sets the position scale and the rate, samples
    // phase 0 and gives each pose its animation weight from the animation's key-frame sets, matched
    // in effector order (a set that matches no effector leaves weight 0 for every later effector).
    // Null only clears the stored animation.
    void SelectAnimation(KedoAnimation* animation, float scale);
    // Advances the phase by dt seconds at the channel's rate, fires the animation's events over
    // the interval, counts plays off either end, extracts the root motion when the animation asks
    // for it, and samples the new phase. False (poses untouched, deltas reset) without an animation
    // or with no plays left.
    bool AdvanceTime(float dt);
    // Stores QuantisePhase(phase) and samples every pose from the animation there; nothing
    // without an animation.
    void SetFrame(float phase);
    // The root effector's (key-frame set 0's) rotation and scaled position at QuantisePhase(phase).
    // The channel must have an animation.
    void SetRootFrame(float phase, KedoQuaternion& rotation, KedoVector3& position) const;

    // The phase kept in steps of 1/65536 and wrapped into [0, 1): 1.25 gives 0.25, -0.25 gives 0.75.
    static float QuantisePhase(float phase) {
        // Truncation toward 0, then the low 16 bits of the two's-complement step count: a negative
        // phase wraps up from 1.
        const int steps = InternalTrig::TruncateSaturating(phase * 65536.0f);
        return float(unsigned(steps) & 0xFFFFu) / 65536.0f;
    }

    KedoArray<KedoEffectorPose>& GetPoses() { return mPoses; }
    const KedoArray<KedoEffectorPose>& GetPoses() const { return mPoses; }
    int GetPoseCount() const { return mPoses.GetCount(); }
    KedoEffectorPose& GetPose(int i) const { return mPoses[i]; }

    unsigned int GetId() const { return mId; }
    void SetId(unsigned int id) { mId = id; }
    // Motion of the root effector over the last AdvanceTime (for the primary channel of a
    // multi-channel skeleton: over the last mix), in the root's frame at the start of the step.
    // Worked out when first asked for, from what the advance or the mix kept: most are never read.
    const KedoVector3& GetRootPositionDelta() const {
        SettleRootDeltas();
        return mRootPositionDelta;
    }
    const KedoQuaternion& GetRootRotationDelta() const {
        SettleRootDeltas();
        return mRootRotationDelta;
    }
    void SetRootDeltas(const KedoVector3& position, const KedoQuaternion& rotation) {
        mRootStep = RootStep();
        mRootMix = nullptr;
        mRootPositionDelta = position;
        mRootRotationDelta = rotation;
    }
    // The root's motion over one advance with root motion: the animation and position scale it
    // played and the phases it went from and to (unquantised). The deltas of an advance are its
    // step's motion.
    struct RootStep {
        const KedoAnimation* animation = nullptr; // null: no step
        float from = 0.0f, to = 0.0f, scale = 1.0f;
    };
    // The step the deltas are still owed from, if any.
    const RootStep& GetRootStep() const { return mRootStep; }
    // A step's motion as AdvanceTime defines it, whenever asked: the same bits as long as the
    // animation's keys are unchanged.
    void RootMotion(const RootStep& step, KedoVector3& position, KedoQuaternion& rotation) const;
    // The deltas become the mix's, which the skeleton works out when first asked for.
    void SetRootDeltasFromMix(const KedoMultiChannelSkeleton* mixer) {
        mRootStep = RootStep();
        mRootMix = mixer;
    }
    float GetPositionScale() const { return mPositionScale; }
    float GetPhase() const { return mPhase; }
    // Frames per second; negative plays backwards.
    float GetRate() const { return mRate; }
    void SetRate(float rate) { mRate = rate; }
    // Remaining plays: each run off an end takes one, 0 stops the channel.
    unsigned int GetPlays() const { return mPlays; }
    void SetPlays(unsigned int plays) { mPlays = plays; }
    KedoAnimation* GetAnimation() const { return mAnimation; }

    // The poses (bit i for pose i, below 32) whose effectors' nodes nothing but the picture reads,
    // while no picture is made: sampling leaves them as they are, and a multi-channel skeleton
    // neither blends nor solves them. A pose so left is owed the sample of the animation, phase and
    // scale it was left at, and gets it before it could be read: when its bit is cleared here, and
    // before another animation is chosen.
    uint32_t GetUnread() const { return mUnread; }
    void SetUnread(uint32_t poses);
    // Whether pose i holds less than the sample it is owed (see SetUnread).
    bool IsOwed(int i) const { return i < 32 && (mOwed >> i & 1u) != 0; }

private:
    // The root set's sample at the phase the last advance ended on, which is where the next one
    // starts: an animation with root motion then samples its root once an advance, not twice.
    // Kept for the animation, key version and position scale it was taken with; any choice of
    // animation forgets it.
    struct RootSample {
        const KedoAnimation* animation = nullptr;
        uint32_t keys = 0;
        uint32_t phase = 0, scale = 0; // the floats' bits
        KedoQuaternion rotation;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
    };
    // SetRootFrame for the animation and position scale given.
    void RootFrame(const KedoAnimation* animation, float scale, float phase, KedoQuaternion& rotation,
                   KedoVector3& position) const;
    // RootFrame, taken from the kept sample when it is the one asked for.
    void RootFrameFrom(const KedoAnimation* animation, float scale, float phase, KedoQuaternion& rotation,
                       KedoVector3& position) const;
    // Remembers RootFrame's answer at phase.
    void KeepRootFrame(const KedoAnimation* animation, float scale, float phase,
                       const KedoQuaternion& rotation, const KedoVector3& position) const;
    void SettleRootDeltas() const {
        if (mRootStep.animation || mRootMix) WorkOutRootDeltas();
    }
    void WorkOutRootDeltas() const;
    // Samples the owed poses of `poses` at the present animation, phase and scale.
    void SampleOwed(uint32_t poses);

    KedoArray<KedoEffectorPose> mPoses;
    unsigned int mId;
    // Invariant: the deltas are worked out unless a step or a mix owes them (never both).
    mutable KedoVector3 mRootPositionDelta{0.0f, 0.0f, 0.0f};
    mutable KedoQuaternion mRootRotationDelta;
    mutable RootStep mRootStep;
    mutable const KedoMultiChannelSkeleton* mRootMix = nullptr;
    float mPositionScale = 1.0f;
    float mPhase = 0.0f;
    float mRate = 0.0f;
    unsigned int mPlays = kUnlimitedPlays;
    KedoAnimation* mAnimation = nullptr;
    mutable RootSample mLastRoot;
    uint32_t mUnread = 0;
    // Invariant: every pose of mOwed is unread, and the animation its sample is owed from is the
    // present one (so there is one).
    uint32_t mOwed = 0;
    // Where this channel's sampling found its keys last: the first sampled set's, and the root
    // set's. Only speed depends on them.
    KedoKeyFrameSet::Cursor mCursor;
    mutable KedoKeyFrameSet::Cursor mRootCursor;
};
