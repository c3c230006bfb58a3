// A turret part whose aim is shown by an animation instead of by turning its node: nine aim poses,
// key frames 0 to 8 of the aim animation on a 3 x 3 grid of yaw (columns) and pitch (rows) with
// the centre pose 4 at rest, are blended for the current angles on the effectors under the
// animation's root node. On a channel of its own the aim fades in while the turret is busy and
// out when it is idle; the turret is ready only once it has fully faded in.
#pragma once

#include "game/objects/units/TurretPhysics.h"

class KedoAnimation;
class KedoEffectorChannel;
class KedoEffectorPose;
class KedoKeyFrameSet;
class KedoSkeleton;

class AnimTurretPhysics : public TurretPhysics {
public:
    KEDO_TYPE(AnimTurretPhysics, TurretPhysics)

    static constexpr int kPoses = 9;
    static constexpr int kCentrePose = 4;

    AnimTurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls);
    // The copy keeps the pose angles; it is bound to its animation again by its unit's build.
    AnimTurretPhysics(const AnimTurretPhysics& other, KedoObject* node);
    using TurretPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* node, bool side) override;

    // Binds the aim animation: the effectors of the skeleton bound to root or below it, in a row
    // from the first such, play it on the channel (the skeleton's own poses when it is the primary
    // channel). A skeleton with no effector under root binds nothing.
    void SetAnimation(KedoObject* root, KedoSkeleton* skeleton, KedoEffectorChannel* channel,
                      KedoAnimation* animation, float scale);
    // Measures each pose's yaw and pitch from the aim node's forward axis and widens the limits to
    // take them all in; the rest matrix becomes the turret node's pose at the centre.
    void CalcAimAngles(KedoObject* aimNode);
    // Poses the effectors at key frame i.
    void SetToPoseIndex(int i);

    void ApplyAim(float dt) override;
    // Whether the aim has faded fully in (always, without a channel of its own).
    bool IsReady() const override;

    float GetPoseYaw(int i) const { return mPoseYaws[i]; }
    float GetPosePitch(int i) const { return mPosePitches[i]; }
    int GetEffectorCount() const { return mEffectorCount; }
    // The first bound effector's pose in the aim channel, or null.
    const KedoEffectorPose* GetFirstChannelPose() const { return mFirstChannelPose; }
    float GetAnimationScale() const { return mScale; }
    // The blend weights of the last aim: triangle (i, j) of the grid with weights a and b, the
    // centre pose taking the rest; (4, 4, 0, 0) when the angles lie in no triangle.
    void GetBlend(int& i, int& j, float& a, float& b) const {
        i = mBlendI;
        j = mBlendJ;
        a = mBlendA;
        b = mBlendB;
    }

private:
    // Effector k (from the first bound one), its key-frame set when the animation has one, or null.
    const KedoKeyFrameSet* KeySet(int k) const;
    KedoEffectorPose& ChannelPose(int k) const;
    KedoEffectorPose& SkeletonPose(int k) const;
    bool OwnChannel() const;
    void Solve(int k) const;

    float mPoseYaws[kPoses];
    float mPosePitches[kPoses];
    KedoSkeleton* mSkeleton = nullptr; // the unit physics' skeleton, not referenced
    KedoEffectorChannel* mChannel = nullptr;
    KedoAnimation* mAnimation = nullptr; // held by the class's animation cache
    const KedoEffectorPose* mFirstChannelPose = nullptr;
    int mFirstEffector = 0;
    int mEffectorCount = 0;
    float mScale = 1.0f;
    int mBlendI = kCentrePose, mBlendJ = kCentrePose;
    float mBlendA = 0.0f, mBlendB = 0.0f;
};
