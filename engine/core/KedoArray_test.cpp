/*
 * Checks the key search at its boundaries and the ownership rules of both array templates. Counted
 * tracks live elements and CountingAllocator tracks live blocks, so a test can tell a missed
 * destructor from a block returned to the wrong allocator.
 */
#include "engine/core/KedoArray.h"

#include "engine/core/CountingAllocator_test.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Key16 {
    int16_t frame;
    int16_t w;
};
struct Key32 {
    int frame;
    float x;
};

TEST(KedoBinarySearch, LastKeyNotAboveTheFrame) {
    const Key32 keys[] = {{0, 0}, {10, 0}, {20, 0}};
    // For frame 15 the first midpoint is key 10, so lo moves to 2; key 20 lies above 15 and the
    // result steps back to 1.
    struct Case {
        int frame, index;
    } cases[] = {{15, 1}, {20, 2}, {25, 2}, {-3, -1}, {0, 0}, {10, 1}, {9, 0}, {19, 1}};
    for (const Case& c : cases) EXPECT_EQ(KedoBinarySearch(keys, 2, c.frame), c.index) << c.frame;
}

TEST(KedoBinarySearch, ShortArrays) {
    const Key16 one[] = {{5, 0}};
    // With last = 0 the loop is skipped and the closing comparison alone decides.
    EXPECT_EQ(KedoBinarySearch(one, 0, 4), -1);
    EXPECT_EQ(KedoBinarySearch(one, 0, 5), 0);
    EXPECT_EQ(KedoBinarySearch(one, 0, 99), 0);
    EXPECT_EQ(KedoBinarySearch(one, -1, 5), -1); // no keys
    const Key16 two[] = {{0, 0}, {8, 0}};
    EXPECT_EQ(KedoBinarySearch(two, 1, 7), 0);
    EXPECT_EQ(KedoBinarySearch(two, 1, 8), 1);
}

struct Counted {
    static int alive;
    int v = 3;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(KedoArray, OwnsDefaultConstructedElements) {
    {
        KedoArray<Counted> a(4);
        EXPECT_EQ(a.GetCount(), 4);
        EXPECT_EQ(Counted::alive, 4);
        EXPECT_EQ(a[3].v, 3);
        EXPECT_EQ(&a[2], a.GetArray() + 2);
        a.SetCount(2);
        EXPECT_EQ(Counted::alive, 2);
        a.SetCount(0);
        EXPECT_EQ(a.GetArray(), nullptr);
        EXPECT_EQ(Counted::alive, 0);
        // Left filled so that the destructor has an element to destroy.
        a.SetCount(1);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(KedoPagedArray, StorageGoesBackToTheAllocatorThatMadeIt) {
    KedoAllocator* saved = pagingAllocator;
    CountingAllocator first, second;
    pagingAllocator = &first;
    {
        KedoPagedArray<Counted> a(3);
        EXPECT_EQ(a.GetCount(), 3);
        EXPECT_EQ(first.live, 1); // one block for the whole array
        EXPECT_EQ(Counted::alive, 3);
        EXPECT_EQ(a[1].v, 3);
        // The game re-points the slot while arrays made earlier are still alive.
        pagingAllocator = &second;
    }
    // The header's index names first, although pagingAllocator pointed at second when the array
    // died.
    EXPECT_EQ(first.live, 0);
    EXPECT_EQ(second.live, 0);
    EXPECT_EQ(Counted::alive, 0);

    KedoPagedArray<Key16> keys;
    keys.SetCount(2);
    EXPECT_EQ(second.live, 1);
    keys.SetCount(5); // replacing frees the old block
    EXPECT_EQ(second.live, 1);
    keys.SetCount(0);
    EXPECT_EQ(second.live, 0);
    // The allocator second is a local, so the global must not keep pointing at it.
    pagingAllocator = saved;
}

} // namespace
