// The beam that stream and tractor weapons cast from each of their fire points: a ray straight
// ahead over the weapon's range that stops at the first thing it meets, drawn by a stream effect
// spanning the fire point and the impact point, with a start effect at the fire point, an end
// effect where the beam stops short and a kick of the fire point's recoil part on every step.
// Invariants: every emitter pointer holds one reference; a stream emitter, once made, is kept
// (hidden between beams) until Kill.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class MessagePort;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class StreamBeam {
public:
    static constexpr int kMaxFirePoints = 16;

    // What one fire point's beam met this step.
    struct Cast {
        KedoObject* hit = nullptr; // the first object on the ray, or null
        float fraction = 1.0f;     // of the range, 1 when nothing was met
        KedoVector3 start{0.0f, 0.0f, 0.0f};
        KedoVector3 axis{0.0f, 0.0f, 1.0f};
        KedoVector3 impact{0.0f, 0.0f, 0.0f};
    };

    StreamBeam() = default;
    // The effects of the class, with references.
    StreamBeam(ParticleEmitterDesc* start, ParticleEmitterDesc* stream, ParticleEmitterDesc* end);
    StreamBeam(const StreamBeam& other);
    StreamBeam& operator=(const StreamBeam&) = delete;
    ~StreamBeam();

    // The port replaces the fire point's; the reference on the old port's owner is given back and
    // one taken on the new one's.
    void SetRecoilPort(int firePoint, MessagePort* port);
    MessagePort* GetRecoilPort(int firePoint) const { return mRecoilPorts[firePoint]; }

    // The beam goes on: each fire point's stream emitter is made when missing and shown.
    void Show(KedoObject* const* firePoints, int count);
    // The beam of one fire point for this step. With reachIn, a beam that meets an object other
    // than the terrain reaches a quarter of that object's radius into it.
    Cast Step(int i, KedoObject* firePoint, const KedoObject* ignore, float range, bool reachIn);
    // The beam goes off: start emitters removed, stream emitters hidden, end emitters let go.
    void Stop(int count);
    // Everything the beam holds is given back: emitters, effects and recoil ports.
    void Kill(int count);

    ParticleEmitterObject* GetStartEmitter(int i) const { return mStart[i]; }
    ParticleEmitterObject* GetStreamEmitter(int i) const { return mStream[i]; }
    ParticleEmitterObject* GetEndEmitter(int i) const { return mEnd[i]; }

    // Stops an emitter, takes it from the particle manager and its parent and drops the reference.
    static void Remove(ParticleEmitterObject*& emitter);
    // Stops an emitter and drops the reference (it finishes on its own).
    static void LetGo(ParticleEmitterObject*& emitter);

private:
    ParticleEmitterDesc* mStartEffect = nullptr;
    ParticleEmitterDesc* mStreamEffect = nullptr;
    ParticleEmitterDesc* mEndEffect = nullptr;
    MessagePort* mRecoilPorts[kMaxFirePoints] = {};
    ParticleEmitterObject* mStart[kMaxFirePoints] = {};
    ParticleEmitterObject* mStream[kMaxFirePoints] = {};
    ParticleEmitterObject* mEnd[kMaxFirePoints] = {};
};
