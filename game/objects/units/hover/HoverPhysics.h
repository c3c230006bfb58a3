// The physics of every hover craft: a body floating on a spring a set height above the ground,
// levelled to the ground under it, turned, banked and pitched by its controls and driven towards a
// commanded velocity in its own horizontal frame. Every tuning value has a ground and a flight
// value, blended by the craft's height above the ground (the fly ratio). The craft also poses its
// fins from a nine-pose grid, blends a move animation in with speed, plays scripted animations and
// runs its engine, move and boost sounds.
#pragma once

#include <cstdint>

#include "game/objects/units/CraftPhysics.h"
#include "game/objects/units/hover/HoverTuning.h"

class HoverCraftClass;
class KedoAnimation;
class KedoAnimationCache;
class KedoEffectorChannel;

class HoverPhysics : public CraftPhysics {
public:
    KEDO_TYPE(HoverPhysics, CraftPhysics)

    // The sound objects, in the order the class lists its entries.
    enum SoundSlot { kEngine, kMove, kStart, kBoost, kEnd, kSoundSlots };

    HoverPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const HoverCraftClass& cls);
    HoverPhysics(const HoverPhysics& other, KedoObject* owner);
    ~HoverPhysics() override;
    HoverPhysics& operator=(const HoverPhysics&) = delete;

    void Kill() override;
    using CraftPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // Reads the controls, boosts, animates, probes the ground and sets force and torque, then the
    // craft base step integrates them.
    void ApplyDynamics(float dt) override;
    void UpdateSounds() override;

    void CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& dest,
                      float& throttle, float& strafe, float& pitch, float& steer) override;
    void CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face, float& throttle,
                              float& strafe, float& pitch, float& steer) override;
    bool CanStrafe() const override { return mTuning.velocStrafe > 1.0f; }
    float GetCenterHeightAboveGround() const override { return mTuning.setAltitude; }
    float GetTopSpeed() const override { return GetVelocForwardHybrid(); }
    void SetTopSpeed(float v) override { mTuning.velocForward = v; }
    void SaveTopSpeed() override { mSavedTopSpeed = mTuning.velocForward; }
    void RestoreTopSpeed() override { mTuning.velocForward = mSavedTopSpeed; }
    bool CanMoveFollowingPop() const override { return true; }
    float GetBrakingDist(float speed) const override;
    float GetSetAltitude() const override { return mTuning.setAltitude; }
    float GetMaxAltitude() const override { return mTuning.maxAltitude; }
    float GetFlyRatio() const override { return mFlyRatio; }

    // The tuning setters scripts call.
    void SetVelocForward(float v) override;
    void SetAccelThrust(float v) override;
    void SetAccelThrustFly(float v) override;
    void SetPitchThrust(float v) override;
    void SetPitchThrustFly(float v) override;
    void SetRollStrafe(float v) override;
    void SetRollStrafeFly(float v) override;
#define KEDO_HOVER_SETTER(Name, field)                                                                       \
    void Set##Name(float v) override {                                                                       \
        mTuning.field = v;                                                                                   \
    }
    KEDO_HOVER_SETTER(VelocForwardFly, velocForwardFly)
    KEDO_HOVER_SETTER(VelocReverse, velocReverse)
    KEDO_HOVER_SETTER(VelocReverseFly, velocReverseFly)
    KEDO_HOVER_SETTER(VelocStrafe, velocStrafe)
    KEDO_HOVER_SETTER(VelocStrafeFly, velocStrafeFly)
    KEDO_HOVER_SETTER(OmegaSpin, omegaSpin)
    KEDO_HOVER_SETTER(OmegaSpinFly, omegaSpinFly)
    KEDO_HOVER_SETTER(OmegaTurn, omegaTurn)
    KEDO_HOVER_SETTER(OmegaTurnFly, omegaTurnFly)
    KEDO_HOVER_SETTER(AlphaSteer, alphaSteer)
    KEDO_HOVER_SETTER(AlphaSteerFly, alphaSteerFly)
    KEDO_HOVER_SETTER(GravityScale, gravityScale)
    KEDO_HOVER_SETTER(GravityScaleFly, gravityScaleFly)
    KEDO_HOVER_SETTER(Altitude, setAltitude)
    KEDO_HOVER_SETTER(MaxAltitude, maxAltitude)
    KEDO_HOVER_SETTER(VelocBoost, velocBoost)
    KEDO_HOVER_SETTER(VelocBoostFly, velocBoostFly)
    KEDO_HOVER_SETTER(AccelBoost, accelBoost)
    KEDO_HOVER_SETTER(AccelBoostFly, accelBoostFly)
    KEDO_HOVER_SETTER(AccelSpring, accelSpring)
    KEDO_HOVER_SETTER(AccelSpringFly, accelSpringFly)
    KEDO_HOVER_SETTER(AccelDamp, accelDamp)
    KEDO_HOVER_SETTER(AccelDampFly, accelDampFly)
    KEDO_HOVER_SETTER(FlattenTrack, flattenTrack)
    KEDO_HOVER_SETTER(AlphaTrack, alphaTrack)
    KEDO_HOVER_SETTER(AlphaTrackFly, alphaTrackFly)
    KEDO_HOVER_SETTER(AlphaDamp, alphaDamp)
    KEDO_HOVER_SETTER(AlphaDampFly, alphaDampFly)
    KEDO_HOVER_SETTER(AccelCurve, accelCurve)
    KEDO_HOVER_SETTER(AccelCurveFly, accelCurveFly)
    KEDO_HOVER_SETTER(AccelDrag, accelDrag)
    KEDO_HOVER_SETTER(AccelDragFly, accelDragFly)
    KEDO_HOVER_SETTER(AccelJump, accelJump)
    KEDO_HOVER_SETTER(AccelJumpFly, accelJumpFly)
    KEDO_HOVER_SETTER(PitchPitch, pitchPitch)
    KEDO_HOVER_SETTER(PitchPitchFly, pitchPitchFly)
    KEDO_HOVER_SETTER(RollSteer, rollSteer)
    KEDO_HOVER_SETTER(RollSteerFly, rollSteerFly)
#undef KEDO_HOVER_SETTER

    // The values of a step at the current fly ratio.
    virtual float GetVelocForwardHybrid() const {
        return Hybrid(mTuning.velocForward, mTuning.velocForwardFly);
    }
    virtual float GetAccelThrustHybrid() const {
        return Hybrid(mTuning.accelThrust, mTuning.accelThrustFly);
    }
    virtual float GetAccelDragHybrid() const {
        return Hybrid(mTuning.accelDrag, mTuning.accelDragFly);
    }
    virtual float GetVelocStrafeHybrid() const {
        return Hybrid(mTuning.velocStrafe, mTuning.velocStrafeFly);
    }
    virtual float GetVelocReverseHybrid() const {
        return Hybrid(mTuning.velocReverse, mTuning.velocReverseFly);
    }
    virtual float GetOmegaSpinHybrid() const {
        return Hybrid(mTuning.omegaSpin, mTuning.omegaSpinFly);
    }
    virtual float GetOmegaTurnHybrid() const {
        return Hybrid(mTuning.omegaTurn, mTuning.omegaTurnFly);
    }
    virtual float GetAlphaSteerHybrid() const {
        return Hybrid(mTuning.alphaSteer, mTuning.alphaSteerFly);
    }
    virtual float GetPitchPitchHybrid() const {
        return Hybrid(mTuning.pitchPitch, mTuning.pitchPitchFly);
    }

    // The tuning in use; the pitch-thrust and roll-strafe entries hold factors per m/s².
    const HoverTuning& GetTuning() const {
        return mTuning;
    }
    float GetSavedTopSpeed() const {
        return mSavedTopSpeed;
    }
    bool GetPreviousSpecial() const {
        return mPreviousSpecial;
    }
    SoundObject* GetHoverSound(int slot) const {
        return mSounds[slot];
    }
    KedoEffectorChannel* GetChannel(int i) const {
        return mChannels[i];
    }

    // The channels, in the order they are opened.
    enum AnimChannel { kAnimBase, kAnimMove, kAnimAim, kAnimWeapon, kAnimUser, kAnimChannels };

    // One pose step of the Base channel's effectors from the grid of fin at the smoothed controls:
    // the grid pose replaces the channel's (overLoop false) or is laid over the looping animation's.
    // Sets are matched to poses by effector name in order; a set without the whole grid is passed
    // over. An unread pose (KedoEffectorChannel::SetUnread) is passed over too where it is written
    // afresh before it is read again: replaced by the grid, or owed the loop's sample.
    static void PoseFromGrid(KedoEffectorChannel& base, const KedoAnimation& fin, float throttle, float steer,
                             float scale, bool overLoop);
    // A user animation request as it stands between steps: the name CRC (-1 none, 0 stop), rate and
    // play count.
    struct UserRequest {
        unsigned int name = 0xFFFFFFFFu;
        float rate = 0.0f;
        int count = 1;
        // Takes a message of the scripted-animation channels; false for any other channel.
        bool Read(unsigned int channel, MessagePort::Value value);
    };
    // One step of the User channel: a request starts once the current play has ended, the weight
    // fades in while plays remain and out after.
    static void StepUserChannel(KedoEffectorChannel& user, UserRequest& request,
                                KedoAnimationCache& animations, float scale, float dt);

protected:
    // The kinds built on the hover (the flier) share its sounds and tuning.
    HoverTuning mTuning;
    SoundObject* mSounds[kSoundSlots] = {}; // one reference each
    // The blend of ground and flight values; the flyer sets it from its own flight state.
    float mFlyRatio = 0.0f;

    GameObject* OwnerObject() const;
    void UpdateAnimations(float dt, bool full);

private:
    float Hybrid(float ground, float flight) const {
        return HoverTuning::Hybrid(ground, flight, mFlyRatio);
    }
    void ReadInputs();
    void Boost(float dt);
    // The ground under the craft: the unit normal and the height of the centre above it.
    void ProbeGround(const KedoMatrix& frame, float radius, KedoVector3& normal, float& height) const;
    void OpenChannels(const HoverCraftClass& cls, const KedoAnimation* animMove);
    void FindChannels();
    void UpdateBaseChannel(float dt);
    void UpdateBoostSounds();
    // Tells the skeleton which effectors' poses only the picture reads while nothing is drawn
    // (KedoMultiChannelSkeleton::SetUnread): free effectors on plain leaves that only draw, that
    // nothing watches and the class names for nothing.
    void MarkUnreadPoses();
    // Whether nothing the craft plays can change its channels' poses this step: the Base channel
    // holds a fixed pose (no loop, no grid), there is no Move or Aim channel, the class animates no
    // weapon, and the User channel is idle with no request waiting. The mix of such a step is the
    // last one's.
    bool ChannelsHoldStill() const;

    UserRequest mUser;
    float mSmoothThrottle = 0.0f;
    float mSmoothSteer = 0.0f;
    KedoAnimation* mAnimLoop = nullptr; // the class's; the class outlives its crafts
    KedoAnimation* mAnimFin = nullptr;
    KedoAnimation* mAnimMove = nullptr;
    float mSavedTopSpeed = 0.0f;
    KedoEffectorChannel* mChannels[kAnimChannels] = {};
    bool mPreviousSpecial = false;
    // The effectors (below 32) whose poses may go unread while their nodes are plain leaves that
    // only draw: what decides it depends on the effector and its name alone, so it is worked out
    // once.
    bool mLeafCandidatesKnown = false;
    uint32_t mLeafCandidates = 0;
    bool mAnimatesWeapons = false; // the class gives a weapon an animation on this skeleton
    // The primary poses hold the mix of channels that have held still since, for the unread poses
    // noted: mixing again would give the same bits.
    bool mMixSettled = false;
    uint32_t mSettledUnread = 0;
};
