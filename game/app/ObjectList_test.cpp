#include "game/app/ObjectList.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "game/objects/model/GameObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ObjectListTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    void TearDown() override {
        list.RemoveAll();
        for (GameObject* o : mine) o->Release();
    }

    // Objects 1..n, each registered; the test keeps one reference of its own.
    void Make(int n) {
        for (int i = 1; i <= n; ++i) {
            auto* o = new (true) GameObject;
            o->SetSeqNo(unsigned(i));
            o->SetNameCRC(unsigned(1000 + i));
            EXPECT_TRUE(list.Add(o));
            mine.push_back(o);
        }
    }
    void KillSeq(unsigned seq) { mine[seq - 1]->Kill(); }
    bool Registered(unsigned seq) const { return list.Find(seq) != nullptr; }

    ObjectList list;
    std::vector<GameObject*> mine;
};

} // namespace

TEST_F(ObjectListTest, ASmallRegistryIsReapedWhole) {
    Make(15);
    KillSeq(2);
    KillSeq(9);
    KillSeq(15);
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 12);
    EXPECT_FALSE(Registered(2));
    EXPECT_FALSE(Registered(9));
    EXPECT_FALSE(Registered(15));
    EXPECT_EQ(mine[1]->GetRefCount(), 1); // only the test's own reference is left
}

TEST_F(ObjectListTest, ALargeRegistryIsSwept16PerTurnInOrder) {
    Make(40);
    // Everyone is dead: each turn removes exactly the 16 the cursor reaches.
    for (GameObject* o : mine) o->Kill();
    list.Simulate(); // 1..16
    EXPECT_EQ(list.GetCount(), 24);
    EXPECT_FALSE(Registered(16));
    EXPECT_TRUE(Registered(17));
    list.Simulate(); // 17..32
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_TRUE(Registered(33));
    EXPECT_FALSE(Registered(32));
    list.Simulate(); // fewer than 16 left: the whole rest
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ObjectListTest, TheCursorWrapsToTheFront) {
    Make(40);
    list.Simulate(); // 1..16, all alive
    list.Simulate(); // 17..32
    // Now 33..40 then 1..8 are examined: kill 35 and 5 (in that sweep) and 20 (not in it).
    KillSeq(35);
    KillSeq(5);
    KillSeq(20);
    list.Simulate();
    EXPECT_FALSE(Registered(35));
    EXPECT_FALSE(Registered(5));
    EXPECT_TRUE(Registered(20));
    EXPECT_EQ(list.GetCount(), 38);
}

TEST_F(ObjectListTest, ExactlySixteenAllDead) {
    Make(16);
    for (GameObject* o : mine) o->Kill();
    list.Simulate();
    EXPECT_EQ(list.GetCount(), 0);
    list.Simulate(); // an empty registry with a stale cursor does nothing
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ObjectListTest, DuplicateSequenceKeepsTheFirst) {
    Make(1);
    auto* twin = new (true) GameObject;
    twin->SetSeqNo(1);
    EXPECT_FALSE(list.Add(twin));
    EXPECT_EQ(twin->GetRefCount(), 1);
    EXPECT_EQ(list.FindSequence(1), mine[0]);
    twin->Release();
}

TEST_F(ObjectListTest, FindingDeadObjects) {
    Make(3);
    KillSeq(2);
    EXPECT_EQ(list.FindSequence(2), nullptr);
    EXPECT_EQ(list.FindNameCRC(1002), mine[1]); // still found by name
    EXPECT_EQ(list.FindSequence(99), nullptr);
    EXPECT_EQ(list.FindNameCRC(4242), nullptr);
}

TEST_F(ObjectListTest, SequenceNumbersSurviveRemoveAll) {
    EXPECT_EQ(list.TakeSequence(), 1u);
    EXPECT_EQ(list.TakeSequence(), 2u);
    Make(2);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNextSequence(), 3u);
}

// Numbers from every range the look-up serves: small, sparse, either side of the table's limit and
// the largest. Each is found while registered, not once reaped, and a newcomer given a reaped
// number is found in its place.
TEST_F(ObjectListTest, FindsByAnyNumberAndForgetsTheReaped) {
    const unsigned numbers[] = {1u,         2u, 901u, ObjectList::kTableLimit - 1, ObjectList::kTableLimit,
                                0xFFFFFFFFu};
    std::vector<GameObject*> placed;
    for (unsigned seq : numbers) {
        auto* o = new (true) GameObject;
        o->SetSeqNo(seq);
        ASSERT_TRUE(list.Add(o));
        placed.push_back(o);
    }
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(list.FindSequence(numbers[i]), placed[i]) << i;
    EXPECT_EQ(list.FindSequence(3), nullptr);
    EXPECT_EQ(list.FindSequence(ObjectList::kTableLimit + 1), nullptr);

    for (GameObject* o : placed) o->Kill();
    list.Simulate(); // a small registry: every dead object goes
    EXPECT_EQ(list.GetCount(), 0);
    std::vector<GameObject*> newcomers;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(list.FindSequence(numbers[i]), nullptr) << i;
        auto* o = new (true) GameObject;
        o->SetSeqNo(numbers[i]);
        ASSERT_TRUE(list.Add(o));
        newcomers.push_back(o);
    }
    for (std::size_t i = 0; i < newcomers.size(); ++i)
        EXPECT_EQ(list.FindSequence(numbers[i]), newcomers[i]) << i;
    list.RemoveAll();
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(list.FindSequence(numbers[i]), nullptr) << i;
    for (GameObject* o : placed) o->Release();
    for (GameObject* o : newcomers) o->Release();
}
