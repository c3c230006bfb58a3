// Batches of particles, flat ground quads, laser bolts and ribbons, one per texture and blend mode.
// Emitters append records during the frame; after the scene the renderer draws each batch at once.
//
// Invariants: every record of every cache comes from one pool of kPoolSize records shared by all
// caches, handed out in order up to the limit mMaxParticles and taken back all together by
// RenderAll; a cache's first/last chain links its records through their next indices.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"
#include "engine/render/KedoVideo.h"

class KedoCamera;
class KedoMaterial;
class KedoSurface;

struct ParticleInfo {
    // Record kinds.
    enum : int16_t {
        kParticle = 0,
        kStreakHead = 1,
        kStreakTail = 2,
        kLaserStart = 3,
        kLaserEnd = 4,
        kFlat = 5
    };

    KedoVector3 position;
    KedoColor color;
    float size;
    uint16_t extra; // rotation index 0-511, or a streak's value x 500
    int16_t type;
    uint32_t next; // pool index of the cache's next record
};

class KedoParticleCache : public KedoUnknown {
public:
    KEDO_TYPE(KedoParticleCache, KedoUnknown)

    static constexpr int kPoolSize = 3072;
    static constexpr int kRotationSteps = 512;

    // Made only through the video device's CreateParticleCache.
    KedoParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode);
    ~KedoParticleCache() override;
    KedoParticleCache(const KedoParticleCache&) = delete;
    KedoParticleCache& operator=(const KedoParticleCache&) = delete;

    // The cache of that texture (any case) and mode, with a reference for the caller; made when there
    // is none.
    static KedoParticleCache* GetCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode);

    // Records of one draw; virtual so that a test can record what emitters hand over.
    virtual void AddParticle(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                             float size, float angle);
    virtual void AddFlat(KedoCamera* camera, const KedoVector3& position, const KedoColor& color, float size,
                         float angle);
    virtual void AddStreakHead(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                               float size, float value);
    virtual void AddStreakTail(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                               float size, float value);
    virtual void AddLaserStart(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                               float size, float);
    virtual void AddLaserEnd(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                             float size, float);
    // Whether any corner of the camera-facing quad is in the frustum.
    static bool ParticleVisible(KedoCamera* camera, const KedoVector3& position, float size);
    KedoSurface* GetSurface() const;

    // The console cache draws the records first; here both only empty the batch.
    virtual void Render(KedoCamera* camera);
    virtual void RenderDistortion(KedoCamera* camera);

    // Every listed cache draws its batch; the pool is free again afterwards.
    static void RenderAll(KedoCamera* camera);
    static void RenderAllDistortion(KedoCamera* camera);

    int GetVertexCount() const { return mVertexCount; }
    int GetIndexCount() const { return mIndexCount; }
    ParticleInfo* GetFirst() const { return mFirst; }
    ParticleInfo* GetLast() const { return mLast; }
    KedoRenderBlendMode GetBlendMode() const { return mBlendMode; }
    KedoMaterial* GetMaterial() const { return mMaterial; }

    static inline ParticleInfo sInfoArray[kPoolSize];
    static inline int sFreeIndex = 0;
    // The split-screen game lowers it; it never exceeds the pool.
    static inline int mMaxParticles = kPoolSize;
    static void SetMaxParticles(int count) {
        mMaxParticles = count < 0 ? 0 : (count > kPoolSize ? kPoolSize : count);
    }
    // Seconds of simulation the particle system has run; advanced by its manager every step.
    static inline float sTimer = 0.0f;
    static inline float sSinRotation[kRotationSteps];
    static inline float sCosRotation[kRotationSteps];

    using CacheList = KedoVisList<KedoParticleCache*>;
    static CacheList& GetCacheList();
    static CacheList& GetDistortionCacheList();

protected:
    // Empties the batch: counts 0, no records.
    void Clear();

private:
    // Takes the record the next Add writes, by the rule shared by particles, flats, heads and laser
    // starts; null when the pool is exhausted.
    ParticleInfo* TakeRecord();
    // Appends a fresh record from the pool to the chain; null when the pool is exhausted.
    ParticleInfo* NewRecord();
    static void FillRecord(ParticleInfo& r, const KedoVector3& position, const KedoColor& color, float size);

    KedoMaterial* mMaterial = nullptr;
    int mVertexCount = 0;
    int mIndexCount = 0;
    ParticleInfo* mFirst = nullptr;
    ParticleInfo* mLast = nullptr;
    KedoRenderBlendMode mBlendMode;
};
