/*
 * Plays a key-frame animation on one run of a skeleton's end effectors. The constructor finds the
 * run and leaves the record idle at its end time; once started, each Update moves the time on,
 * samples the tracks and solves the effectors' nodes. The sampled pose goes into the given
 * channel, but the nodes are solved from the primary channel's pose, so that one is blended again
 * first when the two differ.
 */
#include "game/weapons/WeaponAnimation.h"

#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoSkeleton.h"

#include <cmath>

namespace {

// The node counts as being under itself, and a null object is under nothing.
bool IsUnder(const KedoObject* object, const KedoObject* node) {
    for (const KedoObject* up = object; up; up = up->GetParent())
        if (up == node) return true;
    return false;
}

// The last key whose frame is at most `frame`, searched over the first to the second-last key,
// so that key k + 1 always exists when there are two keys or more.
template <class Key>
int FindKey(const KedoPagedArray<Key>& keys, int frame) {
    // With keys at frames 0, 5 and 10 and frame 7, hi starts at 1, mid is 1 and its frame 5 fits,
    // so the answer is key 1.
    int lo = 0, hi = keys.GetCount() - 2;
    if (hi < 0) return 0;
    while (lo < hi) {
        // Rounding up keeps mid above lo. Rounded down, two remaining keys would give mid == lo
        // and the loop could run for ever.
        const int mid = (lo + hi + 1) / 2;
        if (keys[mid].frame <= frame)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// How far between keys k and k + 1 the time lies. A single key, or two keys on one frame, give
// the later key's pose instead of reading past the end or dividing by 0.
template <class Key>
float Fraction(const KedoPagedArray<Key>& keys, int k, float time, int& next) {
    next = k + 1 < keys.GetCount() ? k + 1 : k;
    const int span = keys[next].frame - keys[k].frame;
    if (span == 0) return 1.0f;
    // Keys at frames 0 and 10 with the time at 5 give 0.5.
    return (time - float(keys[k].frame)) / float(span);
}

KedoQuaternion Rotation(const KedoRotationKey& key) {
    const float s = KedoKeyFrameSet::kInvKeyRange;
    return KedoQuaternion(float(key.x) * s, float(key.y) * s, float(key.z) * s, float(key.w) * s);
}

// Components are stored as integers and mapped to the track's own range: offset 2, scale 4 and a
// scaled-down component of 0.5 give 4.
KedoVector3 Position(const KedoKeyFrameSet& set, const KedoPositionKey& key) {
    const float s = KedoKeyFrameSet::kInvKeyRange;
    return KedoVector3(set.positionOffset.x + set.positionScale.x * (float(key.x) * s),
                       set.positionOffset.y + set.positionScale.y * (float(key.y) * s),
                       set.positionOffset.z + set.positionScale.z * (float(key.z) * s));
}

} // namespace

WeaponAnimation::WeaponAnimation(KedoSkeleton* skeleton, KedoEffectorChannel* channel,
                                 KedoAnimation* animation, KedoObject* node, float scale)
    : mSkeleton(skeleton), mChannel(channel), mAnimation(animation), mScale(scale) {
    const int effectors = skeleton ? skeleton->GetEffectorCount() : 0;
    // One past the last effector is the result when none lies under the node; the counting loop
    // below then ends at once with a count of 0.
    mFirst = effectors;
    for (int i = 0; i < effectors; ++i) {
        if (IsUnder(skeleton->GetEffector(i).object, node)) {
            mFirst = i;
            break;
        }
    }
    // Counting stops at the first effector outside the node. For the order barrel, wheel, tube and
    // a node above barrel and tube only, the run is the barrel alone.
    while (mFirst + mCount < effectors && IsUnder(skeleton->GetEffector(mFirst + mCount).object, node))
        ++mCount;
    if (animation) {
        mRate = animation->GetRate();
        mFrameCount = animation->GetFrameCount();
    }
    mTime = GetEndTime();
    mPlaysLeft = 0;
    mCurrentRate = mRate;
}

void WeaponAnimation::Update(float dt) {
    if (mPlaysLeft <= 0) return;
    // At rate 20 a step of 0.25 s adds 5 frames. While paused the rate is 0, so the time stands
    // still but the same pose is written again each step.
    mTime += dt * mCurrentRate;
    const float end = GetEndTime();
    // A further play keeps the overshoot by taking off the whole frame count; the last one is
    // clamped to the end time. The sampling below still runs on that final step, so the closing
    // pose is reached.
    if (mTime > end) {
        --mPlaysLeft;
        if (mPlaysLeft > 0)
            mTime -= float(mFrameCount);
        else
            mTime = end;
    }
    // Tested after the clock has moved, so an animation without a channel still plays to its end.
    if (!mAnimation || !mChannel) return;
    const int frame = int(std::floor(mTime));
    for (int n = 0; n < mCount; ++n) {
        const int e = mFirst + n;
        // Effector, track and pose share one index, so the loop ends where either list is shorter
        // than the skeleton.
        if (e >= mAnimation->GetCount() || e >= mChannel->GetPoseCount()) break;
        const KedoKeyFrameSet& track = (*mAnimation)[e];
        // Written as a negated test so that a NaN weight is skipped as well.
        if (!(track.weight > 0.0f)) continue;
        // Both key lists are read from key 0 on without another check, so each needs at least one
        // key.
        if (track.rotationKeys.GetCount() == 0 || track.positionKeys.GetCount() == 0) continue;

        int next = 0;
        int k = FindKey(track.rotationKeys, frame);
        float t = Fraction(track.rotationKeys, k, mTime, next);
        const KedoQuaternion rotation =
            Interpolate(Rotation(track.rotationKeys[k]), Rotation(track.rotationKeys[next]), t);
        // Position keys may lie on other frames than rotation keys, so they get their own search.
        k = FindKey(track.positionKeys, frame);
        t = Fraction(track.positionKeys, k, mTime, next);
        const KedoVector3 a = Position(track, track.positionKeys[k]);
        const KedoVector3 b = Position(track, track.positionKeys[next]);
        const KedoVector3 position = (a + (b - a) * t) * mScale;

        KedoEffectorPose& pose = mChannel->GetPose(e);
        pose.rotation = rotation;
        pose.position = position;
        KedoEffectorPose& own = mSkeleton->GetPrimaryChannel().GetPose(e);
        if (&pose != &own) {
            // Re-blend the skeleton's pose with this channel at full weight for the moment.
            const float weight = pose.weight;
            const uint8_t enabled = pose.enabled;
            pose.weight = 1.0f;
            pose.enabled = 1;
            own.BlendChannels();
            // The channel's own weight and flag come back, so the full weight lasts for this blend
            // only.
            pose.weight = weight;
            pose.enabled = enabled;
        }
        const KedoSkeletonEndEffectorNode& effector = mSkeleton->GetEffector(e);
        switch (effector.kind) {
        case KedoSkeletonEndEffectorNode::kFree:
            effector.SolveFreeNode(own);
            break;
        case KedoSkeletonEndEffectorNode::kSingleLink:
            effector.SolveSingleLinkNode(own);
            break;
        case KedoSkeletonEndEffectorNode::kDoubleLink:
            effector.SolveDoubleLinkNode(own);
            break;
        default:
            break;
        }
    }
}
