/*
 * Checks sprite queueing and batching without real drawing, by means of a video that makes caches
 * which log their start and batch calls as text. The fixture resets the shared queue, clock and
 * heap, then gets one cache of a four-frame sheet for the tests to use. Tests add sprites and look
 * at the static records, the heap or the log. The cache table is shared by the whole program, so
 * each test releases the caches it obtains, or later tests would find fewer free slots.
 */
#include "engine/render/KedoSpriteCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/RenderFakes_test.h"

namespace {

// Records the batches a cache is asked to draw.
std::vector<std::string> gBatches;

// Only the start and batch hooks are recorded; Render, SetupSpriteInfo and EndRendering stay the
// empty ones of the base.
class RecordingSpriteCache : public KedoSpriteCache {
public:
    using KedoSpriteCache::KedoSpriteCache;
    void StartRendering(KedoCamera*) override { gBatches.push_back("start"); }
    void SetupRendering(KedoCamera*, int sprites, int quads) override {
        gBatches.push_back("batch " + std::to_string(sprites) + " " + std::to_string(quads));
    }
};

// GetCache makes new caches through the video, so this override is what puts recording caches into
// the table.
class RecordingVideo : public SizedSurfaceVideo {
public:
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override {
        return new (false) RecordingSpriteCache(this, texture, width, height);
    }
};

class SpriteCacheTest : public testing::Test {
protected:
    // The reset comes before the cache is fetched, so each test starts with an empty queue, and
    // gBatches loses what the previous TearDown logged.
    void SetUp() override {
        KedoStartup::InitEngine();
        KedoSpriteCache::ResetForTests();
        gBatches.clear();
        camera = MakeTestCamera();
        cache = KedoSpriteCache::GetCache(&video, "tank_256x64", 1.0f, 1.0f);
    }
    // RenderAll empties the queue while the cache and camera it uses are still alive, so the
    // releases must follow it.
    void TearDown() override {
        KedoSpriteCache::RenderAll(camera);
        cache->Release();
        camera->Release();
    }
    static KedoMatrix At(float x, float y, float z) {
        KedoMatrix m;
        m.position = KedoVector4(x, y, z, 1.0f);
        return m;
    }
    RecordingVideo video;
    KedoCamera* camera = nullptr;
    KedoSpriteCache* cache = nullptr;
};

// Reading each name as width x height: 256 / 64 = 4 frames in one row; 512 / 32 = 16 and 256 / 32
// = 8 in eight rows; 64 / 32 = 2 is under eight and becomes 1; 32 / 64 = 0 is raised to 1.
TEST_F(SpriteCacheTest, SheetsGiveTheirFrameCounts) {
    struct Case {
        const char* texture;
        float width, height;
        int frames;
        float rowHeight;
    } cases[] = {
        {"a_256x64", 1, 1, 4, 1.0f},   {"b_512x256", 1, 1, 16, 0.125f}, {"c_256x256", 1, 1, 8, 0.125f},
        {"d_64x256", 1, 1, 1, 0.125f}, {"e_32x64", 1, 1, 1, 1.0f},
    };
    for (const Case& c : cases) {
        KedoSpriteCache* s = KedoSpriteCache::GetCache(&video, c.texture, c.width, c.height);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetFrameCount(), c.frames) << c.texture;
        EXPECT_FLOAT_EQ(s->GetRowHeight(), c.rowHeight) << c.texture;
        EXPECT_FLOAT_EQ(s->GetFrameWidth(), 1.0f / float(c.frames)) << c.texture;
        s->Release();
    }
}

TEST_F(SpriteCacheTest, CachesAreFoundByTextureAndWidth) {
    // The height differs but isn't compared, so this is the fixture's cache with one more
    // reference, which the Release below gives back.
    KedoSpriteCache* same = KedoSpriteCache::GetCache(&video, "tank_256x64", 1.0f, 5.0f);
    EXPECT_EQ(same, cache);
    KedoSpriteCache* wide = KedoSpriteCache::GetCache(&video, "tank_256x64", 2.0f, 1.0f);
    EXPECT_NE(wide, cache);
    same->Release();
    wide->Release();
}

TEST_F(SpriteCacheTest, AddRefusesWhatCannotBeQueued) {
    EXPECT_TRUE(cache->Add(camera, At(0, 0, 20), 5, 20.0f, 1.0f));
    EXPECT_EQ(KedoSpriteCache::sCache[0].frame, 1); // 5 mod 4 frames
    EXPECT_EQ(KedoSpriteCache::sCache[0].quadCount, 2);
    EXPECT_FALSE(cache->Add(camera, At(0, 0, -20), 0, 20.0f, 1.0f)); // out of view
    KedoSpriteCache::Enable(false);
    EXPECT_FALSE(cache->Add(camera, At(0, 0, 20), 0, 20.0f, 1.0f));
    KedoSpriteCache::Enable(true);
    // Starts at 1 because the first Add used record 0 and the refused ones used none, so these
    // calls fill records 1 to 1023.
    for (int i = 1; i < KedoSpriteCache::kMaxSprites; ++i)
        ASSERT_TRUE(cache->Add(camera, At(0, 0, 20), 0, 300.0f, 0.5f));
    EXPECT_FALSE(cache->Add(camera, At(0, 0, 20), 0, 20.0f, 1.0f));
    EXPECT_EQ(KedoSpriteCache::sNumSprites, KedoSpriteCache::kMaxSprites);
    EXPECT_EQ(KedoSpriteCache::sCache[1].alpha, 127);
    EXPECT_EQ(KedoSpriteCache::sCache[1].quadCount, 1);
}

TEST_F(SpriteCacheTest, SpritesBehindTheCameraAreKeptUpToTheirWidth) {
    // A tall sprite lying along the view axis: its far end reaches into view from behind the eye.
    KedoSpriteCache* tall = KedoSpriteCache::GetCache(&video, "pole_64x64", 8.0f, 30.0f);
    // The height of 30 runs along right, here the z axis, so the far corners lie at z = -8 + 15 =
    // 7. Depth -8 equals minus the width and is still accepted.
    KedoMatrix along = At(0, 0, -8.0f);
    along.right = KedoVector4(0, 0, 1, 0);
    along.front = KedoVector4(-1, 0, 0, 0);
    EXPECT_TRUE(tall->Add(camera, along, 0, 8.0f, 1.0f));
    along.position.z = -8.5f;
    EXPECT_FALSE(tall->Add(camera, along, 0, 8.5f, 1.0f));
    tall->Release();
}

TEST_F(SpriteCacheTest, SimpleSpritesAlwaysDrawFrameZero) {
    cache->SetAsSimpleSprite();
    ASSERT_TRUE(cache->Add(camera, At(0, 0, 20), 3, 20.0f, 1.0f));
    EXPECT_EQ(KedoSpriteCache::sCache[0].frame, 0);
}

// The keys are 500 and 110 down to 10. The first batch takes the far sprite and the 99 from 110 to
// 12, so 2 + 99 * 2 = 200 quads; 11 and 10 are left for the second, with 4.
TEST_F(SpriteCacheTest, RenderAllDrawsFarthestFirstInBatchesOfAHundred) {
    for (int i = 0; i < 101; ++i) ASSERT_TRUE(cache->Add(camera, At(0, 0, 20), 0, float(10 + i), 1.0f));
    ASSERT_TRUE(cache->AddSpriteAndShadow(camera, At(0, 0, 20), 0, 500.0f, 1.0f));
    auto& heap = KedoSpriteCache::GetHeap();
    EXPECT_EQ(heap.GetTop().key, 500.0f);
    KedoSpriteCache::RenderAll(camera);
    // The shadowed far sprite has one quad plus its shadow; the near ones two each.
    EXPECT_EQ(gBatches, (std::vector<std::string>{"start", "batch 100 200", "batch 2 4"}));
    EXPECT_EQ(KedoSpriteCache::sNumSprites, 0);
}

TEST_F(SpriteCacheTest, FarDistancesStayBelowTheSentinel) {
    ASSERT_TRUE(cache->Add(camera, At(0, 0, 20), 0, 1.0e9f, 1.0f));
    ASSERT_TRUE(cache->Add(camera, At(0, 0, 20), 0, 50.0f, 1.0f));
    auto& heap = KedoSpriteCache::GetHeap();
    EXPECT_EQ(heap.GetTop().key, KedoSpriteCache::kMaxDistance);
    heap.Pop();
    EXPECT_EQ(heap.GetTop().key, 50.0f);
}

TEST_F(SpriteCacheTest, A257thCacheIsRefused) {
    std::vector<KedoSpriteCache*> caches;
    // The fixture's cache already holds one slot, so 255 more fill the table of 256.
    for (int i = 1; i < KedoSpriteCache::kMaxCaches; ++i) {
        caches.push_back(
            KedoSpriteCache::GetCache(&video, ("s" + std::to_string(i) + "_64x64").c_str(), 1, 1));
        ASSERT_NE(caches.back(), nullptr) << i;
    }
    EXPECT_EQ(KedoSpriteCache::GetCache(&video, "one_too_many_64x64", 1, 1), nullptr);
    for (KedoSpriteCache* c : caches) c->Release();
    // With the slots free again, the same request that was refused now succeeds.
    KedoSpriteCache* again = KedoSpriteCache::GetCache(&video, "one_too_many_64x64", 1, 1);
    EXPECT_NE(again, nullptr);
    again->Release();
}

} // namespace
