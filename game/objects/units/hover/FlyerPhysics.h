// The physics of every flyer: a hover body flown by the flight model of FlyerDynamics instead of
// the hover spring. The fourth button flag (channel 8) lands it and keeps it landed; releasing it
// takes off. It plays the deploy animation while landing and the undeploy animation (or the
// deploy animation backwards) while taking off, sounds at both, and answers the AI's steering
// questions with a nose-first flight towards the goal. A flyer placed close above the ground
// starts landed.
#pragma once

#include "game/objects/units/hover/FlyerDynamics.h"
#include "game/objects/units/hover/FlyerTuning.h"
#include "game/objects/units/hover/HoverPhysics.h"

class FlyerClass;

class FlyerPhysics : public HoverPhysics {
public:
    KEDO_TYPE(FlyerPhysics, HoverPhysics)

    FlyerPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const FlyerClass& cls);
    FlyerPhysics(const FlyerPhysics& other, KedoObject* owner);
    ~FlyerPhysics() override;
    FlyerPhysics& operator=(const FlyerPhysics&) = delete;

    using HoverPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    void UpdateSounds() override;

    void CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& dest,
                      float& throttle, float& strafe, float& pitch, float& steer) override;
    void CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face, float& throttle,
                              float& strafe, float& pitch, float& steer) override;
    bool CanStrafe() const override { return false; }
    float GetTopSpeed() const override { return GetVelocMaximumHybrid(); }
    void SetTopSpeed(float v) override;
    void SaveTopSpeed() override { mSavedTopSpeed = mFlight.velocMaximumFly; }
    void RestoreTopSpeed() override { mFlight.velocMaximumFly = mSavedTopSpeed; }
    bool TurnsSlowly() const override { return true; }
    bool Follows3DPaths() const override { return true; }
    // The flight state: 0 flying, 1 landing, 2 landed, 3 taking off.
    int GetDeployState() const override { return mState; }

    // The hover's forward and reverse speeds are the flyer's bands: their setters change nothing.
    void SetVelocForward(float) override {}
    void SetVelocReverse(float) override {}
    void SetVelocForwardFly(float) override {}
    void SetVelocReverseFly(float) override {}
#define KEDO_FLYER_SETTER(Name, field)                                                                       \
    void Set##Name(float v) override {                                                                       \
        mFlight.field = v;                                                                                   \
    }
    KEDO_FLYER_SETTER(LandAltitude, landAltitude)
    KEDO_FLYER_SETTER(TakeoffAltitude, takeoffAltitude)
    KEDO_FLYER_SETTER(VelocVertical, velocVertical)
    KEDO_FLYER_SETTER(VelocVerticalFly, velocVerticalFly)
    KEDO_FLYER_SETTER(VelocMinimum, velocMinimum)
    KEDO_FLYER_SETTER(VelocMinimumFly, velocMinimumFly)
    KEDO_FLYER_SETTER(VelocNeutral, velocNeutral)
    KEDO_FLYER_SETTER(VelocNeutralFly, velocNeutralFly)
    KEDO_FLYER_SETTER(VelocMaximum, velocMaximum)
    KEDO_FLYER_SETTER(VelocMaximumFly, velocMaximumFly)
#undef KEDO_FLYER_SETTER

    float GetVelocStrafeHybrid() const override;
    float GetVelocMinimumHybrid() const {
        return Band(mFlight.velocMinimum, mFlight.velocMinimumFly);
    }
    float GetVelocNeutralHybrid() const {
        return Band(mFlight.velocNeutral, mFlight.velocNeutralFly);
    }
    float GetVelocMaximumHybrid() const {
        return Band(mFlight.velocMaximum, mFlight.velocMaximumFly);
    }
    float GetVelocVerticalHybrid() const {
        return FlyerDynamics::VerticalHybrid(mFlight, mFlyRatio);
    }

    bool GetFlightValues(FlightValues& out) const override;

    const FlyerTuning& GetFlight() const {
        return mFlight;
    }
    float GetSavedTopSpeed() const {
        return mSavedTopSpeed;
    }
    float GetVerticalSign() const {
        return mVerticalSign;
    }
    float GetTerrainRestHeight() const {
        return mTerrainRest;
    }
    float GetObjectRestHeight() const {
        return mObjectRest;
    }
    bool GetLandFlag() const {
        return buttons[3] != 0;
    }
    SoundObject* GetFlyerSound(int slot) const {
        return mFlyerSounds[slot];
    }

    // The flight state machine's animation choices on the base channel, for a change of state.
    static void PlayDeploy(KedoEffectorChannel& base, KedoAnimation* deploy, const KedoAnimation* undeploy,
                           float scale);
    static void PlayUndeploy(KedoEffectorChannel& base, const KedoAnimation* deploy, KedoAnimation* undeploy,
                             float scale);

protected:
    float mTerrainRest = 0.0f;
    float mObjectRest = 0.0f;
    int mState = FlyerDynamics::kFlying;
    SoundObject* mFlyerSounds[2] = {}; // take-off, landing; one reference each

private:
    float Band(float ground, float flight) const {
        return FlyerDynamics::Set(mState, ground, flight, mFlyRatio, true);
    }
    void ReadInputs();
    // The ground below: normal, height of the origin above it, whether anything was found and the
    // rest height for what was found.
    void ProbeGround(const KedoVector3& up, KedoVector3& normal, float& height, bool& found,
                     float& rest) const;
    void ChangeAnimation(int from, int to);
    void PlaceAtStart();
    void PoseGear();

    float mVerticalSign = 0.0f;
    KedoAnimation* mAnimDeploy = nullptr; // the class's; the class outlives its flyers
    KedoAnimation* mAnimUndeploy = nullptr;
    KedoAnimation* mAnimBase = nullptr;
    FlyerTuning mFlight;
    bool mLandAtStart = false;
    float mSavedTopSpeed = 0.0f;
};
