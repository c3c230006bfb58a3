// The physics of the hero foot soldiers: a walker that also runs an action state machine on the
// skeleton channel "Fire". The three trigger buttons become a windup and a combo of blade attacks, a
// blade throw that the hero steers and catches, and a power with its own animation; the hero sends
// the trigger messages to its weapons itself, at the moments of its animations (no controller fires
// a hero's weapons). While ready it watches shots coming at its front and raises a block pose on the
// channel "Deflect" that deflects them. An action animation whose root travels forward drives the
// walker's throttle at the pace of the animation.
#pragma once

#include "game/objects/units/walker/WalkerPhysics.h"

class KedoAnimation;
class KedoEffectorChannel;
class MessagePort;
class Sound;
class SoundController;
class VaelClass;
class WeaponPhysics;

class VaelPhysics : public WalkerPhysics {
public:
    KEDO_TYPE(VaelPhysics, WalkerPhysics)

    static constexpr int kMaxAttacks = 16;
    // The throttle override that means none.
    static constexpr float kNoOverride = 3.4028235e38f;
    // Where the block-pose scan looks: a sphere this far ahead of the unit, of this radius.
    static constexpr float kScanReach = 100.0f;
    static constexpr int kScanCapacity = 1024;

    enum State {
        kReady,
        kWindup,
        kAttack,
        kRecover,
        kBlend,
        kThrow,
        kControl,
        kCatch,
        kForce,
        kHold,
        kStates
    };
    // The action animations after the attack and recover arrays, in the order of their throttles.
    enum Action { kThrowAnim, kControlAnim, kCatchAnim, kDeflectAnim, kForceAnim, kActions };

    // The template physics of a class: the class's data, no channel opened.
    VaelPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const VaelClass& cls);
    // The physics of one built unit: opens "Deflect" (when there is a block pose) and "Fire".
    VaelPhysics(const VaelPhysics& other, KedoObject* newObject);
    ~VaelPhysics() override;
    VaelPhysics& operator=(const VaelPhysics&) = delete;

    void Kill() override;
    using WalkerPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // Reads the port (channel 9 asks for a deflection), runs the state, then the walker's step.
    void ApplyDynamics(float dt) override;

    // A cannon reports each shot it fires at this unit: while ready, a shot from the front that
    // will enter the unit's box within the deflect lead raises the block pose at once.
    void CheckBulletDeflect(const KedoVector3& position, const KedoVector3& velocity);

    // The forward throttle at which the walker covers the distance the animation's root travels:
    // 0 for none, kNoOverride when the root set has no weight (or the animation has no frames).
    static float RootMotionThrottle(const KedoAnimation* a, float geometryScale, float velocForward);

    State GetState() const { return mState; }
    int GetAttackIndex() const { return mAttackIndex; }
    float GetThrottleOverride() const { return mThrottleOverride; }
    float GetDeflectHoldLeft() const { return mDeflectHoldLeft; }
    float GetDeflectFrame() const { return mDeflectFrame; }
    bool GetDeflectRequest() const { return mDeflectRequest != 0; }
    float GetDeflectLead() const { return mDeflectLead; }
    float GetDeflectHold() const { return mDeflectHold; }
    int GetAttackCount() const { return mAttackCount; }
    int GetAttackCycleCount() const { return mAttackCycleCount; }
    KedoAnimation* GetAttack(int i) const { return mAttacks[i]; }
    KedoAnimation* GetRecover(int i) const { return mRecovers[i]; }
    float GetAttackThrottle(int i) const { return mAttackThrottles[i]; }
    KedoEffectorChannel* GetActionChannel() const { return mActionChannel; }
    KedoEffectorChannel* GetDeflectChannel() const { return mDeflectChannel; }
    SoundController* GetThrowSoundController() const { return mThrowController; }

private:
    using StateOp = void (VaelPhysics::*)(float);
    static const StateOp kStateOps[kStates];

    bool TakeMessage(unsigned int channel, MessagePort::Value value) override;
    void StateReady(float dt);
    void StateWindup(float dt);
    void StateAttack(float dt);
    void StateRecover(float dt);
    void StateBlend(float dt);
    void StateThrow(float dt);
    void StateControl(float dt);
    void StateCatch(float dt);
    void StateForce(float dt);
    void StateHold(float dt);
    void UpdateDeflectChannel(float dt);

    // Starts an animation on the action channel (looping for the control animation); a missing one
    // stops the channel so that the state it belongs to ends on its next step.
    void Start(KedoAnimation* animation, float throttle, bool loop = false);
    void StartAttack(int index);
    // Advances the action channel; whether it still plays.
    bool Advance(float dt);
    void FadeIn(KedoEffectorChannel* channel, float rate, float dt);
    // Steers the body toward a world position moving at a world velocity.
    void Face(const KedoObject* at, float gain);
    // The weapon ports of the unit's controller in key order, with their weapons.
    template <class Fn>
    int ForEachWeapon(int group, Fn fn);
    // Sends (channel, value) to every weapon port of the group (any group for -1); how many.
    int Send(int group, unsigned int channel, unsigned int value);
    void PlayOnce(Sound* sound);
    void StopThrowSound();
    // The deflection itself: hold time, frame flip, the unit's deflecting flag.
    void Deflect();
    void SetDeflecting(bool on);

    KedoAnimation* mWindup = nullptr;
    KedoAnimation* mAttacks[kMaxAttacks] = {};
    KedoAnimation* mRecovers[kMaxAttacks] = {};
    int mAttackCount = 0;
    int mAttackCycleCount = 0;
    KedoAnimation* mActions[kActions] = {};
    float mDeflectLead = 0.4f;
    float mDeflectHold = 2.0f;
    KedoEffectorChannel* mDeflectChannel = nullptr; // the skeleton's
    KedoEffectorChannel* mActionChannel = nullptr;  // the skeleton's
    float mWindupThrottle = 0.0f;
    float mAttackThrottles[kMaxAttacks] = {};
    float mRecoverThrottles[kMaxAttacks] = {};
    float mActionThrottles[kActions] = {};
    float mThrottleOverride = kNoOverride;
    State mState = kReady;
    int mAttackIndex = 0;
    int mDeflectRequest = 0;
    float mDeflectHoldLeft = 0.0f;
    float mDeflectFrame = 0.0f;
    Sound* mThrowSound = nullptr;                // one reference
    Sound* mCatchSound = nullptr;                // one reference
    Sound* mDeflectSound = nullptr;              // one reference
    SoundController* mThrowController = nullptr; // one reference
};
