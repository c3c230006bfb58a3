// The physics of a destroyed unit's last seconds: a rigid body swapped in for the unit's own, so
// that the physics manager keeps moving and colliding the wreck while nothing steers it. Each kind
// ends with Destroy (explosion, debris and wreck from the unit's destruction data), at the latest
// kLifeTime seconds after it began.
#pragma once

#include "engine/scene/collision/KedoRigidBody.h"

class DestructionData;
class KedoObject;
class Sound;
class SoundController3D;

class DeathPhysics : public KedoRigidBody {
public:
    KEDO_TYPE(DeathPhysics, KedoRigidBody)

    static constexpr float kLifeTime = 10.0f;

    // Starts with the velocity and spin of the previous body, when there is one (it is only read).
    DeathPhysics(KedoObject* owner, KedoRigidBodyDesc& desc, const KedoTransform* previous = nullptr);
    ~DeathPhysics() override;
    DeathPhysics(const DeathPhysics&) = delete;
    DeathPhysics& operator=(const DeathPhysics&) = delete;
    const char* GetTypeName() const override { return "<Unknown>"; }

    // Keeps the death sound at the wreck, then the body's own dynamics.
    void ApplyDynamics(float dt) override;
    // Counts the time left down; once it runs out the behaviour ends and the body stays put.
    void ApplyKinematics(float dt) override;
    void CollisionCallBack(KedoTransform*, float) override {}
    void CollisionCallBack(KedoTransform*, float, const KedoVector3&, const KedoVector3&) override {}
    // Ends the behaviour once, while the owner lives: with explode, the explosion and (without a
    // wreck) the debris; the wreck when the record names one; then the owner is killed.
    virtual void Destroy(bool explode);

    float GetTimeLeft() const { return mTimeLeft; }
    SoundController3D* GetSound() const { return mSound; }

protected:
    // Puts the behaviour in place of the object's physics: the generator flag (and the recipient
    // flag when asked) from the previous body, the object's controllers removed. Takes over the
    // caller's reference.
    static void Install(KedoObject* object, DeathPhysics* behaviour, bool keepRecipient);
    // Starts the death sound at the wreck (nothing for a null sound).
    void StartSound(Sound* sound);
    void DropSound();
    DestructionData* OwnerDestruction() const;
    // The body that was replaced: held until the first step of the behaviour, since a step of it
    // may still be running when the unit dies.
    KedoTransform* mPrevious = nullptr;

    float mTimeLeft = kLifeTime;
    SoundController3D* mSound = nullptr; // one reference
};
