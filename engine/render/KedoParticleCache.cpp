// Particle batches: the shared record pool, the per-texture caches and their two lists.
#include "engine/render/KedoParticleCache.h"

#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"

KEDO_TYPE_DEFINE(KedoParticleCache);

namespace {

constexpr float kStepsPerRadian = 81.48733f; // 512 / 2 pi

// The states and stages of the distortion material (kind, value pairs closed by (0, 0)).
KedoRenderState sDistortionStates[] = {{16, 1}, {10, 5}, {11, 6}, {1, 1}, {7, 0},
                                       {3, 1},  {38, 0}, {17, 0}, {}};
KedoSurfaceStage sDistortionStage0[] = {{24, 0}, {11, 0}, {13, 3}, {14, 3}, {2, 2},  {3, 1},  {1, 3},
                                        {5, 2},  {6, 1},  {4, 4},  {17, 2}, {16, 2}, {18, 0}, {}};
KedoSurfaceStage sDistortionStage1[] = {{24, 0}, {11, 1}, {13, 3}, {14, 3}, {2, 2},  {3, 1},  {1, 4},
                                        {5, 2},  {6, 1},  {4, 3},  {17, 2}, {16, 2}, {18, 0}, {}};

// Both pointers stay null until their getter is first called, which creates the list.
struct Lists {
    KedoParticleCache::CacheList* normal = nullptr;
    KedoParticleCache::CacheList* distortion = nullptr;
    ~Lists() {
        delete normal;
        delete distortion;
    }
};

Lists& L() {
    static Lists lists;
    return lists;
}

// Turns radians into a table index, wrapping by mask, which needs a power-of-two step count. With
// 512 steps, an angle of 1.0 gives 81, and -0.1 gives -8, which wraps to 504.
uint16_t RotationIndex(float angle) {
    return uint16_t(int32_t(angle * kStepsPerRadian) & (KedoParticleCache::kRotationSteps - 1));
}

// Entry i holds the sine and cosine of i / 512 of a full turn, so entry 128 is a quarter turn.
// GetCache calls this first, so the tables are ready before it hands out a cache.
void FillRotationTables() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    for (int i = 0; i < KedoParticleCache::kRotationSteps; ++i) {
        const float a = 6.2831855f * (float(i) * 0.001953125f);
        KedoParticleCache::sSinRotation[i] = std::sin(a);
        KedoParticleCache::sCosRotation[i] = std::cos(a);
    }
}

// Returns straight after the removal, because the node must not be used to step on. A cache that
// was never listed is simply not found.
void Unlink(KedoParticleCache::CacheList& list, KedoParticleCache* cache) {
    for (auto* node = list.GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue() == cache) {
            list.Remove(node);
            return;
        }
    }
}

} // namespace

KedoParticleCache::CacheList& KedoParticleCache::GetCacheList() {
    if (!L().normal) L().normal = new CacheList(32);
    return *L().normal;
}

KedoParticleCache::CacheList& KedoParticleCache::GetDistortionCacheList() {
    if (!L().distortion) L().distortion = new CacheList(32);
    return *L().distortion;
}

// Without a video, or if the material cannot be made, mMaterial stays null and the later uses test
// for that. The constructor does not enter the cache in a list; GetCache does.
KedoParticleCache::KedoParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode)
    : KedoUnknown(texture), mBlendMode(mode) {
    const char* kind = mode == KEDO_BLEND_ADDITIVE ? "AdditiveMaterial"
                       : mode == KEDO_BLEND_ALPHA  ? "ParticleMaterial"
                                                   : "FlexibleMaterial";
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID(kind, 0);
    mMaterial = video ? video->CreateMaterial(desc) : nullptr;
    if (mMaterial) {
        // A mode that is neither alpha nor additive gets the distortion states and both of its
        // texture stages.
        if (mode != KEDO_BLEND_ALPHA && mode != KEDO_BLEND_ADDITIVE) {
            mMaterial->AttachRenderStates(sDistortionStates);
            mMaterial->AttachSurfaceStages(sDistortionStage0, 0);
            mMaterial->AttachSurfaceStages(sDistortionStage1, 1);
        }
        for (int i = 0; i < 4; ++i) {
            mMaterial->mColor[i] = 1.0f;
            mMaterial->mSecondColor[i] = 0.0f;
        }
        for (float& p : mMaterial->mParams) p = 0.0f;
        SURFACE_CONTEXT context;
        context.conversion = 3; // mip maps allowed
        context.flag = 1;
        if (KedoSurface* surface = video->UseSurface(texture, context)) {
            mMaterial->AttachSurface(surface, 0);
            // The reference from UseSurface is given up once the surface is attached; afterwards
            // GetSurface reaches it through the material.
            surface->Release();
        }
    }
}

KedoParticleCache::~KedoParticleCache() {
    if (mMaterial) mMaterial->Release();
    // The list is chosen by the same test as in GetCache. If the two differed, a destroyed cache
    // would stay listed and the next render pass would call it.
    Unlink(mBlendMode == KEDO_BLEND_DISTORTION ? GetDistortionCacheList() : GetCacheList(), this);
}

// Finds a cache by name CRC and blend mode, so one texture used in two modes has two caches. A hit
// gains a reference for the caller. Without a video an existing cache is still found, but a miss
// returns nullptr.
KedoParticleCache* KedoParticleCache::GetCache(KedoVideo* video, const char* texture,
                                               KedoRenderBlendMode mode) {
    FillRotationTables();
    const unsigned int key = CalcLowerCRC(texture, 0);
    CacheList& list = mode == KEDO_BLEND_DISTORTION ? GetDistortionCacheList() : GetCacheList();
    for (auto* node = list.GetFirst(); node; node = node->GetNext()) {
        KedoParticleCache* cache = node->GetValue();
        if (cache->GetNameCRC() == key && cache->mBlendMode == mode) {
            cache->AddRef();
            return cache;
        }
    }
    KedoParticleCache* cache = video ? video->CreateParticleCache(texture, mode) : nullptr;
    if (!cache) return nullptr;
    // Alpha-blended batches go to the head and additive ones to the tail, so RenderAll draws every
    // blended batch before any additive one.
    if (mode == KEDO_BLEND_ADDITIVE || mode == KEDO_BLEND_DISTORTION)
        list.Append(cache);
    else
        list.Prepend(cache);
    return cache;
}

// The caches draw records from one shared pool, so a batch's records need not be adjacent and are
// chained by index. If one cache takes record 0, another record 1 and the first then record 2,
// record 0's next is 2. The new record's own next is not set here, so mLast marks the end of the
// chain. A full pool gives nullptr and the particle is dropped.
ParticleInfo* KedoParticleCache::NewRecord() {
    if (sFreeIndex >= mMaxParticles) return nullptr;
    ParticleInfo* r = &sInfoArray[sFreeIndex];
    if (mLast) mLast->next = uint32_t(sFreeIndex);
    if (!mFirst) mFirst = r;
    mLast = r;
    ++sFreeIndex;
    return r;
}

// Reuses an unfinished last record before taking a new one, which works even when the pool is
// full.
ParticleInfo* KedoParticleCache::TakeRecord() {
    if (mLast && mLast->type == ParticleInfo::kStreakHead) {
        // A head that no tail followed closes nothing: it is dropped and its record reused.
        mVertexCount -= 2;
        return mLast;
    }
    // A laser start has added nothing to the counts, so there is nothing to take back.
    if (mLast && mLast->type == ParticleInfo::kLaserStart) return mLast;
    return NewRecord();
}

void KedoParticleCache::FillRecord(ParticleInfo& r, const KedoVector3& position, const KedoColor& color,
                                   float size) {
    r.position = position;
    r.color = color;
    r.size = size;
}

// Visibility is tested before a record is taken, so a hidden particle uses no pool space and
// leaves a pending streak head alone.
void KedoParticleCache::AddParticle(KedoCamera* camera, const KedoVector3& position, const KedoColor& color,
                                    float size, float angle) {
    if (!ParticleVisible(camera, position, size)) return;
    ParticleInfo* r = TakeRecord();
    if (!r) return;
    FillRecord(*r, position, color, size);
    r->extra = RotationIndex(angle);
    r->type = ParticleInfo::kParticle;
    mVertexCount += 4;
    mIndexCount += 4;
}

// Unlike AddParticle, this makes no visibility test.
void KedoParticleCache::AddFlat(KedoCamera*, const KedoVector3& position, const KedoColor& color, float size,
                                float angle) {
    ParticleInfo* r = TakeRecord();
    if (!r) return;
    FillRecord(*r, position, color, size);
    r->extra = RotationIndex(angle);
    r->type = ParticleInfo::kFlat;
    mVertexCount += 4;
    mIndexCount += 4;
}

// Counts two vertices but no indices, since a head draws nothing until a tail follows. The value
// is stored in 1/500 steps in 16 bits: 0.5 becomes 250, and values from about 131.07 upwards wrap.
void KedoParticleCache::AddStreakHead(KedoCamera*, const KedoVector3& position, const KedoColor& color,
                                      float size, float value) {
    ParticleInfo* r = TakeRecord();
    if (!r) return;
    FillRecord(*r, position, color, size);
    r->extra = uint16_t(int32_t(value * 500.0f));
    r->type = ParticleInfo::kStreakHead;
    mVertexCount += 2;
}

void KedoParticleCache::AddStreakTail(KedoCamera*, const KedoVector3& position, const KedoColor& color,
                                      float size, float value) {
    // Takes a new record outright, because TakeRecord would overwrite the head this tail belongs
    // to. Each tail joins its two vertices to the pair before it, so a head and three tails make 8
    // vertices and 12 indices.
    ParticleInfo* r = NewRecord();
    if (!r) return;
    FillRecord(*r, position, color, size);
    r->extra = uint16_t(int32_t(value * 500.0f));
    r->type = ParticleInfo::kStreakTail;
    mVertexCount += 2;
    mIndexCount += 4;
}

// Adds no counts; AddLaserEnd counts the whole beam. The last argument is ignored.
void KedoParticleCache::AddLaserStart(KedoCamera*, const KedoVector3& position, const KedoColor& color,
                                      float size, float) {
    ParticleInfo* r = TakeRecord();
    if (!r) return;
    FillRecord(*r, position, color, size);
    r->type = ParticleInfo::kLaserStart;
}

void KedoParticleCache::AddLaserEnd(KedoCamera*, const KedoVector3& position, const KedoColor& color,
                                    float size, float) {
    if (!mLast) return;
    ParticleInfo* r = mLast;
    // If the batch already ends in a laser end, that record is overwritten and the beam's end
    // moves. A start followed by two ends is still two records, 8 vertices and 12 indices.
    if (r->type != ParticleInfo::kLaserEnd) {
        r = NewRecord();
        if (!r) return;
        mVertexCount += 8;
        mIndexCount += 12;
    }
    FillRecord(*r, position, color, size);
    r->type = ParticleInfo::kLaserEnd;
}

// Tests the corners of a square around p and accepts at the first one inside. For size 2, s is
// 1.414, half the diagonal of a 2 by 2 square, so the tested square covers the particle at
// whatever angle it is turned.
bool KedoParticleCache::ParticleVisible(KedoCamera* camera, const KedoVector3& p, float size) {
    const float s = 1.4142129f * 0.5f * size;
    const KedoMatrix& view = camera->GetViewMatrix();
    const KedoVector3 a = KedoVector3(view.right.x, view.right.y, view.right.z) * s;
    const KedoVector3 b = KedoVector3(view.up.x, view.up.y, view.up.z) * s;
    KedoVector3 corners[4] = {p + a + b, p + a - b, p - a - b, p - a + b};
    for (KedoVector3& c : corners)
        if (camera->PointInFrustrum(c)) return true;
    return false;
}

KedoSurface* KedoParticleCache::GetSurface() const {
    return mMaterial ? mMaterial->GetSurface(0) : nullptr;
}

// Forgets the batch but leaves sFreeIndex alone, since other caches may still hold records in the
// pool.
void KedoParticleCache::Clear() {
    mVertexCount = 0;
    mIndexCount = 0;
    mFirst = nullptr;
    mLast = nullptr;
}

// Draws nothing here and only empties the batch.
void KedoParticleCache::Render(KedoCamera*) {
    Clear();
}

void KedoParticleCache::RenderDistortion(KedoCamera*) {
    Clear();
}

void KedoParticleCache::RenderAll(KedoCamera* camera) {
    for (auto* node = GetCacheList().GetFirst(); node; node = node->GetNext())
        node->GetValue()->Render(camera);
    // The pool is reset only after the loop has emptied the normal batches; otherwise their mFirst
    // and mLast would point at records being handed out again.
    sFreeIndex = 0;
}

// Does not reset the pool. Distortion batches share it, so this must run before new particles are
// added after RenderAll's reset, or their records would be overwritten.
void KedoParticleCache::RenderAllDistortion(KedoCamera* camera) {
    for (auto* node = GetDistortionCacheList().GetFirst(); node; node = node->GetNext())
        node->GetValue()->RenderDistortion(camera);
}
