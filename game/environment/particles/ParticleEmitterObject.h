// The live instance of a particle description: a scene object that records the path it travels as
// a chain of emitter points and, whenever it is drawn, rebuilds every living particle of each
// description it runs for that description's geometry.
//
// The object holds a reference on its newest point and on the one before it; each child emitter
// (one per description along mNextEmitter) holds the points it still emits on. Statics it sets for
// the geometries (Particle.h) are valid only during its RenderAll.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoPrefetch.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class EmitterPoint;
class ParticleEmitter;
class ParticleEmitterDesc;

class ParticleEmitterObject : public KedoObject {
public:
    KEDO_TYPE(ParticleEmitterObject, KedoObject)

    // Placed at the orientation and position (local to a parent once attached); takes a reference
    // on the description and starts a child emitter per description of its chain.
    ParticleEmitterObject(ParticleEmitterDesc* desc, const KedoQuaternion& q, const KedoVector3& p);
    ~ParticleEmitterObject() override;
    ParticleEmitterObject(const ParticleEmitterObject&) = delete;
    ParticleEmitterObject& operator=(const ParticleEmitterObject&) = delete;

    // Records the first point, at time 0, from the world transform; false when the pool is empty.
    bool RegisterFirstMatrix();
    // Records the emitter's world transform at object age t: a new point when the motion changed
    // and the countdown allows, else the newest point moves and the last segment stretches.
    void RegisterStep(float t, bool = false);
    // Advances the clock by dt; false once the object has finished and may be removed.
    virtual bool Update(float dt);
    void Pause() { mPaused = true; }
    // The next update may record a point at once.
    void UnPause();
    // No particle is born from now on; the living ones run out.
    void Stop();
    // A particle is born exactly now, at the present transform.
    void AddParticle();
    // Sets the n-th point from the oldest (the last when the chain is shorter) directly; weapon
    // beams build their two-point chain this way.
    void SetPointMatrix(int n, const KedoQuaternion& q, const KedoVector3& p);

    void Render(KedoCamera*, const KedoMatrix&, unsigned int) const override {}
    // Draws the particles, once per view, in the scene's transparent pass only. Without drawing it
    // keeps the path's head and the commit interval, both the emitter's own: the scene may walk
    // emitters in any order then.
    void RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    // A stopped emitter records no more points, so its walk keeps nothing the game reads.
    bool OnlyDraws() const override { return mStopped; }
    void SetDimensions(const KedoVector4& d) override {
        mDimensions = d;
        mPathEndsKnown = false;
    }
    const KedoVector4& GetDimensions() const override { return mDimensions; }
    KedoSphere GetVisTestSphere(const KedoObject* relativeTo) const override;
    KedoVector3 GetVisTestPos() const override { return mVisCentre; }
    bool IsProcedural() const override { return true; }

    EmitterPoint* GetNewestPoint() const { return mNewestPoint; }
    // Points of the chain, oldest to newest.
    int CountPoints() const;
    KedoList<ParticleEmitter*>& GetEmitters() { return mEmitters; }
    ParticleEmitterDesc* GetDesc() const { return mDesc; }
    float GetAge() const { return mAge; }
    // Ask for what Update reads beyond the object itself: the path's head and the first emitter's
    // link, then that emitter.
    void PrefetchLinks() const {
        KedoPrefetchLines<1>(mNewestPoint);
        KedoPrefetchLines<1>(mEmitters.GetFirst());
    }
    void PrefetchEmitter() const {
        if (const auto* first = mEmitters.GetFirst()) KedoPrefetchLines<1>(first->GetValue());
    }
    bool IsPaused() const { return mPaused; }
    bool IsStopped() const { return mStopped; }

    // Draws each object's visibility box.
    static inline bool sDisplayBoundingBox = false;

    float mIntensity = 1.0f; // multiplies every particle's alpha; <= 0 stops emission and drawing
    bool mHidden = false;    // set and cleared by the weapon behaviours that own the object

protected:
    // Every child stops emitting now.
    void StopEmitters();
    // The world rotation as a quaternion and the world position.
    void WorldTransform(KedoQuaternion& q, KedoVector3& p) const;
    // WorldTransform's whole work, for an emitter with a parent or one that turned.
    [[gnu::noinline]] void TurnTransform(KedoQuaternion& q, KedoVector3& p) const;
    // The first point of the path (it has a newest point): found from the child emitters' current
    // points, without a walk along the path.
    const EmitterPoint* OldestPoint() const;
    // RenderAll's drawing, at distance d from the camera; kept apart so that a walk without
    // drawing does not pay for its set-up.
    [[gnu::noinline]] void Draw(KedoCamera* camera, float d) const;

    KedoVisList<ParticleEmitter*> mEmitters;
    bool mWasAttached = false;
    float mCommitCountdown = 0.0f;
    EmitterPoint* mNewestPoint = nullptr;
    ParticleEmitterDesc* mDesc;
    bool mPaused = false;
    bool mStopped = false;
    // The description's AllMaintainMatrix, which its loading settles: every step asks it.
    bool mAllMaintain;
    float mAge = 0.0f;
    // A new emitter commits its first point soon; later ones come at the drawn interval.
    static constexpr float kFirstCommitInterval = 0.02f;
    mutable float mCommitInterval = kFirstCommitInterval; // drawing sets it by distance
    KedoVector4 mDimensions;
    KedoVector3 mVisCentre;
    KedoVector3 mExtents;
    float mPathRadius;
    // The path's oldest point and head when the box above was last worked out from them (known
    // from then until something else sets the box).
    KedoVector3 mPathEnds[2];
    bool mPathEndsKnown = false;
    mutable short mFrameStamp = 0;
    // The rotation rows of the world matrix the kept quaternion was made from: an emitter whose
    // heading has not changed takes the quaternion back instead of making it again.
    mutable KedoVector4 mTurnRows[3];
    mutable KedoQuaternion mTurnQuaternion;
    mutable bool mTurnKnown = false;
};
