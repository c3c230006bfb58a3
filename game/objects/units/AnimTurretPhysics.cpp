/*
 * Shows a turret's aim by mixing animation key frames on skeleton effectors. SetAnimation binds a
 * run of effectors, CalcAimAngles then plays the nine frames one by one to learn which yaw and
 * pitch each shows, and ApplyAim later finds the grid triangle around the wanted angles and mixes
 * its three poses. Both paths write channel poses, merge them into the skeleton's primary pose
 * when the channel is a separate one, and solve the effector from that primary pose. The measured
 * angles must belong to the bound animation, so a new binding calls for a new measurement.
 */
#include "game/objects/units/AnimTurretPhysics.h"

#include <cmath>
#include <limits>

#include "engine/core/KedoTrig.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/objects/units/SolveEffector.h"

KEDO_TYPE_DEFINE(AnimTurretPhysics);

namespace {

// The triangles around the centre pose, as pairs of ring poses in turn around it.
constexpr int sIndexPair[8][2] = {{0, 1}, {1, 2}, {2, 5}, {5, 8}, {8, 7}, {7, 6}, {6, 3}, {3, 0}};

// The node itself counts as under the root, so an effector bound directly to the root is found
// too.
bool IsUnder(const KedoObject* node, const KedoObject* root) {
    for (; node; node = node->GetParent())
        if (node == root) return true;
    return false;
}

// A set with fewer than nine keys repeats its last one: with 5 keys, pose 7 reads key 4. The set
// must hold at least one key, or the index becomes -1; KeySet sees to that for both key readers.
KedoQuaternion RotationKey(const KedoKeyFrameSet& set, int i) {
    const int count = set.rotationKeys.GetCount();
    const KedoRotationKey& key = set.rotationKeys[i < count ? i : count - 1];
    constexpr float k = KedoKeyFrameSet::kInvKeyRange;
    return {float(key.x) * k, float(key.y) * k, float(key.z) * k, float(key.w) * k};
}

KedoVector3 PositionKey(const KedoKeyFrameSet& set, int i, float scale) {
    const int count = set.positionKeys.GetCount();
    const KedoPositionKey& key = set.positionKeys[i < count ? i : count - 1];
    constexpr float k = KedoKeyFrameSet::kInvKeyRange;
    // Each axis is stored as a fraction of the set's own scale and offset; the animation scale is
    // applied to the finished sum, offset included.
    const KedoVector3 p(set.positionOffset.x + set.positionScale.x * (float(key.x) * k),
                        set.positionOffset.y + set.positionScale.y * (float(key.y) * k),
                        set.positionOffset.z + set.positionScale.z * (float(key.z) * k));
    return p * scale;
}

// Twice the signed area of the triangle spanned by the two vectors, zero when they are parallel.
// ApplyAim uses it to solve for its weights.
float Cross(float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

} // namespace

AnimTurretPhysics::AnimTurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls)
    : TurretPhysics(node, desc, cls) {
    // A provisional grid from the limits, used until CalcAimAngles measures the real one. Pose 5,
    // for example, is row 1 and column 2: pitch 0 at the greatest yaw.
    for (int row = 0; row < 3; ++row) {
        const float pitch = row == 0 ? GetPitchMin() : row == 1 ? 0.0f : GetPitchMax();
        for (int column = 0; column < 3; ++column) {
            mPoseYaws[row * 3 + column] = column == 0 ? GetYawMin() : column == 1 ? 0.0f : GetYawMax();
            mPosePitches[row * 3 + column] = pitch;
        }
    }
}

AnimTurretPhysics::AnimTurretPhysics(const AnimTurretPhysics& other, KedoObject* node)
    : TurretPhysics(other, node) {
    for (int i = 0; i < kPoses; ++i) {
        mPoseYaws[i] = other.mPoseYaws[i];
        mPosePitches[i] = other.mPosePitches[i];
    }
}

KedoTransform* AnimTurretPhysics::CreateClone(KedoObject* node, bool) {
    return new (true) AnimTurretPhysics(*this, node);
}

void AnimTurretPhysics::SetAnimation(KedoObject* root, KedoSkeleton* skeleton, KedoEffectorChannel* channel,
                                     KedoAnimation* animation, float scale) {
    // The old binding is cleared before the checks, so a failed bind leaves the turret unbound:
    // ApplyAim and SetToPoseIndex then return at once and IsReady answers true.
    mSkeleton = nullptr;
    mChannel = nullptr;
    mAnimation = nullptr;
    mFirstChannelPose = nullptr;
    mEffectorCount = 0;
    mScale = scale;
    if (!root || !skeleton || !animation) return;
    if (!channel) channel = &skeleton->GetPrimaryChannel();
    const int effectors = skeleton->GetEffectorCount();
    int first = 0;
    while (first < effectors && !IsUnder(skeleton->GetEffector(first).object, root)) ++first;
    // A channel must hold a pose for every effector it is asked for.
    if (first >= effectors || first >= channel->GetPoseCount()) return;
    // The run ends at the first effector outside root or without a channel pose. With effectors 2,
    // 3 and 5 under root, first is 2 and count is 2; effector 5 stays out.
    int count = 0;
    while (first + count < effectors && first + count < channel->GetPoseCount() &&
           IsUnder(skeleton->GetEffector(first + count).object, root))
        ++count;
    mSkeleton = skeleton;
    mChannel = channel;
    mAnimation = animation;
    mFirstEffector = first;
    mEffectorCount = count;
    mFirstChannelPose = &channel->GetPose(first);
}

// Animation sets and skeleton effectors share one index. Null covers a missing set as well as one
// lacking rotation or position keys, and callers skip that effector.
const KedoKeyFrameSet* AnimTurretPhysics::KeySet(int k) const {
    const int index = mFirstEffector + k;
    if (!mAnimation || index >= mAnimation->GetCount()) return nullptr;
    const KedoKeyFrameSet& set = (*mAnimation)[index];
    return set.rotationKeys.GetCount() > 0 && set.positionKeys.GetCount() > 0 ? &set : nullptr;
}

KedoEffectorPose& AnimTurretPhysics::ChannelPose(int k) const {
    return mChannel->GetPose(mFirstEffector + k);
}

KedoEffectorPose& AnimTurretPhysics::SkeletonPose(int k) const {
    return mSkeleton->GetPrimaryChannel().GetPose(mFirstEffector + k);
}

// False when the channel is the primary one: poses are then written straight into what Solve
// reads, with no weights to fade or channels to merge.
bool AnimTurretPhysics::OwnChannel() const {
    return mChannel && mChannel != &mSkeleton->GetPrimaryChannel();
}

void AnimTurretPhysics::Solve(int k) const {
    const KedoSkeletonEndEffectorNode& effector = mSkeleton->GetEffector(mFirstEffector + k);
    const KedoEffectorPose& pose = SkeletonPose(k);
    SolveEffector(effector, pose);
}

void AnimTurretPhysics::SetToPoseIndex(int i) {
    if (!mChannel || i < 0 || i >= kPoses) return;
    for (int k = 0; k < mEffectorCount; ++k) {
        const KedoKeyFrameSet* set = KeySet(k);
        if (!set) continue;
        KedoEffectorPose& pose = ChannelPose(k);
        pose.rotation = RotationKey(*set, i);
        pose.position = PositionKey(*set, i, mScale);
        if (OwnChannel()) {
            // The skeleton pose is this one alone for the moment of the solve.
            const float weight = pose.weight;
            const uint8_t enabled = pose.enabled;
            pose.weight = 1.0f;
            pose.enabled = 1;
            SkeletonPose(k).BlendChannels();
            // Put back so that posing for a measurement does not disturb the fade that ApplyAim
            // keeps in the same fields.
            pose.weight = weight;
            pose.enabled = enabled;
        }
        Solve(k);
    }
}

void AnimTurretPhysics::CalcAimAngles(KedoObject* aimNode) {
    KedoObject* node = GetOwner();
    if (!aimNode || !node) return;
    constexpr float kMax = std::numeric_limits<float>::max();
    float yawMin = kMax, yawMax = -kMax, pitchMin = kMax, pitchMax = -kMax;
    // The centre pose must be in place before the rest matrix is taken, since all nine directions
    // are measured relative to it.
    SetToPoseIndex(kCentrePose);
    SetRestMatrix(node->GetObjectMatrix());
    const KedoMatrix& rest = GetRestMatrix();
    for (int i = 0; i < kPoses; ++i) {
        SetToPoseIndex(i);
        const KedoVector3 f = aimNode->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f), node->GetParent());
        const KedoVector3 d(rest.UnrotateVector(KedoVector4(f, 0.0f)));
        // Yaw is zero along +z and grows towards +x; pitch is negative upwards. A direction with y
        // = 0.5 gives a pitch of about -0.52.
        mPoseYaws[i] = Kedo_atan2(d.x, d.z);
        mPosePitches[i] = Kedo_asin(-d.y);
        yawMin = std::fmin(yawMin, mPoseYaws[i]);
        yawMax = std::fmax(yawMax, mPoseYaws[i]);
        pitchMin = std::fmin(pitchMin, mPosePitches[i]);
        pitchMax = std::fmax(pitchMax, mPosePitches[i]);
    }
    SetLimits(yawMin, yawMax, pitchMin, pitchMax);
    SetToPoseIndex(kCentrePose);
}

void AnimTurretPhysics::ApplyAim(float dt) {
    if (!mChannel) return;
    const float dx = GetAimYaw() - mPoseYaws[kCentrePose];
    const float dy = GetAimPitch() - mPosePitches[kCentrePose];
    // Kept when no triangle fits: c is then 1 and the centre pose plays alone.
    mBlendI = mBlendJ = kCentrePose;
    mBlendA = mBlendB = 0.0f;
    for (const auto& pair : sIndexPair) {
        const int i = pair[0], j = pair[1];
        const float ix = mPoseYaws[i] - mPoseYaws[kCentrePose],
                    iy = mPosePitches[i] - mPosePitches[kCentrePose];
        const float jx = mPoseYaws[j] - mPoseYaws[kCentrePose],
                    jy = mPosePitches[j] - mPosePitches[kCentrePose];
        const float denominator = Cross(ix, iy, jx, jy);
        // A triangle of no area holds no direction; and weights are taken only when neither is
        // negative, so a grid measured mirror-wise still blends inside its triangles.
        if (denominator == 0.0f) continue;
        // Solves offset = a * i + b * j by Cramer's rule. With yaws of -1, 0, 1 and pitches of
        // -0.5, 0, 0.5, the aim (-0.6, 0.2) falls to pair {6, 3}: the denominator is 0.5, a = 0.2
        // / 0.5 = 0.4 and b = 0.1 / 0.5 = 0.2, which leaves 0.4 for the centre. On an edge shared
        // by two triangles the earlier pair wins.
        const float a = Cross(dx, dy, jx, jy) / denominator;
        const float b = Cross(ix, iy, dx, dy) / denominator;
        if (a >= 0.0f && b >= 0.0f) {
            mBlendI = i;
            mBlendJ = j;
            mBlendA = a;
            mBlendB = b;
            break;
        }
    }

    const bool busy =
        GetFireFlag() || (weaponClass && GetTarget()) || (strafe && std::fabs(GetStrafeInput()) > 0.0001f);
    // The three weights add up to 1. Past the outer edge a + b exceeds 1 and c turns negative,
    // which carries the pose on beyond the grid.
    const float c = 1.0f - mBlendA - mBlendB;
    for (int k = 0; k < mEffectorCount; ++k) {
        const KedoKeyFrameSet* set = KeySet(k);
        // An effector without keys is left as it was, its fade weight included.
        if (!set) continue;
        KedoEffectorPose& pose = ChannelPose(k);
        const KedoQuaternion r4 = RotationKey(*set, kCentrePose), ri = RotationKey(*set, mBlendI),
                             rj = RotationKey(*set, mBlendJ);
        // Blended component by component, then brought back to unit length: the solvers turn a
        // quaternion into a matrix as a unit one, and a shorter one would skew the node.
        const KedoQuaternion q(
            r4.x * c + ri.x * mBlendA + rj.x * mBlendB, r4.y * c + ri.y * mBlendA + rj.y * mBlendB,
            r4.z * c + ri.z * mBlendA + rj.z * mBlendB, r4.w * c + ri.w * mBlendA + rj.w * mBlendB);
        const float unit = rsqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        pose.rotation = KedoQuaternion(q.x * unit, q.y * unit, q.z * unit, q.w * unit);
        // Needs no rescaling as the rotation does, because the weights add up to 1.
        pose.position = PositionKey(*set, kCentrePose, mScale) * c +
                        PositionKey(*set, mBlendI, mScale) * mBlendA +
                        PositionKey(*set, mBlendJ, mScale) * mBlendB;
        if (OwnChannel()) {
            // Faster in than out: the aim is up within 0.2 s of the turret becoming busy.
            if (busy)
                pose.weight = std::fmin(pose.weight + 5.0f * dt, 1.0f);
            else
                pose.weight = std::fmax(pose.weight - 2.0f * dt, 0.0f);
            pose.enabled = pose.weight > 0.0f;
            // Merged after the new pose and weight are set and before Solve, which reads the
            // skeleton's pose and not the channel's.
            SkeletonPose(k).BlendChannels();
        }
        Solve(k);
    }
}

bool AnimTurretPhysics::IsReady() const {
    // The exact comparison works because the fade in is clamped to 1.0f. Fading out breaks it on
    // the first idle step with a dt above zero.
    return !mFirstChannelPose || mFirstChannelPose->weight == 1.0f;
}
