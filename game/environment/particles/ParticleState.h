// One stage of a particle's life: how long it lasts, the colour and size reached at its end and
// how the particle moves meanwhile. Stages form a chain that each particle runs through.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class FScope;
class ParticleEmitterDesc;
struct Particle;

class ParticleState : public KedoVisUnknown {
public:
    KEDO_TYPE(ParticleState, KedoVisUnknown)

    enum Motion { STATE_MOTION_NONE, STATE_MOTION_ACCELERATION, STATE_MOTION_VELOCITY, STATE_MOTION_SCALE };

    ParticleState() = default;
    // Releases the stages that follow (without recursion, so a long chain cannot exhaust the stack).
    ~ParticleState() override;
    ParticleState(const ParticleState&) = delete;
    ParticleState& operator=(const ParticleState&) = delete;
    const char* GetTypeName() const override { return "ParticleState"; }

    // Reads the keys of one stage body.
    void ScopeHandler(FScope* scope);
    // Carries `p`, holding its values on entering this stage, `t` seconds into it and on through
    // the stages that follow.
    void UpdateParticle(Particle& p, float t) const;
    // The duration of this stage and of all that follow.
    float GetMaxLifeTime() const;

    ParticleState* mNext = nullptr;
    float mDuration = 1.0f, mDurationRange = 0.0f;
    bool mDurationRandom = false;
    float mTargetColor[4] = {}, mTargetColorRange[4] = {};
    bool mTargetColorRandom = false;
    float mTargetSize = 0.0f, mTargetSizeRange = 0.0f;
    bool mTargetSizeRandom = false;
    int mMotion = STATE_MOTION_NONE;
    KedoVector3 mAcceleration{0, 0, 0}, mAccelerationRange{0, 0, 0};
    bool mAccelerationRandom = false;
    KedoVector3 mTargetVelocity{0, 0, 0}, mTargetVelocityRange{0, 0, 0};
    bool mTargetVelocityRandom = false;
    float mVelocityScale = 1.0f, mVelocityScaleRange = 0.0f;
    bool mVelocityScaleRandom = false;
    ParticleEmitterDesc* mEmitter = nullptr; // read, not used in drawing; one reference
    float mInvDuration = 1.0f;
    // A stage without a "Color" or "Size" key keeps the colour or size the particle enters it with,
    // rather than blending towards a value the file never gave.
    bool mHasTargetColor = false;
    bool mHasTargetSize = false;
};
