/*
 * Exercises the heap through its public members, with small hand-built layouts for single rules
 * and long random runs for the rest. The random runs compare it with a reference after each step:
 * a plain vector of keys in one, a second heap emptied by another route in the other. Keys are
 * checked for order, while values carry an identity that shows which of several equal keys came
 * out. The random generators have fixed seeds, so a failure repeats at the same step.
 */
#include "engine/core/KedoHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/os/OS.h"

namespace {

// Must not return, because Push would go on to write past the array; the exception also leaves
// Push before it touches the count.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

using IntHeap = KedoHeap<int, int>;

// Heap order: no entry's key above its parent's.
bool InHeapOrder(const IntHeap& heap) {
    // Starts at 2 because the parent index of entry 1 is 0, the sentinel.
    for (int i = 2; i <= heap.GetCount(); ++i)
        if (heap.GetEntry(i / 2).key < heap.GetEntry(i).key) return false;
    return true;
}

// Empties the heap it is given, so layout checks have to come before it.
std::vector<int> DrainKeys(IntHeap& heap) {
    std::vector<int> keys;
    while (heap.GetCount() > 0) {
        keys.push_back(heap.GetTop().key);
        heap.Pop();
    }
    return keys;
}

TEST(KedoHeap, PopsLargestFirst) {
    IntHeap heap(8, INT_MAX);
    for (int k : {5, 9, 7}) heap.Push(k * 100, k);
    std::vector<int> values;
    while (heap.GetCount() > 0) {
        values.push_back(heap.GetTop().value);
        heap.Pop();
    }
    EXPECT_EQ(values, (std::vector<int>{900, 700, 500}));
}

TEST(KedoHeap, NewerEqualKeyRisesAboveOlder) {
    IntHeap heap(4, INT_MAX);
    heap.Push(1, 5);
    // The climb stops only at a strictly larger parent: 5 < 5 is false, so value 2 passes value 1.
    heap.Push(2, 5);
    EXPECT_EQ(heap.GetTop().value, 2);
}

TEST(KedoHeap, PopOnEmptyHeapDoesNothing) {
    IntHeap heap(4, INT_MAX);
    heap.Pop();
    EXPECT_EQ(heap.GetCount(), 0);
}

TEST(KedoHeap, RemoveMovesTheLastEntryUpWhenItOutranksTheParent) {
    IntHeap heap(8, INT_MAX);
    // Pushed in this order nothing climbs, so the layout is the push order:
    //          100
    //      50        90
    //    40  45    80  85
    for (int k : {100, 50, 90, 40, 45, 80, 85}) heap.Push(k, k);
    ASSERT_EQ(heap.GetEntry(4).key, 40);
    ASSERT_EQ(heap.GetEntry(7).key, 85);
    // Taking out 40 (0-based 3) puts 85 under 50: only a climb restores the order.
    heap.Remove(3);
    EXPECT_EQ(heap.GetCount(), 6);
    EXPECT_TRUE(InHeapOrder(heap));
    // 85 lands at position 4, passes its parent 50 at position 2 and stops under 100.
    EXPECT_EQ(heap.GetEntry(2).key, 85);
    EXPECT_EQ(DrainKeys(heap), (std::vector<int>{100, 90, 85, 80, 50, 45}));
}

TEST(KedoHeap, RemoveCases) {
    struct Case {
        int remove; // 0-based
        std::vector<int> drained;
    } cases[] = {
        {0, {90, 85, 80, 50, 45, 40}},      // the top, like Pop
        {1, {100, 90, 85, 80, 45, 40}},     // sinks below the larger child
        {6, {100, 90, 80, 50, 45, 40}},     // the last entry is simply dropped
        {7, {100, 90, 85, 80, 50, 45, 40}}, // beyond the count: nothing
    };
    // Each case needs a fresh heap, since both the removal and the drain change it.
    for (const Case& c : cases) {
        IntHeap heap(8, INT_MAX);
        for (int k : {100, 50, 90, 40, 45, 80, 85}) heap.Push(k, k);
        heap.Remove(c.remove);
        EXPECT_TRUE(InHeapOrder(heap)) << c.remove;
        EXPECT_EQ(DrainKeys(heap), c.drained) << c.remove;
    }
}

TEST(KedoHeap, RandomPushPopRemoveKeepsOrder) {
    IntHeap heap(64, INT_MAX);
    std::vector<int> model;
    std::mt19937 rng(777);
    for (int step = 0; step < 3000; ++step) {
        // Pushes outnumber removals, so the heap stays deep enough for every kind of move.
        int op = int(rng() % 4);
        // A push drawn on a full heap falls through to the last branch and removes an entry; on an
        // empty heap the other draws do nothing.
        if (op <= 1 && heap.GetCount() < heap.GetCapacity()) {
            // 50 possible keys for up to 64 entries, so duplicates are bound to occur in a full
            // heap.
            int key = int(rng() % 50);
            heap.Push(key, key);
            model.push_back(key);
        } else if (op == 2 && heap.GetCount() > 0) {
            int top = heap.GetTop().key;
            EXPECT_EQ(top, *std::max_element(model.begin(), model.end()));
            heap.Pop();
            // Erases one occurrence only; which of several equal keys goes does not matter, as the
            // model holds bare keys.
            model.erase(std::find(model.begin(), model.end(), top));
        } else if (heap.GetCount() > 0) {
            int i = int(rng() % unsigned(heap.GetCount()));
            // Read before the removal, which puts another entry there. GetEntry counts from 1 and
            // Remove from 0, hence i + 1.
            int key = heap.GetEntry(i + 1).key;
            heap.Remove(i);
            model.erase(std::find(model.begin(), model.end(), key));
        }
        ASSERT_TRUE(InHeapOrder(heap)) << "step " << step;
        ASSERT_EQ(heap.GetCount(), int(model.size()));
    }
}

// Popping must leave the array exactly as taking out the top and sinking the last entry from the
// top does (Remove(0)), ties included: the drawing order of equal keys depends on it.
TEST(KedoHeap, PopArrangesEntriesAsSinkingFromTheTop) {
    // Range 3 gives keys 0 to 2, so nearly every comparison meets ties; 100000 makes them rare.
    for (int range : {3, 40, 100000}) {
        IntHeap popped(300, INT_MAX), sunk(300, INT_MAX);
        std::mt19937 rng{unsigned(range)};
        for (int step = 0; step < 4000; ++step) {
            // Testing one heap's count is enough, as the two are asserted equal after each step.
            // Once 300 entries are in, a push draw pops instead.
            if (rng() % 3 != 0 && popped.GetCount() < popped.GetCapacity()) {
                const int key = int(rng() % unsigned(range));
                // The step number is unique, so two equal keys in swapped places show up as
                // differing values.
                popped.Push(step, key);
                sunk.Push(step, key);
            } else {
                popped.Pop();
                // At position 1 nothing can climb, so this goes straight to sinking. On an empty
                // heap both calls leave things as they are.
                sunk.Remove(0);
            }
            ASSERT_EQ(popped.GetCount(), sunk.GetCount());
            for (int i = 1; i <= popped.GetCount(); ++i) {
                ASSERT_EQ(popped.GetEntry(i).key, sunk.GetEntry(i).key) << range << " " << step << " " << i;
                ASSERT_EQ(popped.GetEntry(i).value, sunk.GetEntry(i).value)
                    << range << " " << step << " " << i;
            }
        }
    }
}

TEST(KedoHeap, PushBeyondCapacityStops) {
    host::os::PanicHandler old = host::os::SetPanicHandler(ThrowingPanic);
    IntHeap heap(2, INT_MAX);
    heap.Push(1, 1);
    heap.Push(2, 2);
    EXPECT_THROW(heap.Push(3, 3), std::runtime_error);
    // The capacity check comes before the count is raised, so the refused push leaves both entries
    // in place.
    EXPECT_EQ(heap.GetCount(), 2);
    // The handler outlives the heap and would otherwise stay set for later tests. The checks above
    // are EXPECT, not ASSERT, so a failed one still reaches this line.
    host::os::SetPanicHandler(old);
}

TEST(KedoHeap, WorksInCallersArray) {
    // Capacity 4 plus the sentinel's entry 0.
    IntHeap::Entry entries[5];
    {
        // The inner scope ends the heap's life before the array is read again below.
        IntHeap heap(entries, 4, 1000);
        EXPECT_FALSE(heap.OwnsEntries());
        EXPECT_EQ(entries[0].key, 1000);
        heap.Push(7, 3);
        heap.Push(8, 4);
        EXPECT_EQ(entries[1].value, 8);
    }
    EXPECT_EQ(entries[1].value, 8); // not freed by the heap
}

TEST(KedoHeap, FloatKeysWithSentinel) {
    KedoHeap<int, float> heap(4, 2147483648.0f);
    heap.Push(0, 3.5f);
    heap.Push(1, 10.25f);
    heap.Push(2, -1.0f);
    EXPECT_EQ(heap.GetTop().value, 1);
    heap.Pop();
    // The last entry, key -1, refills the hole only after 3.5 has moved up, so value 0 is on top.
    EXPECT_EQ(heap.GetTop().value, 0);
}

} // namespace
