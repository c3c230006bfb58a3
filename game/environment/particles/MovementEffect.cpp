/*
 * Ties an emitter's output to how fast it moves through the world. Create attaches the effect to
 * its parent and hands it to the particle manager; each Update then measures the speed, sets the
 * intensity through IntensityAt, pauses or resumes, and runs the base update.
 */
#include "game/environment/particles/MovementEffect.h"

#include "game/environment/particles/ParticleManager.h"

#include <cmath>

KEDO_TYPE_DEFINE(MovementEffect);

MovementEffect* MovementEffect::Create(const KedoQuaternion& q, const KedoVector3& p, KedoObject* parent,
                                       ParticleEmitterDesc* desc, float minSpeed, float maxSpeed) {
    if (!desc) return nullptr;
    auto* effect = new (false) MovementEffect(desc, q, p, minSpeed, maxSpeed);
    if (!effect) return nullptr;
    if (parent) effect->Attach(parent);
    effect->RegisterFirstMatrix();
    ParticleManager::AddToUpdateList(effect);
    ParticleManager::SceneAdd(effect);
    return effect;
}

float MovementEffect::IntensityAt(float speed) const {
    if (speed < mMinSpeed) return 0.0f;
    // Equal speeds leave no range to fade over: full at the minimum and above.
    if (speed > mMaxSpeed || mMaxSpeed <= mMinSpeed) return 1.0f;
    // With limits 10 and 30, a speed of 15 gives 0.25.
    return (speed - mMinSpeed) / (mMaxSpeed - mMinSpeed);
}

bool MovementEffect::Update(float dt) {
    const KedoVector3 v = GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f), nullptr);
    const float speed = std::sqrt(DotProduct(v, v));
    mIntensity = IntensityAt(speed);
    if (speed < mMinSpeed)
        Pause();
    else
        UnPause();
    // The base update runs while paused too, and its result is passed on to the caller.
    return ParticleEmitterObject::Update(dt);
}
