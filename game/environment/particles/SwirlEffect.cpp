/*
 * Drives a particle emitter along a looping path by a clock that counts down. Both Create
 * overloads build the effect and finish in Start, which sets the first point before it joins the
 * update list and the scene. From then on Update moves it, fades it and kills it when the time is
 * used up.
 */
#include "game/environment/particles/SwirlEffect.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/environment/particles/ParticleManager.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(SwirlEffect);

namespace {

constexpr float kDefaultSize = 5.0f; // radius and height around an object without a shape
// Fraction of the larger horizontal box side: sides of 4 by 2 give a radius of 2.8.
constexpr float kRadiusOfBox = 0.7f;
constexpr float kHeightOfBox = 0.85f;

} // namespace

SwirlEffect::SwirlEffect(ParticleEmitterDesc* desc, const KedoVector3& centre, float radius, float height,
                         float a, float b, float duration)
    : ParticleEmitterObject(desc, KedoQuaternion(), centre), mHeight(height), mRadius(radius), mFrequencyB(b),
      mFrequencyA(a), mTimeLeft(duration), mCentre(centre) {}

void SwirlEffect::PlaceAt(float t) {
    SetPosition(KedoVector3(mCentre.x + mRadius * std::sin(mFrequencyA * t),
                            mCentre.y + mHeight * std::sin(mFrequencyB * t),
                            mCentre.z + mRadius * std::cos(mFrequencyB * t)));
}

// The first point must be set before RegisterFirstMatrix, or the starting matrix would be taken at
// the centre, where the constructor left the emitter.
SwirlEffect* SwirlEffect::Start() {
    PlaceAt(mTimeLeft);
    RegisterFirstMatrix();
    ParticleManager::AddToUpdateList(this);
    ParticleManager::SceneAdd(this);
    return this;
}

SwirlEffect* SwirlEffect::Create(ParticleEmitterDesc* desc, const KedoVector3& centre, float radius,
                                 float height, float a, float b, float duration) {
    if (!desc) return nullptr;
    auto* effect = new (false) SwirlEffect(desc, centre, radius, height, a, b, duration);
    return effect ? effect->Start() : nullptr;
}

SwirlEffect* SwirlEffect::Create(KedoObject* target, ParticleEmitterDesc* desc, float a, float b,
                                 float duration) {
    if (!desc) return nullptr;
    float radius = kDefaultSize, height = kDefaultSize;
    KedoVector3 centre(0.0f, 0.0f, 0.0f);
    if (const KedoCollision* shape = target ? target->GetCollision() : nullptr) {
        const KedoSphere& box = shape->GetSphere();
        radius = kRadiusOfBox * std::max(box.size.x, box.size.z);
        height = kHeightOfBox * box.size.y;
        centre = KedoVector3(box.position.x, box.position.y, box.position.z);
    }
    auto* effect = new (false) SwirlEffect(desc, centre, radius, height, a, b, duration);
    if (!effect) return nullptr;
    // Attached before Start, so the first matrix is registered with the effect already under its
    // target.
    if (target) effect->Attach(target);
    return effect->Start();
}

// With 2.0 left and a step of 0.1, the path is sampled at 1.95 and then at 1.9. The base update
// runs last and so finds the emitter at the end of the step.
bool SwirlEffect::Update(float dt) {
    mCommitCountdown = 0.0f;
    // The path between frames is sampled twice: at the middle of the step, then at its end.
    PlaceAt(mTimeLeft - 0.5f * dt);
    RegisterStep(mAge + 0.5f * dt);
    // Over the last second the intensity equals the time left: 0.25 remaining gives 0.25.
    if (mTimeLeft < 1.0f) mIntensity = mTimeLeft;
    mCommitCountdown = 0.0f;
    mTimeLeft -= dt;
    if (mTimeLeft <= 0.0f) Kill();
    PlaceAt(mTimeLeft);
    return ParticleEmitterObject::Update(dt);
}
