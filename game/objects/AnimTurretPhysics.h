// A turret part that aims by playing a nine-pose aiming animation on the unit's skeleton.
// (Stand-in: it records the animation it was bound to, the aim node and the pose it was set to.)
#pragma once

#include "game/objects/TurretPhysics.h"

class KedoAnimation;
class KedoEffectorChannel;
class KedoSkeleton;

class AnimTurretPhysics : public TurretPhysics {
public:
    KEDO_TYPE(AnimTurretPhysics, TurretPhysics)

    AnimTurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls);
    AnimTurretPhysics(const AnimTurretPhysics& other, KedoObject* owner);
    using TurretPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    void SetAnimation(KedoObject* node, KedoSkeleton* skeleton, KedoEffectorChannel* channel,
                      KedoAnimation* animation, float scale);
    void CalcAimAngles(KedoObject* aimNode);
    void SetToPoseIndex(int pose);

    KedoAnimation* GetAnimation() const { return mAnimation; }
    KedoObject* GetAimNode() const { return mAimNode; }
    int GetPoseIndex() const { return mPose; }

private:
    KedoObject* mAnimNode = nullptr;
    KedoSkeleton* mSkeleton = nullptr;
    KedoEffectorChannel* mChannel = nullptr;
    KedoAnimation* mAnimation = nullptr; // held by the class's animation cache
    float mScale = 1.0f;
    KedoObject* mAimNode = nullptr;
    int mPose = -1;
};
