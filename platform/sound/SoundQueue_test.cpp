/*
 * Plays items through a queue made by the engine and checks when they start, finish and notify
 * their owner. The fixture starts the engine with one sound and one queue, and Step moves the
 * engine on, and the queue with it. An item's creator holds a reference besides the one taken by
 * Add, so a test can still read an item that the queue has let go.
 */
#include "platform/sound/SoundQueue.h"

#include "platform/sound/SoundTestSupport_test.h"

using namespace soundtest;

namespace {

class SoundQueueTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start("category(\"non-vo\", 1.0, \"root\");\n"
              "sound(\"half\") { file(\"half\"); volume(0.5); }\n",
              {{"half", 0.5f}});
        sound = SoundEngine::GetSound("half", false, false);
        // The engine keeps track of the queue and lets it go in ClearSoundCache, so TearDown
        // releases only the sound.
        queue = SoundEngine::CreateQueue();
    }
    void TearDown() override {
        sound->Release();
        SoundTest::TearDown();
    }

    // Counts the notifications an owner outside the sound system would see.
    class Watched : public SoundQueue::StatusItem {
    public:
        using StatusItem::StatusItem;
        void OnPlay() override { ++played; }
        void OnDone() override { ++done; }
        void OnFlush() override { ++flushed; }
        int played = 0, done = 0, flushed = 0;
    };

    Sound* sound = nullptr;
    SoundQueue* queue = nullptr;
};

TEST_F(SoundQueueTest, FirstItemStartsAtOnceTheNextWhenItFinishes) {
    auto* first = new SoundQueue::Item(sound, 0.5f, 0.0f, 0.0f);
    auto* second = new SoundQueue::Item(sound, 1.0f, 0.0f, 0.0f);
    queue->Add(first);
    ASSERT_NE(first->GetController(), nullptr);
    // Volume factor times the drawn volume, and the voice code multiplies the drawn volume again.
    EXPECT_FLOAT_EQ(first->GetController()->GetBuffer()->GetOwnVolume(), 0.25f);
    queue->Add(second);
    EXPECT_EQ(second->GetController(), nullptr);
    Step(100);
    EXPECT_EQ(queue->GetHead(), first);
    // 100 falls short of the sound's end, 600 in all is past it. The queue update that retires the
    // first item also starts the second.
    Step(500);
    EXPECT_EQ(queue->GetHead(), second);
    EXPECT_NE(second->GetController(), nullptr);
    first->Release();
    second->Release();
}

TEST_F(SoundQueueTest, DelayOf30FramesHoldsTheQueueFor30Updates) {
    auto* delay = new SoundQueue::Delay(30);
    auto* after = new Watched(sound, 1.0f, 0.0f, 0.0f);
    queue->Add(delay);
    queue->Add(after);
    // The delay ends in its 30th update, so 29 steps must leave it at the head. The next item
    // starts within that same 30th update, not one later.
    for (int i = 1; i < 30; ++i) {
        Step();
        ASSERT_EQ(queue->GetHead(), delay) << "update " << i;
        EXPECT_EQ(after->played, 0);
    }
    Step();
    EXPECT_EQ(queue->GetHead(), after);
    EXPECT_EQ(after->played, 1);
    EXPECT_EQ(after->GetStatus(), SoundQueue::StatusItem::kPlaying);
    delay->Release();
    after->Release();
}

TEST_F(SoundQueueTest, ItemWithoutAVoiceStillPlays) {
    freeVoices = 0;
    auto* item = new Watched(sound, 1.0f, 0.0f, 0.0f);
    queue->Add(item);
    Step(100);
    EXPECT_EQ(queue->GetHead(), item);
    // Even with no voice free the item needs a controller that counts as playing; with none,
    // Item::Update would report it done and the queue would move on at once.
    EXPECT_TRUE(item->GetController()->IsPlaying());
    item->Release();
}

TEST_F(SoundQueueTest, ManagedItemOutlivesItsTurnUntilTheQueueGoes) {
    auto* item = new Watched(sound, 1.0f, 0.0f, 0.0f);
    queue->Add(item);
    Step(600);
    Step(16);
    EXPECT_EQ(queue->GetHead(), nullptr);
    EXPECT_EQ(queue->GetManagedHead(), item);
    EXPECT_EQ(item->GetStatus(), SoundQueue::StatusItem::kDone);
    EXPECT_EQ(item->done, 1);
    item->AddRef();
    const int refs = item->GetRefCount();
    SoundEngine::ClearSoundCache(); // releases the queue
    EXPECT_EQ(item->GetRefCount(), refs - 1);
    item->Release();
}

TEST_F(SoundQueueTest, FlushStopsTheHeadAndNotifies) {
    auto* playing = new Watched(sound, 1.0f, 0.0f, 0.0f);
    auto* queued = new Watched(sound, 1.0f, 0.0f, 0.0f);
    queue->Add(playing);
    queue->Add(queued);
    SoundBuffer* buffer = playing->GetController()->GetBuffer();
    // Flush releases the item's controller, so the test takes its own reference to be able to read
    // the buffer afterwards.
    buffer->AddRef();
    queue->Flush();
    EXPECT_TRUE(buffer->IsStopped());
    EXPECT_EQ(playing->flushed, 1);
    EXPECT_EQ(playing->done, 1);
    // Both items get OnFlush, but OnDone goes only to an item with a controller. The queued one
    // never had one, yet its status becomes kDone because StatusItem::Flush sets it regardless.
    EXPECT_EQ(queued->flushed, 1);
    EXPECT_EQ(queued->done, 0); // never played
    EXPECT_EQ(queued->GetStatus(), SoundQueue::StatusItem::kDone);
    EXPECT_EQ(queue->GetHead(), nullptr);
    buffer->Release();
    playing->Release();
    queued->Release();
}

TEST_F(SoundQueueTest, ItemWithoutSoundIsDoneAtOnce) {
    auto* empty = new SoundQueue::Item(nullptr, 1.0f, 0.0f, 0.0f);
    queue->Add(empty);
    // Play left the controller null, which Update takes as done, so one step empties the queue.
    Step();
    EXPECT_EQ(queue->GetHead(), nullptr);
    empty->Release();
}

} // namespace
