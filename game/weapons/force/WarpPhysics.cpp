/*
 * Runs the slow-motion power as a timeline measured by mElapsed. OwnStart arms it; ApplyDynamics
 * then advances the time step by step, works out a slow-down factor for the ramp, the hold or the
 * ramp back, and hands its reciprocal to SetScale, which passes it to the callback in
 * sSetTimeScale if one is set. The end of the timeline and Kill during a warp both put the scale
 * back to 1.
 */
#include "game/weapons/force/WarpPhysics.h"

#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/weapons/force/WarpClass.h"
#include "platform/sound/SoundController.h"

#include <cmath>

KEDO_TYPE_DEFINE(WarpPhysics);

WarpPhysics::SetTimeScaleFunction WarpPhysics::sSetTimeScale = nullptr;

WarpPhysics::WarpPhysics(KedoObject* weaponObject, const WarpClass& c)
    : ForcePhysics(weaponObject, c), mFireDelay(c.fireDelay), mTimeScale(c.timeScale), mStart(c.startTime),
      mLoop(c.loopTime), mFinish(c.finishTime) {}

WarpPhysics::WarpPhysics(const WarpPhysics& o, KedoObject* newObject)
    : ForcePhysics(o, newObject), mFireDelay(o.mFireDelay), mTimeScale(o.mTimeScale), mStart(o.mStart),
      mLoop(o.mLoop), mFinish(o.mFinish) {}

KedoTransform* WarpPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) WarpPhysics(*this, owner);
}

void WarpPhysics::Kill() {
    // A warp removed mid-way gives the world its normal speed back.
    if (mWarping) {
        mWarping = false;
        mPhase = kIdle;
        SetScale(1.0f);
    }
    ForcePhysics::Kill();
}

void WarpPhysics::SetScale(float scale) {
    // A slow-down factor of 0 or below has no speed to give the world: it runs at its own.
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
    mScale = scale;
    if (sSetTimeScale) sSetTimeScale(scale);
}

void WarpPhysics::OwnStart() {
    mWarping = true;
    mElapsed = 0.0f;
    mPhase = kRamp;
}

void WarpPhysics::ApplyDynamics(float dt) {
    Cycle(dt, !mWarping, mFireDelay);
    if (mWarping) {
        mElapsed += dt;
        const float e = mElapsed, s = mStart, l = mLoop, f = mFinish, T = mTimeScale;
        float k;
        // With T = 4 and s = 2, e = 1 gives k = 1 + 3 * 0.5 = 2.5, a scale of 0.4. A start time of
        // 0 skips this branch, so there is no division by zero.
        if (e < s) {
            k = 1.0f + (T - 1.0f) * e / s;
        } else if (e < s + l) {
            mPhase = kHold;
            if (!mPlaying[PLAY_LOOP]) PlaySound(WeaponClass::SOUND_LOOP, PLAY_LOOP, true, false);
            k = T;
        } else if (e < s + l + f) {
            // The phase check swaps the sounds once, on the first step of the ramp back.
            if (mPhase != kRampBack) {
                mPhase = kRampBack;
                StopSound(PLAY_LOOP);
                PlaySound(WeaponClass::SOUND_FINISH, PLAY_FINISH, false, false);
            }
            k = 1.0f + (T - 1.0f) * ((s + l + f) - e) / f;
        } else {
            // Without a ramp-down the loop would outlive the warp.
            StopSound(PLAY_LOOP);
            EndRunningEffect(false);
            k = 1.0f;
            mWarping = false;
            mPhase = kIdle;
        }
        SetScale(1.0f / k);
    }
    WeaponPhysics::ApplyDynamics(dt);
}
