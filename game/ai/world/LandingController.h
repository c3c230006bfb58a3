// The controller that flies one flying unit down onto a landing matrix and lifts it off again. It
// is handed to the unit's controller, which keeps the only reference and steps it once per update:
// approach at a set height, descend when close and low enough for the unit's forward speed range,
// wait landed (for a while or until told), then take off; each step it writes the unit's four
// controls and landing flag into the unit controller's vehicle controls or its output ports.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoUnknown.h"

class GameObject;

class LandingController : public KedoSimUnknown {
public:
    enum State { kApproach = 0, kDescent = 1, kLanded = 2, kTakeOff = 3 };

    static constexpr float kDescentReach = 30.0f;   // the descent starts closer than this
    static constexpr float kTurnBackRange = 300.0f; // an overshot point is turned back to beyond this
    static constexpr float kProbeDepth = 1024.0f;
    static constexpr float kAwayTime = 1.0e30f; // the arrival time of a unit moving away: never

    // A controller for the unit: state landed when the unit is landed already, else approach.
    explicit LandingController(GameObject* unit = nullptr);

    // One step; false once a take-off has finished (the caller then drops the controller). Virtual
    // so that a controller's tests can stand in a manoeuvre of their own.
    virtual bool Update();
    // Starts the take-off unless one is running; its clock is not restarted.
    virtual void TakeOff();

    // Makes a controller landing the unit at the matrix and hands it to the unit's controller. A
    // negative stay time stays landed until TakeOff.
    static void LandObject(GameObject* unit, const KedoMatrix& matrix, float approachHeight, float stayTime);
    // Where and how this controller lands its unit.
    void SetLanding(const KedoMatrix& matrix, float approachHeight, float stayTime);
    static void TakeOffObject(GameObject* unit);
    // The unit's own placement with its height on the ground below it (within 1024 units; the
    // unit's own height over anything deeper).
    static KedoMatrix GetSuitableLandMatrix(GameObject* unit);

    int GetState() const { return mState; }
    float GetStateStart() const { return mStateStart; }
    const KedoMatrix& GetLandingMatrix() const { return mMatrix; }
    float GetApproachHeight() const { return mApproachHeight; }
    float GetStayTime() const { return mStayTime; }
    // This step's output.
    float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
    bool land = false;

private:
    void Approach();
    void Descend();
    void Send() const;
    static void Hand(GameObject* unit, LandingController* controller);

    GameObject* mUnit; // not referenced: the unit's controller holds this controller
    KedoMatrix mMatrix = identityMatrix;
    float mStateStart = 0.0f;
    int mState = kApproach;
    float mThrottleMemory = 0.0f;
    float mApproachHeight = 80.0f;
    float mStayTime = -1.0f;
    // The descent's last side and forward commands, held while the unit is level with the point.
    float mLastStrafe = 0.0f, mLastThrottle = 0.0f;
};
