#include "game/app/SoundList.h"

#include <gtest/gtest.h>

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundController.h"

namespace {

// A controller over no buffer: the registry only counts references.
SoundController* NewController() {
    return new SoundController2D(nullptr);
}

TEST(SoundList, HandlesCountUpAndAreNeverReused) {
    SoundList list;
    SoundController* a = NewController();
    SoundController* b = NewController();
    EXPECT_EQ(list.Add(a), 1u);
    EXPECT_EQ(list.Add(b), 2u);
    EXPECT_EQ(list.FindSequence(1), a);
    EXPECT_EQ(list.FindSequence(2), b);
    list.RemoveAll();
    EXPECT_EQ(list.FindSequence(1), nullptr);
    EXPECT_EQ(list.FindSequence(2), nullptr);
    EXPECT_EQ(list.Add(NewController()), 3u);
    EXPECT_EQ(list.FindSequence(0), nullptr);
}

TEST(SoundList, TheListOwnsTheCallersReference) {
    SoundController* c = NewController();
    c->AddRef(); // the test's own, to watch the count
    {
        SoundList list;
        ASSERT_EQ(list.Add(c), 1u);
        EXPECT_EQ(c->GetRefCount(), 2);
        // Finished or not, the controller stays registered until RemoveAll or the list's end.
        EXPECT_EQ(list.FindSequence(1), c);
    }
    EXPECT_EQ(c->GetRefCount(), 1);
    c->Release();
}

} // namespace
