// The physics of every legged unit. It is not pushed by thrust: each step it turns its controls into
// a commanded velocity in the body's frame, probes the ground under the body, writes the body's
// velocity directly (held at its rest height and kept from sliding on walkable ground) and drives
// its rotation with a yaw-rate controller and an upright spring. Its look comes from animations
// mixed on named skeleton channels by what the body really does; its feet are then planted on the
// ground under them, and each touchdown sounds a footfall.
#pragma once

#include "game/objects/units/CraftPhysics.h"
#include "game/objects/units/hover/HoverPhysics.h"
#include "game/objects/units/walker/WalkerClass.h"
#include "game/objects/units/walker/WalkerDynamics.h"

class KedoAnimation;
class KedoEffectorChannel;
class KedoEffectorPose;
class KedoSkeletonEndEffectorNode;
class Sound;

class WalkerPhysics : public CraftPhysics {
public:
    KEDO_TYPE(WalkerPhysics, CraftPhysics)

    static constexpr int kMaxLegs = WalkerClass::kMaxLegs;
    // The named channels, in the order the walker keeps them.
    enum Channel { kBase, kIdle, kTurn, kSide, kWalk, kAim, kWeapon, kHit, kUser, kChannels };
    static const char* const kChannelNames[kChannels];
    // Gaits of the stride speeds.
    enum Gait { kGaitWalk, kGaitJog, kGaitRun, kGaitBack, kGaits };

    WalkerPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const WalkerClass& cls);
    WalkerPhysics(const WalkerPhysics& other, KedoObject* owner);
    ~WalkerPhysics() override;
    WalkerPhysics& operator=(const WalkerPhysics&) = delete;

    void Kill() override;
    using CraftPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // Controls, ground probe, velocity and torque, then (at full priority) the animation channels;
    // the craft base step integrates.
    void ApplyDynamics(float dt) override;
    // The body's kinematics, then (at full priority) each foot planted on the ground under it.
    void ApplyKinematics(float dt) override;
    void ApplyHit(const KedoVector3& point, const KedoVector3& dir, float damage) override;

    void CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& dest,
                      float& throttle, float& strafe, float& pitch, float& steer) override;
    void CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face, float& throttle,
                              float& strafe, float& pitch, float& steer) override;
    bool CanStrafe() const override;
    virtual bool CanReverse() const;
    float GetCenterHeightAboveGround() const override { return -mLegsRest.y; }
    float GetTopSpeed() const override { return mTuning.velocForward; }
    void SetTopSpeed(float v) override { mTuning.velocForward = v; }
    void SaveTopSpeed() override { mSavedTopSpeed = mTuning.velocForward; }
    void RestoreTopSpeed() override { mTuning.velocForward = mSavedTopSpeed; }
    float GetBrakingDist(float speed) const override;

    virtual float GetVelocForward() const { return mTuning.velocForward; }
    virtual float GetVelocReverse() const { return mTuning.velocReverse; }
    virtual float GetVelocStrafe() const { return mTuning.velocStrafe; }
    virtual float GetAccelThrust() const { return mTuning.accelThrust; }
    virtual float GetAccelDrag() const { return mTuning.accelDrag; }
    virtual float GetOmegaSpin() const { return mTuning.omegaSpin; }
    virtual float GetOmegaTurn() const { return mTuning.omegaTurn; }
    virtual float GetAlphaSteer() const { return mTuning.alphaSteer; }

#define KEDO_WALKER_SETTER(Name, field)                                                                      \
    void Set##Name(float v) override {                                                                       \
        field = v;                                                                                           \
    }
    KEDO_WALKER_SETTER(VelocForward, mTuning.velocForward)
    KEDO_WALKER_SETTER(VelocReverse, mTuning.velocReverse)
    KEDO_WALKER_SETTER(VelocStrafe, mTuning.velocStrafe)
    KEDO_WALKER_SETTER(AccelThrust, mTuning.accelThrust)
    KEDO_WALKER_SETTER(AccelDrag, mTuning.accelDrag)
    KEDO_WALKER_SETTER(OmegaSpin, mTuning.omegaSpin)
    KEDO_WALKER_SETTER(OmegaTurn, mTuning.omegaTurn)
    KEDO_WALKER_SETTER(AlphaSteer, mTuning.alphaSteer)
    KEDO_WALKER_SETTER(AccelSpring, mAccelSpring)
    KEDO_WALKER_SETTER(AccelDamp, mAccelDamp)
    KEDO_WALKER_SETTER(AlphaTrack, mTuning.alphaTrack)
    KEDO_WALKER_SETTER(AlphaDamp, mTuning.alphaDamp)
#undef KEDO_WALKER_SETTER

    // The per-step channel updates; walk is the walk channel, whose animation and frame give the
    // entry frame of a channel that starts from rest.
    void UpdateIdleChannel(float dt);
    void UpdateTurnChannel(float dt, KedoEffectorChannel* walk);
    void UpdateSideChannel(float dt, KedoEffectorChannel* walk);
    void UpdateWalkChannel(float dt, KedoEffectorChannel* walk);
    void UpdateUserChannel(float dt);

    const WalkerDynamics::Tuning& GetTuning() const {
        return mTuning;
    }
    KedoEffectorChannel* GetChannel(int i) const {
        return mChannels[i];
    }
    KedoAnimation* GetAnim(int i) const {
        return mAnims[i];
    }
    const KedoVector3& GetCommanded() const {
        return mCommanded;
    }
    float GetStrideSpeed(int gait) const {
        return mStride[gait];
    }
    float GetSideSpeed(int i) const {
        return mSide[i];
    }
    float GetTurnRate(int i) const {
        return mTurn[i];
    }
    const KedoEffectorPose* GetLegPose(int i) const {
        return mLegPoses[i];
    }
    const KedoEffectorPose* GetFootPose(int i) const {
        return mFootPoses[i];
    }
    float GetRestFootHeight(int i) const {
        return mRestFootHeights[i];
    }
    bool IsPlanted(int i) const {
        return mPlanted[i] != 0;
    }
    const KedoVector3& GetLegsRest() const {
        return mLegsRest;
    }
    const HoverPhysics::UserRequest& GetUserRequest() const {
        return mUser;
    }
    KedoUnknown* GetTarget() const {
        return attached;
    }
    // How many footfalls have sounded, and the sound of the last one.
    int GetFootfalls() const {
        return mFootfalls;
    }
    const Sound* GetLastFootfallSound() const {
        return mLastFootfall;
    }

    // Whether a foot whose tip is h above its rest height is on the ground: a planted foot stays
    // down until it lifts by a fiftieth of the body's half height, a lifted one comes down within
    // 0.02 of its rest.
    static bool FootPlanted(float h, bool wasPlanted, float halfHeight);
    // The sound of a footfall: the script's step sound on terrain when it differs from the
    // walker's own, else the walker's.
    static Sound* StepSoundFor(Sound* own, Sound* script, bool onTerrain);
    // Where the scripts keep the footstep sound that replaces the ground's (the slot, not the
    // sound, since a script sets it while walkers live); registered by the scripts above, none by
    // default.
    static inline Sound* const* sScriptStepSound = nullptr;

protected:
    // Takes every waiting message of the input port (the target that has died is let go); each
    // goes to TakeMessage first, which a kind answers true for the channels it reads its own way.
    void ReadInputs();
    virtual bool TakeMessage(unsigned int, MessagePort::Value) {
        return false;
    }

private:
    GameObject* OwnerObject() const;
    void OpenChannels(const WalkerClass& cls);
    void FindChannels();
    void MeasureRestHeights(const WalkerClass& cls);
    void UpdateAnimations(float dt);
    // One of the turn, side and walk updates once the animation and weight are chosen.
    void DriveChannel(KedoEffectorChannel& channel, KedoEffectorChannel* reference, KedoAnimation* anim,
                      float weight, float rate, float startWeight, float dt);
    void FadeChannel(KedoEffectorChannel& channel, float dt);
    void PlaceFoot(int slot, const KedoMatrix& body, const KedoVector3& dimensions);
    // Whether the node a foot's placement writes is read by nothing but the picture: a leaf that
    // only draws, of a solve that writes no other node, named by nothing the class looks up.
    bool FootOnlyDrawn(int slot, const KedoSkeletonEndEffectorNode& effector);
    void Footfall(const KedoVector3& at, bool onTerrain);
    // Tells the skeleton which effectors' poses only the picture reads while nothing is drawn
    // (KedoMultiChannelSkeleton::SetUnread): free effectors on plain leaves that only draw, that
    // no foot placement moves or reads and the class names for nothing.
    void MarkUnreadPoses();

    HoverPhysics::UserRequest mUser;
    KedoAnimation* mAnims[WalkerClass::kAnimCount] = {}; // the class's
    float mGravityScale = 1.0f;
    float mAccelSpring = 15.0f;
    float mAccelDamp = 5.0f;
    WalkerDynamics::Tuning mTuning;
    bool mFixedRate = false;
    Sound* mStepSound = nullptr; // one reference
    float mStepRangeOverride = -1.0f;
    float mStepVolumeOverride = -1.0f;
    float mInvStride[kGaits] = {};
    float mInvSide[2] = {};
    float mInvTurn[2] = {};
    float mStride[kGaits] = {};
    float mSide[2] = {};
    float mTurn[2] = {};
    KedoVector3 mLegsRest{0.0f, 0.0f, 0.0f};
    KedoEffectorPose* mLegPoses[kMaxLegs] = {};
    KedoEffectorPose* mFootPoses[kMaxLegs] = {};
    KedoEffectorChannel* mChannels[kChannels] = {};
    float mRestFootHeights[kMaxLegs] = {};
    unsigned char mPlanted[kMaxLegs] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Per foot, once its node has been looked at: kNamed or kUnnamed (NamedByClass).
    enum : unsigned char { kNotLooked, kNamed, kUnnamed };
    unsigned char mFootNamed[kMaxLegs] = {};
    // The effectors (below 32) whose poses may go unread while their nodes are plain leaves that
    // only draw: what decides it depends on the effector's name alone, so it is worked out once.
    uint32_t mLeafCandidates = 0;
    bool mLeafCandidatesKnown = false;
    KedoVector3 mCommanded{0.0f, 0.0f, 0.0f};
    float mSavedTopSpeed = 0.0f;
    int mFootfalls = 0;
    const Sound* mLastFootfall = nullptr;
};
