// The behaviour of a mounted weapon: it rides on its unit's scene graph (the physics manager steps
// it as the unit's child) and takes its orders through its input port, the weapon port protocol:
// channels 5, 6 and 7 are the primary, secondary and special triggers (each taken only by a
// weapon of that trigger group), 13 the target, 14 the aim offset (yaw factor in the upper 16
// bits, pitch factor in the lower, in 1/16384). The base keeps the state every kind shares: sound
// entries and the three playing sounds, fire points with their animations and recoil ports, the
// power-up timer. Firing belongs to the kinds.
#pragma once

#include "game/app/ControlChannels.h"
#include "game/objects/model/Physics.h"
#include "game/weapons/WeaponClass.h"

class ParticleEmitterObject;
class SoundController;
class WeaponAnimation;
class KedoEffectorChannel;
class KedoMultiChannelSkeleton;
class KedoAnimation;

class WeaponPhysics : public Physics {
public:
    KEDO_TYPE(WeaponPhysics, Physics)

    static constexpr int kMaxFirePoints = 16;
    // Channels of the weapon port.
    enum : unsigned int {
        CHANNEL_PRIMARY = ControlChannel::kFirePrimary,
        CHANNEL_SECONDARY = ControlChannel::kFireSecondary,
        CHANNEL_SPECIAL = ControlChannel::kFireSpecial,
        CHANNEL_TARGET = ControlChannel::kTarget,
        CHANNEL_AIM = ControlChannel::kAim,
    };
    // Playing-sound slots.
    enum { PLAY_START, PLAY_LOOP, PLAY_FINISH, PLAY_COUNT };

    // The behaviour of a class's template; fields from the class when it is a weapon class.
    WeaponPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const GameObjectClass& cls);
    // The copy for a duplicated weapon: class, costs, sounds, emitter and trigger group; no
    // owning unit, fire points, animations, playing sounds or power-up until mounted.
    WeaponPhysics(const WeaponPhysics& other, KedoObject* owner);
    ~WeaponPhysics() override;

    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    // The base step: playing sounds follow the weapon (finished ones are released), animations
    // advance, the power-up counts down. Weapons do not move by themselves.
    void ApplyDynamics(float dt) override;
    void ApplyKinematics(float) override {}

    virtual void SetCycle(int, int) {}
    virtual void SetRecoilPort(int, MessagePort*) {}
    virtual GameObject* GetOrdnance() const { return nullptr; }
    bool IsReady() const override { return true; }
    virtual bool IsFiring() const { return false; }
    virtual void SetFireDelay(float) {}
    virtual void SetVarianceYaw(float) {}
    virtual void SetVariancePitch(float) {}
    virtual void SetOrdnance(GameObjectClass*) {}

    // Mounting: a fire point (kept while fewer than 16 are held; false otherwise) and the
    // animation record of a slot.
    bool AddFirePoint(KedoObject* node);
    void SetAnimation(int slot, KedoMultiChannelSkeleton* skeleton, KedoEffectorChannel* channel,
                      KedoAnimation* animation, KedoObject* node, float scale);
    // Binds the input port to the first controller on the hardpoint or its nearest ancestor that
    // has one, under the next free id. False when none has: the weapon then never fires.
    bool BindController(KedoObject* hardpoint);

    // Lets game objects grow the power-up timers of their primary weapons; called at start-up.
    static void InstallPowerup();

    // Starts one of the class sounds: a controlled sound kept in a playing slot (slot >= 0) or a
    // one-shot at the weapon (slot < 0). Overrides apply only under the unit's sound-override flag,
    // and never for kinds that always play their sounds plainly (blades, powers).
    void PlaySound(int entry, int slot, bool looping, bool useOverrides = true);
    void StopSound(int slot);

    const WeaponClass* GetWeaponClass() const;
    GameObject* GetOwningUnit() const { return mOwningUnit; }
    void SetOwningUnit(GameObject* unit) { mOwningUnit = unit; }
    GameObject* GetTarget() const { return mTarget; }
    int GetFirePointCount() const { return mFirePointCount; }
    KedoObject* GetFirePoint(int i) const { return mFirePoints[i]; }
    WeaponAnimation* GetAnimation(int i) const { return mAnimations[i]; }
    const WeaponClass::SoundEntry& GetSoundEntry(int i) const { return mSounds[i]; }
    SoundController* GetPlaying(int slot) const { return mPlaying[slot]; }
    float GetAmmoCost() const { return mAmmoCost; }
    float GetFireForce() const { return mFireForce; }
    bool GetTriggerHeld() const { return mTriggerHeld; }
    short GetAimYawFactor() const { return mAimYaw; }
    short GetAimPitchFactor() const { return mAimPitch; }

    int triggerGroup = 0;      // 0 primary, 1 secondary, 2 special; also the ammunition kind
    float powerupTimer = 0.0f; // seconds of power-up left

private:
    // Playing sounds follow the weapon; finished ones are released.
    [[gnu::noinline]] void FollowPlaying();
    // A target message naming another object than the one held.
    [[gnu::noinline]] void TakeTarget(MessagePort::Value value);

protected:
    // Reads every waiting message of the weapon port: this weapon's trigger channel (returned
    // through `trigger`, true when one came), the target and the aim offset; others are dropped.
    // A target that has died is dropped.
    bool ReadPort(bool& trigger);
    void SetTriggerHeld(bool held) { mTriggerHeld = held; }

    // What every step reads (the port, the trigger group and the power-up above, then these) lies
    // together, beside the port: a battle steps hundreds of weapons a turn, and each line of one
    // that a step touches is a line fetched. What only firing and mounting read follows.
    GameObject* mTarget = nullptr; // one reference
    SoundController* mPlaying[PLAY_COUNT] = {};
    bool mTriggerHeld = false;
    short mAimYaw = 0;
    short mAimPitch = 0;
    int mFirePointCount = 0;
    WeaponAnimation* mAnimations[kMaxFirePoints] = {};

    GameObject* mOwningUnit = nullptr; // not referenced
    float mAmmoCost = 0.0f;
    float mFireForce = 0.0f;
    WeaponClass::SoundEntry mSounds[WeaponClass::SOUND_COUNT];
    ParticleEmitterDesc* mEmitter = nullptr; // one reference
    ParticleEmitterObject* mFirePointEmitters[kMaxFirePoints] = {};
    KedoObject* mFirePoints[kMaxFirePoints] = {};
};
