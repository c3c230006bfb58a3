/*
 * Reads the stages of a particle's life from a description and works out a particle's values at a
 * given time. The stage that follows is read from inside the body of the one before, which builds
 * the mNext chain that UpdateParticle and GetMaxLifeTime walk. A stage owns one reference on the
 * next stage and one on its emitter description, and the destructor gives both back.
 */
#include "game/environment/particles/ParticleState.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleKeys.h"

KEDO_TYPE_DEFINE(ParticleState);

ParticleState::~ParticleState() {
    if (mEmitter) mEmitter->Release();
    // Unhook each following stage before releasing it, so that its destructor has none to walk.
    ParticleState* next = mNext;
    mNext = nullptr;
    while (next) {
        // A count of 1 means the Release below destroys this stage, so its link, reference
        // included, moves to after. A stage held elsewhere too keeps its own followers, and the
        // walk ends there.
        ParticleState* after = next->GetRefCount() == 1 ? next->mNext : nullptr;
        if (after) next->mNext = nullptr;
        next->Release();
        next = after;
    }
}

void ParticleState::ScopeHandler(FScope* scope) {
    using namespace particlekeys;
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kLifeTime:
            ReadRange(key, mDuration, mDurationRange, mDurationRandom);
            // A stage of no length ends at once; its blend factor is never used, so keep it finite.
            mInvDuration = mDuration > 0.0f ? 1.0f / mDuration : 0.0f;
            break;
        case kColor:
            ReadColor(key, mTargetColor, mTargetColorRange, mTargetColorRandom);
            mHasTargetColor = true;
            break;
        case kSize:
            ReadRange(key, mTargetSize, mTargetSizeRange, mTargetSizeRandom);
            mHasTargetSize = true;
            break;
        case kAcceleration:
            // The three motion keys share mMotion, so the last one in the body decides and values
            // read for the others are ignored.
            mMotion = STATE_MOTION_ACCELERATION;
            ReadVector(key, mAcceleration, mAccelerationRange, mAccelerationRandom);
            break;
        case kVelocity:
            mMotion = STATE_MOTION_VELOCITY;
            ReadVector(key, mTargetVelocity, mTargetVelocityRange, mTargetVelocityRandom);
            break;
        case kVelocityScale:
            mMotion = STATE_MOTION_SCALE;
            ReadRange(key, mVelocityScale, mVelocityScaleRange, mVelocityScaleRandom);
            break;
        case kParticleState: {
            ParticleState* state = new ParticleState();
            state->ScopeHandler(key);
            // A second following stage in the same body replaces the first.
            if (mNext) mNext->Release();
            mNext = state;
            break;
        }
        case kParticleEmitterName: {
            ParticleEmitterDesc* desc = ParticleEmitterDesc::Get(key->NextArgString());
            if (mEmitter) mEmitter->Release();
            mEmitter = desc;
            break;
        }
        case kParticleEmitterInline: {
            ParticleEmitterDesc* desc = ParticleEmitterDesc::ReadInline(key);
            if (mEmitter) mEmitter->Release();
            mEmitter = desc;
            break;
        }
        default:
            break;
        }
    }
}

// Must start from the values on entry, not from an earlier result. From 100 towards 200 over 1 s,
// one call of 0.5 s gives 150, but two calls of 0.25 s give 125 and then 143.75.
void ParticleState::UpdateParticle(Particle& p, float t) const {
    // A loop over the chain rather than a call per stage: a file may chain very many stages.
    for (const ParticleState* s = this; s; s = s->mNext) {
        float dt = t;
        // Exactly at the end of a stage the blend covers the whole way by itself; only later times
        // assign the targets and go on.
        const bool finished = t > s->mDuration;
        if (finished) dt = s->mDuration;
        KedoVector3 a{0.0f, 0.0f, 0.0f};
        switch (s->mMotion) {
        case STATE_MOTION_ACCELERATION:
            a = s->mAcceleration;
            break;
        case STATE_MOTION_VELOCITY:
            a = (s->mTargetVelocity - p.velocity) * s->mInvDuration;
            break;
        case STATE_MOTION_SCALE:
            a = (p.velocity * s->mVelocityScale - p.velocity) * s->mInvDuration;
            break;
        default:
            break;
        }
        // Position comes before velocity because it needs the velocity held at the start of the
        // stage.
        p.position = p.position + p.velocity * dt + a * (0.5f * dt * dt);
        p.velocity = p.velocity + a * dt;
        if (s->mHasTargetColor) {
            for (int c = 0; c < 4; ++c) {
                if (finished)
                    p.color[c] = s->mTargetColor[c];
                else
                    p.color[c] += (s->mTargetColor[c] - p.color[c]) * s->mInvDuration * dt;
            }
        }
        if (s->mHasTargetSize) {
            if (finished)
                p.size = s->mTargetSize;
            else
                p.size += (s->mTargetSize - p.size) * s->mInvDuration * dt;
        }
        p.angle += p.spin * dt;
        if (!finished) return;
        // The rest goes to the next stage: 0.75 s into a 0.5 s stage leaves 0.25 s. After the last
        // stage the particle stays as it ended.
        t -= s->mDuration;
    }
}

float ParticleState::GetMaxLifeTime() const {
    float total = 0.0f;
    for (const ParticleState* s = this; s; s = s->mNext) total += s->mDuration;
    return total;
}
