// The behaviour of the warp power, the one thing that sets the global time scale: while a warp
// runs it lowers the scale by which every frame's step is multiplied, in a ramp-down, a hold and a
// ramp back, and sets it to exactly 1 on the step the warp ends or when the power is removed
// mid-warp.
#pragma once

#include "game/weapons/force/ForcePhysics.h"

class WarpClass;

class WarpPhysics : public ForcePhysics {
public:
    KEDO_TYPE(WarpPhysics, ForcePhysics)

    // The frame loop's global time scale, which the main loop lets the warp set; unset, the warp
    // changes nothing outside itself.
    using SetTimeScaleFunction = void (*)(float scale);
    static SetTimeScaleFunction sSetTimeScale;

    WarpPhysics(KedoObject* weaponObject, const WarpClass& c);
    WarpPhysics(const WarpPhysics& other, KedoObject* newObject);

    using ForcePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;

    bool IsWarping() const { return mWarping; }
    float GetElapsed() const { return mElapsed; }
    // The scale this warp last set (1 when it set none).
    float GetScale() const { return mScale; }

private:
    enum Phase { kIdle, kRamp, kHold, kRampBack };
    void OwnStart() override;
    void SetScale(float scale);

    float mFireDelay = 0.0f;
    float mTimeScale = 1.0f;
    float mStart = 0.0f;
    float mLoop = 0.0f;
    float mFinish = 0.0f;
    bool mWarping = false;
    float mElapsed = 0.0f;
    Phase mPhase = kIdle;
    float mScale = 1.0f;
};
