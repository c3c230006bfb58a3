/*
 * Checks the shared pool of emitter points through Get, AddRef and Release: the order in which
 * points come out, the fields they start with, running dry, reference counts and unhooking from a
 * chain. The fixture has the pool set up afresh for each test, so indices start at 0 and a test
 * may finish with points still taken.
 */
#include "game/environment/particles/EmitterPoint.h"

#include "engine/core/KedoRand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts with the pool as at the start of a run.
class PointPoolTest : public testing::Test {
protected:
    // A negative count makes the next Get rebuild the free stack and clear the refused count; the
    // point records themselves are not wiped.
    void SetUp() override { EmitterPoint::sNumFreeEmitterPoints = -1; }
    void TearDown() override { EmitterPoint::sNumFreeEmitterPoints = -1; }
    static EmitterPoint* Take(float time = 0.0f) { return EmitterPoint::Get({}, {1, 2, 3}, time); }
};

TEST_F(PointPoolTest, HandsOutIndicesFromZeroWithFreshFields) {
    randSeed = 7;
    // One generator step from seed 7 gives 1025555898, whose low byte, 186, is the expected seed.
    const unsigned int draw = 7u * 1664525u + 1013904223u;
    const KedoQuaternion turn(0.0f, 1.0f, 0.0f, 0.0f);
    EmitterPoint* first = EmitterPoint::Get(turn, {4, 5, 6}, 2.5f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->seed, draw & 0xff);
    EXPECT_EQ(first->time, 2.5f);
    EXPECT_EQ(first->duration, 0.0f);
    EXPECT_EQ(first->rotation.y, 1.0f);
    EXPECT_EQ(first->position.z, 6.0f);
    EXPECT_EQ(first->refs, 1);
    EXPECT_EQ(first->GetNext(), nullptr);
    EXPECT_EQ(first->GetPrev(), nullptr);
    EmitterPoint* second = Take();
    EXPECT_EQ(second->index, 1);
    // Returned points are handed out again first.
    first->Release();
    EXPECT_EQ(Take(), first);
}

// An empty pool gives null every time but says so once a shortage: when it starts, and with the
// count of refused requests when a point comes free again.
TEST_F(PointPoolTest, EmptyPoolGivesNullAndSaysSoOnceAShortage) {
    for (int i = 0; i < EmitterPoint::kPoolSize; ++i) ASSERT_NE(Take(), nullptr) << i;
    // The second round shows that the refused count starts again from zero.
    for (int shortage = 0; shortage < 2; ++shortage) {
        testing::internal::CaptureStderr();
        for (int call = 0; call < 1506; ++call) EXPECT_EQ(Take(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of emitter points!\n");
        testing::internal::CaptureStderr();
        EmitterPoint::sEmitterPointList[600].Release();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Out of emitter points: 1506 asked for while none was free\n");
        // The only free point is taken again, which leaves the pool empty for the next round.
        EXPECT_EQ(Take(), &EmitterPoint::sEmitterPointList[600]);
    }
}

TEST_F(PointPoolTest, APointWithTwoReferencesSurvivesOneRelease) {
    EmitterPoint* point = Take();
    point->AddRef();
    point->Release();
    EXPECT_EQ(point->refs, 1);
    EXPECT_NE(Take(), point);
    point->Release();
    // The last release put the point on top of the stack, ahead of those not yet handed out.
    EXPECT_EQ(Take(), point);
}

TEST_F(PointPoolTest, ReleasingTheOldestOfAChainUnhooksTheNext) {
    EmitterPoint* chain[3] = {Take(0.0f), Take(0.1f), Take(0.2f)};
    for (int i = 0; i < 2; ++i) {
        chain[i]->next = chain[i + 1]->index;
        chain[i + 1]->prev = chain[i]->index;
    }
    EXPECT_EQ(chain[1]->GetPrev(), chain[0]);
    EXPECT_EQ(chain[1]->GetNext(), chain[2]);
    // Release clears only the follower's prev; the link between the two later points stays.
    chain[0]->Release();
    EXPECT_EQ(chain[1]->prev, -1);
    EXPECT_EQ(chain[1]->GetPrev(), nullptr);
    EXPECT_EQ(chain[1]->GetNext(), chain[2]);
    EXPECT_EQ(chain[2]->GetPrev(), chain[1]);
}

} // namespace
