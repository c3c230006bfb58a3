// An emitter that hangs under a moving unit and emits only while the unit moves fast enough, its
// particles fading in with speed (engine wash, dust behind craft).
#pragma once

#include "game/environment/particles/ParticleEmitterObject.h"

class MovementEffect : public ParticleEmitterObject {
public:
    KEDO_TYPE(MovementEffect, ParticleEmitterObject)

    MovementEffect(ParticleEmitterDesc* desc, const KedoQuaternion& q, const KedoVector3& p, float minSpeed,
                   float maxSpeed)
        : ParticleEmitterObject(desc, q, p), mMinSpeed(minSpeed), mMaxSpeed(maxSpeed) {}

    // Attached under the parent (when given), on the particle manager's list and in the scene; the
    // caller holds the construction reference. Null for a null description.
    static MovementEffect* Create(const KedoQuaternion& q, const KedoVector3& p, KedoObject* parent,
                                  ParticleEmitterDesc* desc, float minSpeed, float maxSpeed);
    // Intensity from the speed of the effect's origin, then the emitter's own update.
    bool Update(float dt) override;

    // The intensity at a speed: none below the minimum, rising to full at the maximum.
    float IntensityAt(float speed) const;

private:
    float mMinSpeed;
    float mMaxSpeed;
};
