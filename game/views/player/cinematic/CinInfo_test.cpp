/*
 * Checks the key nodes' chain handling and the way a target node finds its object. The plain tests
 * build chains of position nodes on the heap and free them through the head; the fixture tests
 * keep their nodes on the stack and use the simulation world for the lookup.
 */
#include "game/views/player/cinematic/CinInfo.h"

#include "game/views/player/cinematic/CinPosition.h"
#include "game/views/player/cinematic/CinTarget.h"
#include "game/views/player/cinematic/CinematicFixture_test.h"

#include <gtest/gtest.h>

namespace {

using KeyNodeTest = cinematictest::CinematicTest;

// A node that counts its deletions.
class CountedNode : public CinPosition {
public:
    CountedNode(int& deletions) : CinPosition({0, 0, 0}, 1.0f, 1, 0.0f, {0, 0, 0}), count(deletions) {}
    ~CountedNode() override { ++count; }
    // Refers to the test's counter, which has to outlive the chain.
    int& count;
};

TEST(CinInfo, AppendTimeGoesToTheLastNodeOfTheChain) {
    struct Case {
        int length;
    };
    for (const Case c : {Case{1}, Case{2}, Case{5}}) {
        SCOPED_TRACE(c.length);
        auto* head = new CinPosition({0, 0, 0}, 1.0f, 1, 0.5f, {0, 0, 0});
        for (int i = 1; i < c.length; ++i)
            head->SetNext(new CinPosition({float(i), 0, 0}, 1.0f, 1, 0.5f, {0, 0, 0}));
        head->AppendTime(2.0f);
        int index = 0;
        // The last node ends with 0.5 + 2.0 = 2.5 seconds and those before it keep 0.5; a chain of
        // one has the head as its last node.
        for (CinInfo* n = head; n; n = n->GetNext(), ++index)
            EXPECT_FLOAT_EQ(n->GetHold(), index == c.length - 1 ? 2.5f : 0.5f) << index;
        delete head;
    }
}

TEST(CinInfo, DeletingTheHeadDeletesEveryNodeOnce) {
    for (int length : {1, 2, 10, 5000}) {
        SCOPED_TRACE(length);
        int deletions = 0;
        auto* head = new CountedNode(deletions);
        // Appending at the tail keeps each SetNext short; from the head, 5000 nodes would take
        // about 12.5 million steps.
        CinInfo* last = head;
        for (int i = 1; i < length; ++i) {
            auto* node = new CountedNode(deletions);
            last->SetNext(node);
            last = node;
        }
        delete head;
        EXPECT_EQ(deletions, length);
    }
}

TEST(CinInfo, VelocityPointsToTheNextNodeOnlyWithoutHold) {
    // The difference is (4 - 1, 2 - 2, 7 - 3) = (3, 0, 4). The second node gives zero on two
    // grounds: it holds for a second and has no successor.
    auto* a = new CinPosition({1, 2, 3}, 1.0f, 1, 0.0f, {0, 0, 0});
    a->SetNext(new CinPosition({4, 2, 7}, 1.0f, 1, 1.0f, {0, 0, 0}));
    const KedoVector3 v = a->GetVelocity();
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 4.0f);
    const KedoVector3 last = a->GetNext()->GetVelocity();
    EXPECT_FLOAT_EQ(last.x, 0.0f);
    delete a;
}

TEST_F(KeyNodeTest, TargetFindsItsObjectOnceItExists) {
    const unsigned int crc = CalcStrCRC("late_unit", 0);
    // Built before the unit exists, so the lookup in the constructor finds nothing and a later
    // getter has to repeat it.
    CinTarget node(crc, KedoVector3(1, 2, 3), 1.0f, 1, 0.0f);
    EXPECT_EQ(node.GetTarget(), nullptr);
    EXPECT_FALSE(node.Track());
    const KedoVector3 none = node.GetPosition();
    EXPECT_FLOAT_EQ(none.x, 0.0f);
    EXPECT_FLOAT_EQ(none.y, 0.0f);
    EXPECT_FLOAT_EQ(none.z, 0.0f);
    GameObject* unit = Named("late_unit", KedoVector3(10, 20, 30));
    ASSERT_EQ(unit->GetNameCRC(), crc);
    EXPECT_EQ(node.GetTarget(), unit);
    EXPECT_TRUE(node.Track());
    const KedoVector3 p = node.GetPosition();
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.z, 30.0f);
    // The offset is the node's own, not added to the position.
    EXPECT_FLOAT_EQ(node.GetOffset().y, 2.0f);
}

TEST_F(KeyNodeTest, TargetFindsPlayerZerosUnitOutsideTheRegistry) {
    GameObject* unit = Named("hero_craft", KedoVector3(5, 0, 5), false);
    gameSimWorld->SetPlayer(unit, 0);
    // Makes sure that the registry cannot answer, so a match can come only from the player slot.
    ASSERT_EQ(gameSimWorld->GetObjectList().FindNameCRC(unit->GetNameCRC()), nullptr);
    CinTarget node(unit->GetNameCRC(), KedoVector3(0, 0, 0), 1.0f, 1, 0.0f);
    EXPECT_EQ(node.GetTarget(), unit);
    gameSimWorld->SetPlayer(nullptr, 0);
}

} // namespace
