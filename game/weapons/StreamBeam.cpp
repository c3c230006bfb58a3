/*
 * Casts a weapon's beam from each fire point and keeps the particle effects that draw it in step
 * with the ray. Show comes first and makes or unhides the stream emitters; Step then runs once per
 * fire point and simulation step, casting the ray, moving the emitters to its two ends and
 * returning what was met. Stop ends one beam but keeps the stream emitters for the next, while
 * Kill gives everything back. Emitters, effects and recoil ports are all held by reference, so
 * every path that replaces or forgets one has to release it.
 */
#include "game/weapons/StreamBeam.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "game/app/ControlChannels.h"
#include "game/app/MessagePort.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"

namespace {

const KedoVector3 kOrigin(0.0f, 0.0f, 0.0f);
// The ground's type, told by name: the terrain lives above the weapons.
constexpr unsigned int kTerrainId = CalcLowerCRC("Terrain", 0);

} // namespace

StreamBeam::StreamBeam(ParticleEmitterDesc* start, ParticleEmitterDesc* stream, ParticleEmitterDesc* end)
    : mStartEffect(Hold(start)), mStreamEffect(Hold(stream)), mEndEffect(Hold(end)) {}

StreamBeam::StreamBeam(const StreamBeam& other)
    : mStartEffect(Hold(other.mStartEffect)), mStreamEffect(Hold(other.mStreamEffect)),
      mEndEffect(Hold(other.mEndEffect)) {}

StreamBeam::~StreamBeam() {
    // Uses the full array size because the number of fire points in use is not stored here; empty
    // slots are skipped.
    Kill(kMaxFirePoints);
}

void StreamBeam::SetRecoilPort(int firePoint, MessagePort* port) {
    if (firePoint < 0 || firePoint >= kMaxFirePoints) return;
    if (mRecoilPorts[firePoint] && mRecoilPorts[firePoint]->GetOwner())
        mRecoilPorts[firePoint]->GetOwner()->Release();
    // The raw port pointer stays valid only through the reference on its owner, which is why the
    // two change together.
    mRecoilPorts[firePoint] = port;
    if (port && port->GetOwner()) port->GetOwner()->AddRef();
}

void StreamBeam::Remove(ParticleEmitterObject*& emitter) {
    if (!emitter) return;
    emitter->Stop();
    ParticleManager::RemoveObject(emitter);
    emitter->Detach();
    Drop(emitter);
}

void StreamBeam::LetGo(ParticleEmitterObject*& emitter) {
    if (!emitter) return;
    emitter->Stop();
    Drop(emitter);
}

void StreamBeam::Show(KedoObject* const* firePoints, int count) {
    for (int i = 0; i < count && i < kMaxFirePoints; ++i) {
        if (mStreamEffect && !mStream[i]) {
            // The emitter is paused with a single particle in it; its two points are then placed
            // by Step, not by the emitter's own motion.
            mStream[i] = ParticleManager::CreateObjectHandled(KedoQuaternion(), kOrigin, mStreamEffect,
                                                              firePoints[i], false, true);
            if (mStream[i]) {
                mStream[i]->AddParticle();
                mStream[i]->Pause();
            }
        }
        if (mStream[i]) mStream[i]->mHidden = false;
    }
}

StreamBeam::Cast StreamBeam::Step(int i, KedoObject* firePoint, const KedoObject* ignore, float range,
                                  bool reachIn) {
    Cast cast;
    const KedoMatrix m = firePoint->GetWorldMatrix();
    cast.start = KedoVector3(m.position.x, m.position.y, m.position.z);
    cast.axis = KedoVector3(m.front.x, m.front.y, m.front.z);
    const KedoVector3 end = cast.start + cast.axis * range;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    cast.fraction = PhysicsManager::Get()->RayHit(ignore, &cast.hit, cast.start, end, normal);
    // A full fraction means nothing was met, so callers can rely on hit being null exactly when
    // there is no object to damage.
    if (cast.fraction >= 1.0f) cast.hit = nullptr;
    cast.impact = cast.start + cast.axis * (range * cast.fraction);
    // Only the drawn end and the reported impact move, not the fraction: range 100, fraction 0.4
    // and radius 8 put the impact at 40 + 2 = 42 from the start.
    if (reachIn && cast.hit && !cast.hit->IsTypeID(kTerrainId))
        cast.impact = cast.impact + cast.axis * (0.25f * cast.hit->GetDimensions().w);
    const KedoQuaternion q(m);

    if (mStartEffect && !mStart[i])
        mStart[i] = ParticleManager::CreateObjectHandled(KedoQuaternion(), kOrigin, mStartEffect, firePoint,
                                                         true, true);
    if (ParticleEmitterObject* stream = mStream[i]) {
        stream->SetPointMatrix(0, q, cast.start);
        stream->SetPointMatrix(1, q, cast.impact);
        stream->Update(0.0f);
    }
    if (cast.fraction < 1.0f) {
        if (mEndEffect && !mEnd[i])
            mEnd[i] = ParticleManager::CreateObjectHandled(q, cast.impact, mEndEffect, nullptr, true, true);
        // An emitter kept from an earlier step follows the impact point; it is parented to
        // nothing, so it has to be moved by hand.
        if (mEnd[i]) {
            mEnd[i]->SetRotation(q);
            mEnd[i]->SetPosition(cast.impact);
        }
    } else {
        // Letting go here makes the next obstacle start a fresh end effect.
        LetGo(mEnd[i]);
    }
    // The recoil part kicks on every step of the beam.
    if (MessagePort* recoil = mRecoilPorts[i])
        recoil->Push(ControlChannel::kFirePrimary, MessagePort::Value(1), false);
    return cast;
}

void StreamBeam::Stop(int count) {
    for (int i = 0; i < count && i < kMaxFirePoints; ++i) {
        Remove(mStart[i]);
        if (mStream[i]) mStream[i]->mHidden = true;
        LetGo(mEnd[i]);
    }
}

// An owner may call this before the destructor calls it again, so released pointers must be left
// null.
void StreamBeam::Kill(int count) {
    Drop(mStartEffect);
    Drop(mStreamEffect);
    Drop(mEndEffect);
    for (int i = 0; i < count && i < kMaxFirePoints; ++i) {
        Remove(mStart[i]);
        Remove(mStream[i]);
        LetGo(mEnd[i]);
        SetRecoilPort(i, nullptr);
    }
}
