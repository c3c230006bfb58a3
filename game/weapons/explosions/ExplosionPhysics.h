// An explosion at work: when it starts it plays its sound, starts one of its emitters, lights its
// surroundings, shakes the cameras near it and may blur the screen; then every physics step until
// its life runs out it damages, pushes and spins what lies within its radius. The class's damage
// values are per second, and radius, damage, push and shake move linearly from their start to their
// end values over the life.
#pragma once

#include "game/objects/model/Physics.h"
#include "game/weapons/explosions/ExplosionClass.h"

class KedoTxLight;

class ExplosionPhysics : public Physics {
public:
    KEDO_TYPE(ExplosionPhysics, Physics)

    // The most objects one step considers; any beyond are left alone that step.
    static constexpr int kMaxObjects = 256;

    // The current value and its change per second.
    struct Rate {
        float value = 0.0f;
        float rate = 0.0f;
    };

    // The template's physics: current values at their start, rates over the life span.
    ExplosionPhysics(KedoObject* object, const KedoRigidBodyDesc& desc, const ExplosionClass& cls);
    // A built explosion: starts its sound, emitter, light, camera shake and blur at once.
    ExplosionPhysics(const ExplosionPhysics& prototype, KedoObject* object);
    ~ExplosionPhysics() override;
    ExplosionPhysics& operator=(const ExplosionPhysics&) = delete;

    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* object, bool side) override;
    void ApplyDynamics(float dt) override;

    float GetLifeLeft() const { return mLifeLeft; }
    const Rate& GetRadius() const { return mRadius; }
    const Rate& GetDamageCenter() const { return mDamageCenter; }
    const Rate& GetDamageEdge() const { return mDamageEdge; }
    const Rate& GetPushCenter() const { return mPushCenter; }
    const Rate& GetPushEdge() const { return mPushEdge; }
    KedoTxLight* GetLightObject() const { return mLightObject; }

private:
    void Start();
    void AffectObject(KedoObject* object, const KedoVector3& centre, float r, float dt);

    Sound* mStartSound = nullptr;                                      // one reference
    ParticleEmitterDesc* mEmitters[ExplosionClass::kMaxEmitters] = {}; // one reference each
    int mEmitterCount = 0;
    const KedoLightDescriptor* mLight = nullptr; // the class's
    KedoTxLight* mLightObject = nullptr;         // one reference
    float mLifeLeft = 0.0f;
    Rate mRadius, mDamageCenter, mDamageEdge, mPushCenter, mPushEdge, mShakeCenter, mShakeEdge;
    float mFriendScale = 0.0f;
    float mCamShakeStrength = 0.0f;
    float mCamShakeTime = 0.0f;
    float mCamShakeFadeTime = 0.0f;
    float mCamShakeRadius = 0.0f;
    float mBlurTime = 0.0f;
    float mBlurRadius = 0.0f;
};
