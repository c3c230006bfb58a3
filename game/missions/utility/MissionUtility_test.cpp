// Handles and queries: what a handle names, distances, counts near a place.
#include "game/missions/utility/MissionUtility.h"

#include "game/missions/MissionWorld_test.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace missiontest;

namespace {

using QueryTest = MissionWorldTest;

// Killing takes effect within the call: with no update in between, the handle already counts as
// destroyed. The queries then fall back to fixed answers: the origin for a position, FLT_MAX for a
// distance, -1 for a team. The origin is also a real place, so a script has to ask IsAlive before
// trusting a position.
TEST_F(QueryTest, AJustKilledUnitIsDestroyedAndNowhere) {
    const int h = Unit("tank", {5.0f, 1.0f, 2.0f});
    const int other = Unit("tank", {9.0f, 1.0f, 2.0f});
    ASSERT_TRUE(MissionUtility::IsAlive(h));
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(h, other), 4.0f);
    Object(h)->Kill();
    EXPECT_TRUE(MissionUtility::IsDestroyed(h));
    EXPECT_FALSE(MissionUtility::IsAlive(h));
    const Vector p = MissionUtility::GetPosition(h);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    // The other tank is still alive; one dead end is enough to make the distance FLT_MAX, so a
    // test for being near fails rather than passing at 0.
    EXPECT_EQ(MissionUtility::GetDistance(h, other), FLT_MAX);
    EXPECT_EQ(MissionUtility::GetTeamNum(h), -1);
    // Nothing at all: handle 0 and a number nothing has.
    for (int nothing : {0, 99999}) {
        EXPECT_EQ(MissionUtility::GetPointer(nothing), nullptr);
        EXPECT_TRUE(MissionUtility::IsDestroyed(nothing));
        EXPECT_FALSE(MissionUtility::IsAlive(nothing));
        // Every element is 0, even the last one, which is 1 in a live unit's matrix.
        for (float element : MissionUtility::GetLocation(nothing).m) EXPECT_EQ(element, 0.0f);
    }
}

// IsAlive takes a team handle as well as a unit's and agrees with IsFlockAlive: true until the
// last member dies. A handle that names no team counts as not alive.
TEST_F(QueryTest, AFlockLivesWhileAMemberLives) {
    const int a = Unit("tank");
    const int b = Unit("tank", {10.0f, 0.0f, 0.0f});
    const int flock = MakeTeam({a, b});
    EXPECT_TRUE(MissionUtility::IsAlive(flock));
    EXPECT_TRUE(MissionUtility::IsFlockAlive(flock));
    Object(a)->Kill();
    EXPECT_TRUE(MissionUtility::IsAlive(flock));
    Object(b)->Kill();
    EXPECT_FALSE(MissionUtility::IsAlive(flock));
    EXPECT_FALSE(MissionUtility::IsFlockAlive(flock));
    EXPECT_FALSE(MissionUtility::IsFlockAlive(flock + 1000));
}

// The nearest pair is the last member of one team and the third of the other, so measuring from
// first members, 50 apart, would fail. Both argument orders are checked, since the answer must not
// depend on them.
TEST_F(QueryTest, DistancesBetweenTeamsTakeTheNearestPair) {
    const int a = MakeTeam({Unit("tank", {0, 0, 0}), Unit("tank", {10, 0, 0}), Unit("tank", {20, 0, 0})});
    const int b = MakeTeam({Unit("tank", {50, 0, 0}), Unit("tank", {60, 0, 0}), Unit("tank", {23, 0, 4}),
                            Unit("tank", {200, 0, 0})});
    const int lone = Unit("tank", {-6, 0, 8});
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(a, b), 5.0f); // (20, 0, 0) to (23, 0, 4) of 12 pairs
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(b, a), 5.0f);
    // The nearest member is the one at the origin: 6 along x and 8 along z make 10.
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(lone, a), 10.0f);
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(a, lone), 10.0f);
    EXPECT_EQ(MissionUtility::GetDistance(a, 99999), FLT_MAX);
    EXPECT_EQ(MissionUtility::GetDistance(99999, lone), FLT_MAX);
    // A team without members offers no pair to measure, so the answer stays at FLT_MAX.
    const int empty = MakeTeam({});
    EXPECT_EQ(MissionUtility::GetDistance(lone, empty), FLT_MAX);
}

TEST_F(QueryTest, DistancesToPathsAndPoints) {
    Paths(PathFileWriter(6, 1).Path("route", 3).Point(0, 0, 0).Point(100, 0, 0).Point(100, 0, 100));
    // Fifty units straight above the first point: a distance to a single point counts this height,
    // while the distance to the whole path ignores it.
    const int h = Unit("tank", {0, 50, 0});
    struct Case {
        const char* path;
        // Numbers below 0 are held to the first point, but numbers from the count upwards are not
        // held to the last: they give FLT_MAX.
        int n;
        float expected;
    };
    const Case cases[] = {
        {"route", -5, 50.0f}, // n below 0: the first point
        {"route", 1, std::hypot(100.0f, 50.0f)},
        {"route", 3, FLT_MAX}, // n = count
        {"nosuchpath", 0, FLT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MissionUtility::GetDistance(h, c.path, c.n), c.expected) << c.n;
    // The whole path is measured on the ground, to its points.
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(h, "route"), 0.0f);
    // The nearest points, (0, 0, 0) and (100, 0, 0), are both about 58.3 away. Measuring to the
    // line between them would give 30, so this tells the two apart.
    const int far = Unit("tank", {50, 0, 30});
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(far, "route"), std::hypot(50.0f, 30.0f));
    // The team takes its nearest member, here the tank above the first point.
    EXPECT_FLOAT_EQ(MissionUtility::GetDistance(MakeTeam({h, far}), "route"), 0.0f);
    EXPECT_EQ(MissionUtility::GetDistance(h, "nosuchpath"), FLT_MAX);
}

TEST_F(QueryTest, CountingNearAnObject) {
    // The object at the centre is not counted: with any team and any class the answer is 3, not 4.
    const int centre = Unit("tank", {0, 0, 0}, 1);
    Unit("tank", {10, 0, 0}, 1);    // exactly at the radius
    Unit("tank", {0, 6, 8}, 2);     // 8 away on the ground, another team
    Unit("soldier", {-5, 0, 0}, 1); // another class
    Unit("tank", {0, 0, 10.5f}, 1); // outside
    struct Case {
        int team;
        const char* cls;
        int expected;
    };
    // Team -1 and a null class each mean no filter, and class names ignore case. For team 1 the
    // tank at 10 and the soldier count, making 2; for "TANK" the tanks of both teams do.
    const Case cases[] = {
        {-1, nullptr, 3}, {1, nullptr, 2}, {2, nullptr, 1}, {-1, "TANK", 2}, {1, "soldier", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(MissionUtility::CountUnitsNearObject(centre, 10.0f, c.team, c.cls), c.expected)
            << c.team << " " << (c.cls ? c.cls : "-");
    }
    EXPECT_EQ(MissionUtility::CountUnitsNearObject(99999, 10.0f, -1, nullptr), 0);
}

TEST_F(QueryTest, CountingNearAPointExaminesAtMost128) {
    Paths(PathFileWriter(6, 1).Path("spot", 1).Point(0, 0, 0));
    // The tanks fill a grid up to x 9 and z 12, so the farthest is 15 from the point and all 130
    // are within 50. Only the buffer's size can bring the count down.
    for (int i = 0; i < 130; ++i) Unit("tank", {float(i % 10), 0.0f, float(i / 10)});
    EXPECT_EQ(MissionUtility::CountUnitsNearPoint("spot", 0, 50.0f, -1, nullptr),
              MissionUtility::kRangeBuffer);
    EXPECT_EQ(MissionUtility::CountUnitsNearPoint("spot", 1, 50.0f, -1, nullptr), 0); // no point 1
    EXPECT_EQ(MissionUtility::CountUnitsNearPoint("nowhere", 0, 50.0f, -1, nullptr), 0);
}

// A number outside 0..31 is ignored and the unit keeps its old team. -1 can therefore never be
// set, which leaves it free as the answer for a unit that is gone.
TEST_F(QueryTest, TeamNumbersOnlyFromZeroTo31) {
    const int h = Unit("tank", {0, 0, 0}, 5);
    for (int bad : {32, -1, 1000}) {
        MissionUtility::SetTeamNum(h, bad);
        EXPECT_EQ(MissionUtility::GetTeamNum(h), 5) << bad;
    }
    for (int good : {0, 31}) {
        MissionUtility::SetTeamNum(h, good);
        EXPECT_EQ(MissionUtility::GetTeamNum(h), good);
    }
}

TEST_F(QueryTest, HandlesByLabelAndPlayer) {
    // The two labels differ only in case, so they collide on purpose: the lookup answers the first
    // one made while it lives, then the second.
    const int first =
        MissionUtility::CreateObjectInternal("tank", KedoQuaternion(), {0, 0, 0}, "Scout", 1, -1, -1, 0);
    const int second =
        MissionUtility::CreateObjectInternal("tank", KedoQuaternion(), {5, 0, 0}, "scout", 1, -1, -1, 0);
    EXPECT_EQ(MissionUtility::GetHandle("SCOUT"), first);
    Object(first)->Kill();
    EXPECT_EQ(MissionUtility::GetHandle("scout"), second);
    EXPECT_EQ(MissionUtility::GetHandle("nobody"), 0);
    // The cast picks the overload that takes an object; a bare nullptr would fit a text pointer
    // just as well.
    EXPECT_EQ(MissionUtility::GetHandle(static_cast<const GameObject*>(nullptr)), 0);
    gameSimWorld->SetPlayer(Object(second), 2);
    EXPECT_EQ(MissionUtility::GetPlayerHandle(2), second);
    // Slots without a player answer 0, the same handle that names nothing elsewhere.
    EXPECT_EQ(MissionUtility::GetPlayerHandle(0), 0);
    EXPECT_EQ(MissionUtility::GetPlayerHandle(7), 0);
    // The location is the world matrix, the translation last.
    const Matrix m = MissionUtility::GetLocation(second);
    // Elements 12 to 14 hold the translation, so element 12 is x, 5 for this unit.
    EXPECT_FLOAT_EQ(m.m[12], MissionUtility::GetPosition(second).x);
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);
}

} // namespace
