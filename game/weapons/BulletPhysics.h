// The behaviour of a bullet: launched along its front axis (with a share of its launcher's motion),
// it goes off near its target when it has a trigger range, and on its first contact damages what
// it hit (shield first, then hull), pushes and spins it, marks the ground and ends in its explosion
// class. A shielded target leaves it flying; a deflecting one, hit from the front, makes it its own.
#pragma once

#include "game/weapons/OrdnancePhysics.h"

class BulletClass;

class BulletPhysics : public OrdnancePhysics {
public:
    KEDO_TYPE(BulletPhysics, OrdnancePhysics)

    // Scales that turn an impact into a push and a spin.
    static constexpr float kPushScale = 50.0f;
    static constexpr float kSpinScale = 5000.0f;

    BulletPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const BulletClass& cls);
    BulletPhysics(const BulletPhysics& other, KedoObject* newObject);
    ~BulletPhysics() override;

    using OrdnancePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    using OrdnancePhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) override;
    void ApplyDamageMultiplier(float factor) override { damage *= factor; }

    // Ends the bullet into its detonation class, or into its explosion class.
    void Detonate(bool kill);
    void Explode(bool kill);

    // How large a scorch mark a shot ending in an explosion class leaves: the explosion kind answers
    // its mean radius share and whether it marks the ground at all. Unset, every explosion marks the
    // ground at the smallest size.
    using ScorchFunction = void (*)(const GameObjectClass* explosion, float& size, int& scorch);
    static ScorchFunction sScorchOf;

    float GetSignedTriggerRange() const { return mTriggerRange; }
    float GetDamage() const { return damage; }
    // The speed along its front axis it is launched at (a missile's cruising speed).
    float GetForwardSpeed() const { return mForwardSpeed; }

private:
    void Launch(float forwardSpeed, float inheritRatio);
    void StartEmitter(ParticleEmitterDesc* emitter) const;
    void PlayImpactSound(Sound* sound) const;

    // Read by every step with the ordnance's target, which it follows in memory; the rest only
    // when the bullet is launched or hits.
    float mTriggerRange = 0.0f; // negative: at the closest approach

public:
    float damage = 0.0f;

private:
    ParticleEmitterDesc* mDeflectEmitter = nullptr;  // one reference
    ParticleEmitterDesc* mShieldedEmitter = nullptr; // one reference
    float mForwardSpeed = 0.0f;
    float mFriendScale = 0.0f;
    float mInheritRatio = 0.0f;
    GameObjectClass* mDetonateClass = nullptr;
};
