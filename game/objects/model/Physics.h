// The behaviour half of every object kind that moves or reacts: the object's rigid body plus its
// class, owner, an input port through which controllers steer it, its base sound, the control
// queries the AI and cameras ask of any unit, and the tuning setters scripts call. The base answers
// neutrally; each unit kind's physics overrides what it has.
#pragma once

#include "engine/scene/collision/KedoRigidBody.h"
#include "game/app/MessagePort.h"

class GameObject;
class GameObjectClass;
class SoundObject;

// The one gravity vector every kind's dynamics reads, in metres per second squared.
extern const KedoVector3 GravityVector;

// The tuning values a script may set, each named after its "[Physics]" class key; a kind that has
// the value stores it, the base ignores it.
// clang-format off
#define KEDO_PHYSICS_TUNING(X) \
    X(VelocForward) X(VelocReverse) X(VelocStrafe) X(OmegaSpin) X(OmegaTurn) \
    X(AlphaSteer) X(AccelThrust) X(GravityScale) X(Altitude) X(MaxAltitude) \
    X(GravityScaleFly) X(VelocForwardFly) X(AccelThrustFly) X(VelocBoost) X(AccelBoost) \
    X(VelocBoostFly) X(AccelBoostFly) X(AccelSpring) X(AccelSpringFly) X(AccelDamp) \
    X(AccelDampFly) X(FlattenTrack) X(AlphaTrack) X(AlphaTrackFly) X(AlphaDamp) \
    X(AlphaDampFly) X(AccelCurve) X(AccelCurveFly) X(VelocReverseFly) X(VelocStrafeFly) \
    X(AccelDrag) X(AccelDragFly) X(AccelJump) X(AccelJumpFly) X(OmegaSpinFly) \
    X(OmegaTurnFly) X(AlphaSteerFly) X(PitchPitch) X(PitchPitchFly) X(PitchThrust) \
    X(PitchThrustFly) X(RollSteer) X(RollSteerFly) X(RollStrafe) X(RollStrafeFly) \
    X(LandAltitude) X(TakeoffAltitude) X(VelocVertical) X(VelocVerticalFly) X(VelocMinimum) \
    X(VelocMinimumFly) X(VelocNeutral) X(VelocNeutralFly) X(VelocMaximum) X(VelocMaximumFly)
// clang-format on

class Physics : public KedoRigidBody {
public:
    KEDO_TYPE(Physics, KedoRigidBody)

    static constexpr int kPortCapacity = 28;

    // The physics of a class's template object. Parts of a unit (turrets, recoil parts, weapons)
    // give their port its own type, by which controllers tell their messages apart.
    Physics(KedoObject* owner, const KedoRigidBodyDesc& desc, const GameObjectClass& cls,
            PORT_TYPE portType = PORT_PHYSICS);
    // The copy for a new owner: same class, a fresh port of the same type, the sound cloned for the owner;
    // owner object and owner sequence stay 0 until Build sets them.
    Physics(const Physics& other, KedoObject* owner);
    ~Physics() override;
    Physics& operator=(const Physics&) = delete;

    void Kill() override;
    using KedoRigidBody::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // Drops the messages the kind did not take this step, updates the sounds, then the body.
    void ApplyDynamics(float dt) override;

    virtual void UpdateSounds();
    virtual void ApplyHit(const KedoVector3&, const KedoVector3&, float) {}
    virtual void CalcControls(const KedoVector3&, const KedoVector3&, const KedoVector3&, float& a, float& b,
                              float& c, float& d) {
        a = b = c = d = 0.0f;
    }
    virtual void CalcControlsFromDest(const KedoVector3&, float, const KedoVector3&, float& a, float& b,
                                      float& c, float& d) {
        a = b = c = d = 0.0f;
    }
    virtual bool CanStrafe() const { return false; }
    virtual float GetCenterHeightAboveGround() const { return 0.0f; }
    virtual float GetTopSpeed() const { return 0.0f; }
    virtual void SetTopSpeed(float) {}
    virtual void SaveTopSpeed() {}
    virtual void RestoreTopSpeed() {}
    virtual bool CanMoveFollowingPop() const { return false; }
    virtual float GetBrakingDist(float) const { return 0.0f; }
    virtual bool TurnsSlowly() const { return false; }
    virtual bool Follows3DPaths() const { return false; }
    virtual int GetDeployState() const { return 0; }
    virtual bool IsReady() const { return true; }
    virtual float GetThrot() const { return 0.0f; }
    virtual float GetStrafe() const { return 0.0f; }
    virtual float GetPitch() const { return 0.0f; }
    virtual float GetSteer() const { return 0.0f; }
    // The four driving controls at once, as a controller copies them every turn.
    struct DriveControls {
        float throttle, strafe, pitch, steer;
    };
    virtual DriveControls GetDriveControls() const {
        return {GetThrot(), GetStrafe(), GetPitch(), GetSteer()};
    }
    virtual bool GetJump() const { return false; }
    virtual bool GetCrouch() const { return false; }
    // The special control (boost, force) of a driven unit.
    virtual bool GetSpecial() const { return false; }
    // What landing and hovering orders need of a flying unit's flight model: its class values and
    // the values of this step at its fly ratio. False for a unit that cannot land.
    struct FlightValues {
        float landAltitude = 0.0f;
        float velocVerticalFly = 0.0f, velocMinimum = 0.0f, velocMaximum = 0.0f, velocMinimumFly = 0.0f;
        float verticalHybrid = 0.0f, strafeHybrid = 0.0f;
        float minimumHybrid = 0.0f, neutralHybrid = 0.0f, maximumHybrid = 0.0f;
        float omegaSpinHybrid = 0.0f, alphaSteerHybrid = 0.0f;
    };
    virtual bool GetFlightValues(FlightValues&) const { return false; }
    virtual float GetSetAltitude() const { return 0.0f; }
    virtual float GetMaxAltitude() const { return 0.0f; }
    virtual float GetFlyRatio() const { return 0.0f; }
#define KEDO_PHYSICS_SETTER(Name)                                                                            \
    virtual void Set##Name(float) {}
    KEDO_PHYSICS_TUNING(KEDO_PHYSICS_SETTER)
#undef KEDO_PHYSICS_SETTER

    // The four collision switches of the class ("collisionGenerator", "collisionRecipient",
    // "applyDynamics", "movablePhysics") in the body's flag word.
    void SetCollisionSwitches(bool generator, bool recipient, bool applyDynamics, bool movable);

    const GameObjectClass* GetClass() const {
        return mClass;
    }
    GameObject* GetOwnerObject() const {
        return mOwnerObject;
    }
    void SetOwnerObject(GameObject* object) {
        mOwnerObject = object;
    }
    unsigned int GetOwnerSeq() const {
        return mOwnerSeq;
    }
    void SetOwnerSeq(unsigned int seq) {
        mOwnerSeq = seq;
    }
    MessagePort& GetInputPort() {
        return mPort;
    }
    SoundObject* GetSoundObject() const {
        return mSound;
    }

private:
    const GameObjectClass* mClass;
    GameObject* mOwnerObject = nullptr; // the object that carries this physics
    unsigned int mOwnerSeq = 0;
    // The sound is set while the physics is made and whether it never plays is fixed with it, so a
    // step learns here, without reading the sound object, that there is nothing to update.
    bool mSoundSteps = false;
    MessagePort mPort;
    SoundObject* mSound = nullptr; // one reference
};
