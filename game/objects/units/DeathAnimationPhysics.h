// A unit that plays one of its class's death animations once and then leaves its animated-death
// wreck; its explosion and debris, when the class names an animated-death explosion, come as it
// starts. Other bodies no longer hit it.
#pragma once

#include "game/objects/destruction/DeathPhysics.h"

class CraftClass;
class GameObject;
class KedoAnimation;
class KedoEffectorChannel;
class KedoMultiChannelSkeleton;

class DeathAnimationPhysics : public DeathPhysics {
public:
    KEDO_TYPE(DeathAnimationPhysics, DeathPhysics)

    // Seconds over which the animation's weight fades in.
    static constexpr float kFadeInRate = 5.0f;

    // The class must have a skeleton and at least one death animation.
    static void SetupTransform(KedoObject* object, const CraftClass& cls, const KedoVector3& velocity);
    // What the death sequence asks: whether the unit's class is a craft class with a skeleton and
    // death animations, and the start from rest.
    static bool CanTake(const GameObject* object);
    static void Start(GameObject* object);

    DeathAnimationPhysics(KedoObject* owner, const CraftClass& cls, KedoRigidBodyDesc& desc,
                          KedoTransform* previous, const KedoVector3& velocity);
    ~DeathAnimationPhysics() override;

    void ApplyDynamics(float dt) override;
    // Without the explosion and debris of the other kinds: only the animated-death wreck.
    void Destroy(bool explode) override;

    KedoAnimation* GetAnimation() const { return mAnimation; }
    KedoEffectorChannel* GetChannel() const { return mChannel; }

private:
    KedoMultiChannelSkeleton* mSkeleton = nullptr; // owned
    float mAnimationScale = 1.0f;
    KedoAnimation* mAnimation = nullptr;
    KedoEffectorChannel* mChannel = nullptr;
};
