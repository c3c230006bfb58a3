// One description run by an emitter object: where along the object's recorded path its oldest
// living particle was born. Nothing else is stored; every particle is rebuilt from this cursor when
// the object draws.
//
// A particle is named by a point, an offset from the point's time (a whole number of emit
// intervals past the cursor), a random-table index (the point's seed byte plus its position in the
// segment) and a running count. The emitter holds a reference on every point from its current one
// up to the one before the object's newest.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/ParticleEmitterDesc.h"

#include <cstdint>

class KedoCamera;

class ParticleEmitter : public KedoVisUnknown {
public:
    KEDO_TYPE(ParticleEmitter, KedoVisUnknown)

    // Takes a reference on the description; no particle is born after stopTime (object age).
    ParticleEmitter(ParticleEmitterDesc* desc, float stopTime);
    // Releases the points still held and the description.
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Called when a point stops being the object's newest: the emitter holds it from now on and,
    // without a current point yet, starts emitting on it.
    void HoldPoint(EmitterPoint* point);
    // Whether the particle at the cursor has died by the object's age `now`: most steps none has
    // since the last, and the caller asks this before dropping.
    bool HasDeadParticle(float now) const {
        return mCurrentPoint && mCurrentPoint->time + mCursor + mDesc->mMaxParticleLife < now;
    }
    // Moves the cursor past the particles that have died by the object's age `now`.
    void DropDeadParticles(float now, const EmitterPoint* newest);
    // Rebuilds this emitter's living particles at the object's age `now` and hands them to the
    // description's geometry. `newest` is the head of the object's path.
    void UpdateAndRender(KedoCamera* camera, float now, const EmitterPoint* newest) const;

    ParticleEmitterDesc* mDesc;
    EmitterPoint* mCurrentPoint = nullptr;
    float mCursor = 0.0f;
    float mStopTime;
    int mSeed = 0;
    std::uint8_t mIndex = 0;
};
