// A live particle emitter in the scene. (Stand-in: what the units drive - placement, intensity,
// pausing and stopping; emission and drawing come with the particle system.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class ParticleEmitterDesc;

class ParticleEmitterObject : public KedoObject {
public:
    KEDO_TYPE(ParticleEmitterObject, KedoObject)

    // Placed at the orientation and position (local to a parent once attached); holds a reference
    // on the description.
    ParticleEmitterObject(ParticleEmitterDesc* desc, const KedoQuaternion& q, const KedoVector3& p);
    ~ParticleEmitterObject() override;
    ParticleEmitterObject(const ParticleEmitterObject&) = delete;
    ParticleEmitterObject& operator=(const ParticleEmitterObject&) = delete;

    void Pause() { mPaused = true; }
    void UnPause() { mPaused = false; }
    // No particle is born from now on; the living ones run out.
    void Stop() { mStopped = true; }

    ParticleEmitterDesc* GetDesc() const { return mDesc; }
    bool IsPaused() const { return mPaused; }
    bool IsStopped() const { return mStopped; }

    float mIntensity = 1.0f; // <= 0 stops emission and drawing
    bool mHidden = false;

protected:
    ParticleEmitterDesc* mDesc;
    bool mPaused = false;
    bool mStopped = false;
};
