/*
 * Checks the order in which the shared render queue draws its items, when common states are set,
 * and how the item pool and the heap grow. Fake segments and cameras append to one global log, so
 * a test queues items under chosen keys, flushes and compares the log. The queue is static, so
 * items queued through one camera can be drawn by another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/render/RenderFakes_test.h"
#include "engine/scene/objects/KedoSegment.h"

namespace {

std::vector<std::string> gLog;

// Logs its draws with the colour multiplier it saw.
class LoggingSegment : public KedoSegment {
public:
    explicit LoggingSegment(std::string name) : mName(std::move(name)) {}
    void Render(KedoCamera*, const KedoRenderItem&) override {
        // RenderItem sets the multiplier just before this call and puts it back to 1 afterwards,
        // so it has to be read here.
        gLog.push_back(mName + (gMaterialColorMultiplier.r == 0.5f ? " half" : ""));
    }

private:
    std::string mName;
};

class LoggingCamera : public KedoCamera {
public:
    explicit LoggingCamera(unsigned int solidMask = 0x04000000u)
        : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f), mSolidMask(solidMask) {}
    unsigned int GetSolidMask() override { return mSolidMask; }
    void SetCommonRenderStates(unsigned int key, const KedoRenderItem&) override {
        gLog.push_back("common " + std::to_string(key >> 24));
    }

private:
    unsigned int mSolidMask;
};

class RenderQueueTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        gLog.clear();
        camera = new (false) LoggingCamera();
        camera->BeginScene();
    }
    void TearDown() override {
        // Draws what a test left queued, so it must precede the release of the segments; FreeAll
        // follows because the heap points at pool items.
        camera->Flush();
        camera->FreeAll();
        camera->Release();
        for (LoggingSegment* s : segments) s->Release();
    }
    KedoRenderItem* Queue(const char* name, unsigned int key) {
        segments.push_back(new (false) LoggingSegment(name));
        KedoRenderItem* item = camera->GetRenderItem(key);
        // Pool items are recycled and GetRenderItem sets only the colour, so a stale segment or
        // shader must be overwritten.
        item->segment = segments.back();
        item->shader = nullptr;
        return item;
    }
    KedoCamera* camera = nullptr;
    std::vector<LoggingSegment*> segments;
};

TEST_F(RenderQueueTest, LargerKeysDrawFirstAndEqualKeysNewestFirst) {
    Queue("5", 5);
    Queue("9a", 9);
    Queue("9b", 9);
    Queue("1", 1);
    camera->EndScene();
    // The four keys share the top byte 0, so common states are set once, on the change from the
    // initial 0xFF.
    EXPECT_EQ(gLog, (std::vector<std::string>{"common 0", "9b", "9a", "5", "1"}));
    EXPECT_EQ(KedoCamera::QueuedCount(), 0);
}

TEST_F(RenderQueueTest, FlushSolidStopsAtTheFirstTransparentKey) {
    LoggingCamera console(0x80000000u);
    console.BeginScene();
    Queue("glass", 0x10000000u);
    Queue("wall", 0x80000002u);
    Queue("floor", 0x80000001u);
    console.FlushSolid();
    // 0x80000002 and 0x80000001 carry the mask bit and share class 128; 0x10000000 does not, so
    // the loop stops with glass still queued.
    EXPECT_EQ(gLog, (std::vector<std::string>{"common 128", "wall", "floor"}));
    EXPECT_EQ(KedoCamera::QueuedCount(), 1);
    console.Flush();
    EXPECT_EQ(gLog.back(), "glass");
}

TEST_F(RenderQueueTest, ItemWithoutSegmentDrawsNothingButChangesClass) {
    KedoRenderItem* item = camera->GetRenderItem(0x05000000u);
    // The shader can stay unset: RenderItem sets the common states, then returns on the null
    // segment before it looks at the shader or the colour.
    item->segment = nullptr;
    item->color = {0.5f, 0.5f, 0.5f, 0.5f};
    camera->Flush();
    EXPECT_EQ(gLog, (std::vector<std::string>{"common 5"}));
    EXPECT_EQ(gMaterialColorMultiplier.r, 1.0f);
}

TEST_F(RenderQueueTest, ItemsCarryTheirColourOnlyWhileDrawn) {
    KedoCamera::mRenderColor = {0.5f, 1.0f, 1.0f, 1.0f};
    Queue("tinted", 3);
    // The tint was copied into the item when it was queued, so this reset affects only later
    // items.
    KedoCamera::mRenderColor = {1.0f, 1.0f, 1.0f, 1.0f};
    Queue("plain", 2);
    camera->Flush();
    EXPECT_EQ(gLog, (std::vector<std::string>{"common 0", "tinted half", "plain"}));
    EXPECT_EQ(gMaterialColorMultiplier.r, 1.0f);
    EXPECT_EQ(gMaterialColorMultiplier.a, 1.0f);
}

TEST_F(RenderQueueTest, PoolGrowsBy32AndPurgesBackTo512) {
    std::vector<KedoRenderItem*> items;
    for (int i = 0; i < 513; ++i) {
        // The 513th call finds the 512 initial items handed out and appends 32 more.
        items.push_back(camera->GetRenderItem(1));
        items.back()->segment = nullptr;
    }
    for (int i = 0; i < 512; ++i)
        for (int j = i + 1; j < 513; j += 97) ASSERT_NE(items[i], items[j]);
    camera->Flush();
    camera->FreeAll();
    // After the purge the next scene reuses the first item of the pool.
    camera->BeginScene();
    EXPECT_EQ(camera->GetRenderItem(1), items[0]);
}

TEST_F(RenderQueueTest, MoreItemsThanTheHeapHoldsAreAllDrawnInOrder) {
    LoggingSegment* segment = new (false) LoggingSegment("x");
    segments.push_back(segment);
    constexpr int kItems = KedoCamera::kQueueCapacity + 1000;
    for (int i = 0; i < kItems; ++i) {
        KedoRenderItem* item = camera->GetRenderItem(unsigned((i * 7919) % kItems));
        // The multiplier scatters the keys, so the heap has to do the ordering.
        item->segment = segment;
        item->shader = nullptr;
    }
    EXPECT_EQ(KedoCamera::QueuedCount(), kItems);
    unsigned int last = 0xFFFFFFFFu;
    auto& heap = KedoCamera::GetSortArray();
    int drawn = 0;
    // Popping by hand bypasses RenderItem, so nothing is logged and only the order of the keys is
    // checked.
    while (heap.GetCount() > 0) {
        ASSERT_LE(heap.GetTop().key, last);
        last = heap.GetTop().key;
        heap.Pop();
        ++drawn;
    }
    EXPECT_EQ(drawn, kItems);
}

} // namespace
