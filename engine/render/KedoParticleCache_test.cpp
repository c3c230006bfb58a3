/*
 * Checks how particle caches count vertices and indices, chain their records, share one pool and
 * are found again by texture and blend mode. The fixture takes one alpha cache from a fake video
 * device; the tests append records and compare the cache's counts with the shared pool index. That
 * index and the record limit are static and outlive a test, so SetUp and TearDown both empty the
 * batches and restore the limit.
 */
#include "engine/render/KedoParticleCache.h"

#include <gtest/gtest.h>

#include "engine/render/RenderFakes_test.h"

namespace {

class ParticleCacheTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        camera = MakeTestCamera();
        // Records left over in the process would offset sFreeIndex, which the tests compare with
        // absolute values such as 2 and 7.
        KedoParticleCache::RenderAll(camera);
        KedoParticleCache::SetMaxParticles(KedoParticleCache::kPoolSize);
        cache = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ALPHA);
    }
    void TearDown() override {
        // Runs while the camera and the cache still exist, so the cache's records return to the
        // pool before its reference is dropped.
        KedoParticleCache::RenderAll(camera);
        KedoParticleCache::SetMaxParticles(KedoParticleCache::kPoolSize);
        cache->Release();
        camera->Release();
    }
    const KedoVector3 ahead{0.0f, 0.0f, 10.0f};
    const KedoColor white{255, 255, 255, 255};
    SizedSurfaceVideo video;
    KedoCamera* camera = nullptr;
    KedoParticleCache* cache = nullptr;
};

TEST_F(ParticleCacheTest, CountsFollowTheRecordKinds) {
    cache->AddParticle(camera, ahead, white, 1.0f, 3.1415927f);
    EXPECT_EQ(cache->GetVertexCount(), 4);
    EXPECT_EQ(cache->GetIndexCount(), 4);
    EXPECT_EQ(cache->GetLast()->extra, 256); // half a turn in 512 steps
    // A head followed by a particle: the head is dropped and its record reused.
    cache->AddStreakHead(camera, ahead, white, 1.0f, 0.5f);
    cache->AddParticle(camera, ahead, white, 1.0f, 0.0f);
    EXPECT_EQ(cache->GetVertexCount(), 8);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 2);
    // A ribbon: head and two tails close two quads.
    cache->AddStreakHead(camera, ahead, white, 1.0f, 0.5f);
    cache->AddStreakTail(camera, ahead, white, 1.0f, 0.25f);
    cache->AddStreakTail(camera, ahead, white, 1.0f, 0.25f);
    // 8 + 2 for the head + 2 for each tail = 14 vertices; only the tails bring indices, 8 + 2 x 4
    // = 16.
    EXPECT_EQ(cache->GetVertexCount(), 14);
    EXPECT_EQ(cache->GetIndexCount(), 16);
    EXPECT_EQ(cache->GetLast()->extra, 125);
    // A bolt: two starts keep one record, two ends keep one.
    cache->AddLaserStart(camera, ahead, white, 1.0f, 0.0f);
    cache->AddLaserStart(camera, ahead, white, 2.0f, 0.0f);
    cache->AddLaserEnd(camera, ahead, white, 1.0f, 0.0f);
    cache->AddLaserEnd(camera, ahead, white, 1.0f, 0.0f);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 7);
    // The whole bolt adds 8 vertices and 12 indices, as many indices as three quads.
    EXPECT_EQ(cache->GetVertexCount(), 22);
    EXPECT_EQ(cache->GetIndexCount(), 28);
    // The chain visits every record in order.
    int n = 0;
    // The next field is a pool index, not a pointer, so the walk ends by comparing with GetLast.
    // It needs a chain with at least one record, since GetFirst is null on an empty cache.
    for (ParticleInfo* r = cache->GetFirst();; r = &KedoParticleCache::sInfoArray[r->next]) {
        ++n;
        if (r == cache->GetLast()) break;
    }
    EXPECT_EQ(n, 7);
}

TEST_F(ParticleCacheTest, LaserEndOnAnEmptyCacheDoesNothing) {
    cache->AddLaserEnd(camera, ahead, white, 1.0f, 0.0f);
    EXPECT_EQ(cache->GetFirst(), nullptr);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 0);
}

TEST_F(ParticleCacheTest, ParticlesOutOfViewAreNotAdded) {
    cache->AddParticle(camera, KedoVector3(0.0f, 0.0f, -10.0f), white, 1.0f, 0.0f);
    EXPECT_EQ(cache->GetVertexCount(), 0);
    // A flat quad is not tested.
    cache->AddFlat(camera, KedoVector3(0.0f, 0.0f, -10.0f), white, 1.0f, 0.0f);
    EXPECT_EQ(cache->GetVertexCount(), 4);
}

TEST_F(ParticleCacheTest, AllCachesShareOnePoolThatRenderAllEmpties) {
    KedoParticleCache* other = KedoParticleCache::GetCache(&video, "smoke", KEDO_BLEND_ADDITIVE);
    for (int i = 0; i < KedoParticleCache::kPoolSize; ++i)
        (i % 2 ? other : cache)->AddFlat(camera, ahead, white, 1.0f, 0.0f);
    // The pool is used up here, 1536 records in each cache, so a further flat or tail is ignored
    // whichever cache asks.
    cache->AddFlat(camera, ahead, white, 1.0f, 0.0f);
    other->AddStreakTail(camera, ahead, white, 1.0f, 0.0f);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, KedoParticleCache::kPoolSize);
    EXPECT_EQ(cache->GetVertexCount() + other->GetVertexCount(), 4 * KedoParticleCache::kPoolSize);
    KedoParticleCache::RenderAll(camera);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 0);
    EXPECT_EQ(cache->GetVertexCount(), 0);
    // A lowered limit holds too, and never exceeds the pool.
    KedoParticleCache::SetMaxParticles(2);
    // RenderAll has put sFreeIndex back to 0, so a limit of 2 lets two of the five through.
    for (int i = 0; i < 5; ++i) cache->AddFlat(camera, ahead, white, 1.0f, 0.0f);
    EXPECT_EQ(KedoParticleCache::sFreeIndex, 2);
    KedoParticleCache::SetMaxParticles(100000);
    EXPECT_EQ(KedoParticleCache::mMaxParticles, KedoParticleCache::kPoolSize);
    other->Release();
}

TEST_F(ParticleCacheTest, CachesAreFoundByTextureInAnyCaseAndMode) {
    // A hit returns a reference too; it is released below, apart from the fixture's own.
    KedoParticleCache* same = KedoParticleCache::GetCache(&video, "SPARK", KEDO_BLEND_ALPHA);
    EXPECT_EQ(same, cache);
    KedoParticleCache* additive = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ADDITIVE);
    EXPECT_NE(additive, cache);
    KedoParticleCache* fog = KedoParticleCache::GetCache(&video, "fog", KEDO_BLEND_ALPHA);
    KedoParticleCache* heat = KedoParticleCache::GetCache(&video, "heat", KEDO_BLEND_DISTORTION);
    // Blended batches newest first, then additive ones oldest first; distortion apart.
    auto* node = KedoParticleCache::GetCacheList().GetFirst();
    // fog was made after additive and still comes first, because blend mode decides the end of the
    // list.
    EXPECT_EQ(node->GetValue(), fog);
    EXPECT_EQ(node->GetNext()->GetValue(), cache);
    EXPECT_EQ(node->GetNext()->GetNext()->GetValue(), additive);
    EXPECT_EQ(KedoParticleCache::GetDistortionCacheList().GetFirst()->GetValue(), heat);
    EXPECT_NE(heat->GetMaterial()->GetRenderStates(), nullptr);
    EXPECT_NE(cache->GetSurface(), nullptr);
    for (KedoParticleCache* c : {same, additive, fog, heat}) c->Release();
    // Being listed does not keep a cache alive: heat left the list with its last reference.
    EXPECT_EQ(KedoParticleCache::GetDistortionCacheList().GetFirst(), nullptr);
}

TEST_F(ParticleCacheTest, RotationTablesHoldAFullTurn) {
    EXPECT_FLOAT_EQ(KedoParticleCache::sSinRotation[128], 1.0f);
    EXPECT_FLOAT_EQ(KedoParticleCache::sCosRotation[256], -1.0f);
}

} // namespace
