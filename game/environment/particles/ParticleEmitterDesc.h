// A particle emitter description: how particles are emitted, how they look when born, the stages
// they go through and what each draws. Read from a particle file, shared by name while anything
// holds it, and never changed after reading.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class FScope;
class ParticleGeometryDesc;
class ParticleState;
struct Particle;

enum ParticleBlendMode { PARTICLE_BLEND_NORMAL, PARTICLE_BLEND_ADDITIVE, PARTICLE_BLEND_DISTORTION };

class ParticleEmitterDesc : public KedoVisUnknown {
public:
    KEDO_TYPE(ParticleEmitterDesc, KedoVisUnknown)

    enum EmitterType {
        EMITTER_TYPE_QUAD,
        EMITTER_TYPE_STREAK,
        EMITTER_TYPE_LASER,
        EMITTER_TYPE_SPHERE,
        EMITTER_TYPE_FLAT
    };

    static constexpr int kNameChars = 50;
    // Descriptions being read inside one another by name at once; deeper ones are refused, so that
    // files naming each other cannot recurse without end.
    static constexpr int kMaxLoadDepth = 16;

    explicit ParticleEmitterDesc(const char* name);
    // Leaves the list, then releases the geometry, the other descriptions and the stages.
    ~ParticleEmitterDesc() override;
    ParticleEmitterDesc(const ParticleEmitterDesc&) = delete;
    ParticleEmitterDesc& operator=(const ParticleEmitterDesc&) = delete;
    const char* GetTypeName() const override { return "ParticleEmitterDesc"; }

    // The description of that name with one reference for the caller: the listed one while it
    // lives, else read from "<name>.pse" (".pse" not appended when the name already ends in it).
    // Null when the file cannot be read or holds no "ParticleEmitter" scope.
    static ParticleEmitterDesc* Get(const char* name);
    // A description named by the key's string argument, read from the key's body (an inline
    // description); one reference for the caller.
    static ParticleEmitterDesc* ReadInline(FScope* key);
    // Reads the keys of one description body, then finishes the description.
    void ScopeHandler(FScope* scope);

    // How long an emitter of this description runs: a burst stops after its last particle.
    float GetLifeTime() const;
    void CalculateMaxParticleLifeTime();
    // This description and every one after it along mNextEmitter keep their particles on the
    // emitter's current transform.
    bool AllMaintainMatrix() const;
    // The split-screen view count; the detail distance grows with it.
    static void SetNumScreens(int screens);

    // A particle's birth values for an emitter at that orientation and position, from the random
    // table at Particle::sRandSeed.
    void SetupParticle(Particle& p, const KedoQuaternion& q, const KedoVector3& pos) const;
    // Carries a particle from its birth values to its age, then fades it by gParticleRenderAlpha.
    void UpdateParticle(Particle& p, float age) const;

    static KedoVisList<ParticleEmitterDesc*>* sList;
    static ParticleEmitterDesc* gNewParticleEmitterDesc;
    static int sNumScreens;      // views drawn at once
    static float sLOD_DistAdder; // detail distance added for split-screen views

    char mName[kNameChars + 1] = {};
    char mTextureName[64] = {};
    char mMeshName[64] = {};
    KedoVector3 mPosition{0, 0, 0}, mPositionRange{0, 0, 0};
    bool mPositionRandom = false;
    KedoVector3 mDirection{0, 1, 0}, mDirectionRange{0, 0, 0};
    float mLifeTime = 1000.0f;
    float mDelay = 0.0f; // read, not used
    float mEmitInterval = 0.1f;
    float mEmitIntervalExtra = 0.0f;
    bool mEmitIntervalRandom = false;
    float mSize = 1.0f, mSizeRange = 0.0f;
    bool mSizeRandom = false;
    int mColorIsHSV = 0;
    float mColor[4] = {255, 255, 255, 255}, mColorRange[4] = {};
    bool mColorRandom = false;
    float mVelocity = 1.0f, mVelocityRange = 0.0f;
    bool mVelocityRandom = false;
    int mMaxParticles = 200, mMaxParticlesRange = 0;
    bool mMaxParticlesRandom = false;
    float mRotation = 0.0f, mRotationRange = 0.0f;
    bool mRotationRandom = false;
    float mStartRotation = 0.0f, mStartRotationRange = 0.0f;
    bool mStartRotationRandom = false;
    int mBlendMode = PARTICLE_BLEND_NORMAL;
    ParticleGeometryDesc* mGeometry = nullptr;       // one reference
    ParticleEmitterDesc* mParticleEmitter = nullptr; // one reference; read, not used
    ParticleEmitterDesc* mNextEmitter = nullptr;     // one reference; run beside this one
    ParticleState* mStates = nullptr;                // the first stage, owning the chain
    int mType = EMITTER_TYPE_QUAD;
    float mUnusedFloat = 1.0f; // read, not used
    float mMaxParticleLife = 1.0f;
    bool mMaintainMatrix = false;
    KedoVector3 mBoundingBox{5, 5, 5};
    float mBoundingRadius = 8.660254f;
    KedoVector3 mVisOffset{0, 0, 0};
    float mCullDistance = -1.0f;
    bool mHeadParticle = false;
    bool mNoLod = false;

private:
    // Replaces the geometry (releasing the earlier one) and points it back at this description.
    void SetGeometry(ParticleGeometryDesc* geometry);
    static void SetOwned(ParticleEmitterDesc*& slot, ParticleEmitterDesc* desc);

    bool mListed = false;
};

// The handler of one top-level scope of a particle file.
void LoadParticleEmitterDesc(FScope* scope);
