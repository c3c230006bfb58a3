#include "game/environment/particles/ParticleEmitter.h"

#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleGeometryDesc.h"
#include "game/multiplayer/MultiplayerManager.h"

KEDO_TYPE_DEFINE(ParticleEmitter);

ParticleEmitter::ParticleEmitter(ParticleEmitterDesc* desc, float stopTime)
    : mDesc(desc), mStopTime(stopTime) {
    if (mDesc) mDesc->AddRef();
}

ParticleEmitter::~ParticleEmitter() {
    // Every point from the current one that has a successor is held (the newest is not).
    for (EmitterPoint* p = mCurrentPoint; p && p->next >= 0;) {
        EmitterPoint* next = p->GetNext();
        p->Release();
        p = next;
    }
    if (mDesc) mDesc->Release();
}

void ParticleEmitter::HoldPoint(EmitterPoint* point) {
    point->AddRef();
    if (!mCurrentPoint) {
        mCurrentPoint = point;
        mSeed = point->seed;
    }
}

void ParticleEmitter::DropDeadParticles(float now, const EmitterPoint* newest) {
    const float interval = mDesc->mEmitInterval;
    while (HasDeadParticle(now)) {
        if (mCursor >= mCurrentPoint->duration) {
            EmitterPoint* next = mCurrentPoint->GetNext();
            if (!next || next == newest) break;
            mCursor -= mCurrentPoint->duration;
            mCurrentPoint->Release();
            mCurrentPoint = next;
            mSeed = next->seed;
            if (next->burst) mCursor = 0.0f;
        } else {
            // An interval too small to move the cursor would never get past the dead particles.
            if (mCursor + interval == mCursor) break;
            ++mSeed;
            mCursor += interval;
            ++mIndex;
        }
    }
}

void ParticleEmitter::UpdateAndRender(KedoCamera* camera, float now, const EmitterPoint* newest) const {
    ParticleEmitterDesc* d = mDesc;
    // Distortion needs the screen copy, which a versus match does not make.
    if (d->mBlendMode == PARTICLE_BLEND_DISTORTION && MultiplayerManager::IsEnabled() &&
        MultiplayerManager::GetGameMode() != MultiplayerManager::kModeAcademy)
        return;
    ParticleGeometryDesc* geometry = d->mGeometry;
    if (!mCurrentPoint || !geometry) return;
    float cursor = mCursor;
    int seed = mSeed;
    std::uint8_t index = mIndex;
    const float interval = d->mEmitInterval;
    const float life = d->mMaxParticleLife;
    geometry->Begin(camera);
    for (const EmitterPoint* point = mCurrentPoint; point;) {
        float span = point->duration;
        if (mStopTime - point->time < span) span = mStopTime - point->time;
        if (span < 0.0f) break;
        if (cursor > span) {
            cursor -= span;
        } else {
            const EmitterPoint* place = d->mMaintainMatrix && newest ? newest : point;
            // Offsets are whole multiples of the interval past the cursor, so a burst's last
            // offset meets its run time exactly.
            int s = seed;
            float o = cursor;
            for (int k = 1;; ++k) {
                const float age = now - point->time - o;
                if (age <= life) {
                    Particle::sRandSeed = s;
                    const KedoVector3 position =
                        d->mMaintainMatrix ? place->position : point->position + point->velocity * o;
                    geometry->CreateParticle(camera, place->rotation, position, age, d, index);
                }
                ++s;
                ++index;
                if (!(interval > 0.0f)) {
                    // No interval to step by: the rest of the segment is one particle.
                    o = span + 1.0f;
                    break;
                }
                o = cursor + float(k) * interval;
                if (o > span) break;
            }
            cursor = o - span;
        }
        point = point->GetNext();
        if (!point) break;
        if (point->burst || (d->mHeadParticle && point == newest)) cursor = 0.0f;
        seed = point->seed;
    }
    geometry->End(camera);
}
