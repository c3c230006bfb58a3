// The world's queries: nearest hit along a segment, range queries, and the services for new shots.
#include "game/objects/model/PhysicsQueries.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/model/PhysicsManagerIndex.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

using namespace physicstest;

namespace {

class PhysicsQueriesTest : public PhysicsWorldTest {
protected:
    // A box of half-size 1 that queries see.
    GameObject* AddBox(const char* name, const KedoVector3& position) { return Add(name, position); }

    // GetObjectsInRange's rule, candidate by candidate in the grid's walk: a live recipient other
    // than the excluded one whose square of half-size its grid radius overlaps the query's square.
    std::vector<KedoObject*> PlainInRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                                          int capacity) const {
        struct PlainRange {
            const KedoObject* excluded;
            KedoVector3 min, max;
            int capacity;
            std::vector<KedoObject*> found;
        };
        const KedoVector3 r(radius, radius, radius);
        PlainRange p{excluded, centre - r, centre + r, capacity, {}};
        manager->GetTreeGrid().Get(
            p.min, p.max,
            [](const TreeGridObject* filed, void* data) {
                auto& p = *static_cast<PlainRange*>(data);
                const auto* record = static_cast<const PhysicsManagerObject*>(filed);
                KedoObject* o = record->GetObject();
                const KedoVector3 c = o->GetPosition();
                const float g = record->gridRadius;
                if (o != p.excluded && o->IsLive() && o->GetTransform() &&
                    o->GetTransform()->IsCollidable() && c.x + g >= p.min.x && c.x - g <= p.max.x &&
                    c.z + g >= p.min.z && c.z - g <= p.max.z)
                    p.found.push_back(o);
                return int(p.found.size()) < p.capacity;
            },
            &p);
        return p.found;
    }
    // RayHit's answer by the plain rule over the grid's walk, to compare with to the bit.
    struct Answer {
        float fraction;
        KedoObject* hit;
        KedoVector3 normal;
    };
    struct Plain {
        const KedoObject* ignore;
        KedoVector3 start, direction, normal;
        float remaining, fraction;
        KedoObject* hit;
    };
    // The rule, candidate by candidate: a live recipient other than the ignored one, whose centre is
    // within 0.5 + its reach radius of the segment as cut back so far, is tested by its shape.
    static bool PlainStep(const TreeGridObject* filed, void* data) {
        auto& p = *static_cast<Plain*>(data);
        const auto* record = static_cast<const PhysicsManagerObject*>(filed);
        KedoObject* o = record->GetObject();
        if (o == p.ignore || !o->IsLive() || !o->GetTransform() || !o->GetTransform()->IsCollidable())
            return true;
        const float reach = 0.5f + record->GetReachRadius();
        const KedoVector3 c = o->GetPosition();
        const float along = std::clamp(DotProduct(c - p.start, p.direction), 0.0f, p.remaining);
        const KedoVector3 off = c - (p.start + p.direction * along);
        if (DotProduct(off, off) > reach * reach) return true;
        float f = 0.0f;
        KedoVector3 n = -p.direction;
        if (const KedoCollision* shape = o->GetCollision()) {
            KedoVector3 local(0, 0, 0);
            f = shape->RayHit(o->GetLocalPosition(p.start),
                              o->GetLocalPosition(p.start + p.direction * p.remaining), local);
            if (f >= 0.0f && f < 1.0f && DotProduct(local, local) > 0.0f)
                n = o->GetWorldDirection(Normalize(local));
        }
        if (f >= 0.0f && f < 1.0f) {
            p.remaining *= f;
            p.fraction *= f;
            p.hit = o;
            p.normal = n;
        }
        return p.fraction > 0.0f;
    }
    Answer PlainRayHit(const KedoObject* ignore, const KedoVector3& s, const KedoVector3& e) const {
        const KedoVector3 d = e - s;
        const float length = std::sqrt(DotProduct(d, d));
        Plain p{ignore, s,      length > 0.0001f ? d * (1.0f / length) : KedoVector3(0, 1, 0), {}, length,
                1.0f,   nullptr};
        KedoVector3 min, max;
        PhysicsQueries::SegmentBox(s, e, min, max);
        manager->GetTreeGrid().Get(min, max, PlainStep, &p);
        return p.hit ? Answer{p.fraction, p.hit, p.normal} : Answer{1.0f, nullptr, {9, 9, 9}};
    }
    // RayHit against the plain rule, to the bit; the object hit.
    KedoObject* ExpectRayHitAsPlain(const KedoObject* ignore, const KedoVector3& s,
                                    const KedoVector3& e) const {
        const Answer want = PlainRayHit(ignore, s, e);
        KedoObject* hit = nullptr;
        KedoVector3 normal(9, 9, 9);
        const float f = manager->RayHit(ignore, &hit, s, e, normal);
        EXPECT_EQ(std::memcmp(&f, &want.fraction, sizeof f), 0) << f << " " << want.fraction;
        EXPECT_EQ(hit, want.hit);
        EXPECT_EQ(std::memcmp(&normal, &want.normal, sizeof normal), 0);
        return hit;
    }
    std::vector<KedoObject*> InRange(const KedoObject* excluded, const KedoVector3& centre, float radius,
                                     int capacity) const {
        std::vector<KedoObject*> found(size_t(std::max(capacity, 0)) + 1, nullptr);
        const int n = manager->GetObjectsInRange(excluded, centre, radius, found.data(), capacity);
        EXPECT_EQ(found[size_t(std::max(n, 0))], nullptr); // nothing written past the count
        found.resize(size_t(std::max(n, 0)));
        return found;
    }
    // GetTeamsInRange against the whole list with the other teams taken out.
    void ExpectTeamsAsFiltered(uint32_t teams, const KedoObject* excluded, const KedoVector3& centre,
                               float radius, int capacity) const {
        std::vector<KedoObject*> want;
        for (KedoObject* o : PlainInRange(excluded, centre, radius, capacity)) {
            const int team = static_cast<GameObject*>(o)->GetTeam();
            if (team >= 0 && team < 32 && (teams >> team & 1u)) want.push_back(o);
        }
        std::vector<KedoObject*> found(size_t(std::max(capacity, 0)), nullptr);
        const int n = PhysicsQueries::GetTeamsInRange(*manager, teams, excluded, centre, radius, found.data(),
                                                      capacity);
        ASSERT_GE(n, 0);
        found.resize(size_t(n));
        EXPECT_EQ(found, want);
    }
};

} // namespace

TEST_F(PhysicsQueriesTest, RayHitReportsTheNearerObjectWhateverTheGridOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        GameObject* near = nullptr;
        GameObject* far = nullptr;
        if (nearFirst) {
            near = AddBox("near", {5, 0, 0});
            far = AddBox("far", {10, 0, 0});
        } else {
            far = AddBox("far", {10, 0, 0});
            near = AddBox("near", {5, 0, 0});
        }
        KedoObject* hit = nullptr;
        KedoVector3 normal(9, 9, 9);
        EXPECT_FLOAT_EQ(manager->RayHit(nullptr, &hit, {0, 0, 0}, {20, 0, 0}, normal), 4.0f / 20.0f);
        EXPECT_EQ(hit, near);
        ExpectVector(normal, {-1, 0, 0});

        // The ignored object is never reported, even when the segment starts inside it.
        hit = nullptr;
        EXPECT_FLOAT_EQ(manager->RayHit(near, &hit, {5, 0, 0}, {20, 0, 0}, normal), 4.0f / 15.0f);
        EXPECT_EQ(hit, far);
        EXPECT_TRUE(manager->RayTest(near, {5, 0, 0}, {20, 0, 0}));
        EXPECT_FALSE(manager->RayTest(far, {11.5f, 0, 0}, {20, 0, 0}));
        manager->RemoveAll();
    }
}

TEST_F(PhysicsQueriesTest, RayHitOfNothingLeavesTheOutputsAlone) {
    AddBox("box", {10, 0, 0});
    GameObject* ghost = AddBox("ghost", {5, 0, 0});
    ghost->GetTransform()->SetFlags(KedoTransform::kActive); // not a recipient
    KedoObject* hit = ghost;
    KedoVector3 normal(9, 9, 9);
    EXPECT_EQ(manager->RayHit(nullptr, &hit, {0, 0, 5}, {20, 0, 5}, normal), 1.0f);
    EXPECT_EQ(hit, ghost);
    ExpectVector(normal, {9, 9, 9});
    EXPECT_FALSE(manager->RayTest(nullptr, {0, 0, 0}, {7, 0, 0}));
}

TEST_F(PhysicsQueriesTest, ATinySegmentPointsUp) {
    // A shapeless object is met where the segment starts, facing back along it: so its normal
    // shows the direction the segment was given.
    struct Case {
        KedoVector3 end;
        KedoVector3 normal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, -1, 0}}, {{0.00005f, 0, 0}, {0, -1, 0}}, {{0.5f, 0, 0}, {-1, 0, 0}}};
    GameObject* o = Add("shapeless", {0, 0, 0}, {0, 0, 0}, {0, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.x);
        KedoObject* hit = nullptr;
        KedoVector3 normal(9, 9, 9);
        EXPECT_EQ(manager->RayHit(nullptr, &hit, {0, 0, 0}, c.end, normal), 0.0f);
        EXPECT_EQ(hit, o);
        ExpectVector(normal, c.normal);
    }
}

// A shapeless recipient is met where the segment starts as soon as its centre is within reach of
// the segment: no more than 0.5 + its reach radius from it, in the arithmetic the rule is written in.
// Centres on either side of that boundary, by steps of a few parts in ten million, beside, beyond
// the ends of, above and below segments of every kind: the answer is the rule's every time.
TEST_F(PhysicsQueriesTest, RayHitMeetsACentreExactlyAtTheEdgeOfReach) {
    auto withinReach = [](const KedoVector3& s, const KedoVector3& e, const KedoVector3& c, float reach) {
        const KedoVector3 d = e - s;
        const float length = std::sqrt(DotProduct(d, d));
        const KedoVector3 direction = length > 0.0001f ? d * (1.0f / length) : KedoVector3(0, 1, 0);
        const float along = std::clamp(DotProduct(c - s, direction), 0.0f, length);
        const KedoVector3 off = c - (s + direction * along);
        return !(DotProduct(off, off) > reach * reach);
    };
    struct Case {
        const char* what;
        KedoVector3 start, end;
        KedoVector3 from; // the segment's point nearest the centres
        KedoVector3 away; // unit direction from there to the centres
    };
    const float r = 0.70710677f;
    const Case cases[] = {
        {"beside", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 0, 1}},
        {"beyond the end", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {1, 0, 0}},
        {"before the start", {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
        {"above", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 1, 0}},
        {"beyond a corner", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {r, 0, -r}},
        {"below a probe", {30.25f, 12, -7.5f}, {30.25f, -6, -7.5f}, {30.25f, -6, -7.5f}, {0, -1, 0}},
        {"far out, beside",
         {3999.7f, 12.5f, -3999.2f},
         {3990.1f, 12.5f, -3980.3f},
         {3994.9f, 12.5f, -3989.75f},
         {0, 1, 0}},
        {"far out, beyond",
         {-3990.5f, 2, 3990.5f},
         {-3999.5f, 2, 3990.5f},
         {-3999.5f, 2, 3990.5f},
         {-1, 0, 0}},
        {"no length, across", {1000.3f, 5, -20.7f}, {1000.3f, 5, -20.7f}, {1000.3f, 5, -20.7f}, {0, 0, -1}},
        {"no length, above", {1000.3f, 5, -20.7f}, {1000.3f, 5, -20.7f}, {1000.3f, 5, -20.7f}, {0, 1, 0}},
        // Too short to have a direction, the segment points up, as far as its length.
        {"too short to point, above", {-7, 1, 7}, {-7.00005f, 1, 7}, {-7, 1.00005f, 7}, {0, 1, 0}},
        {"too short to point, beside", {-7, 1, 7}, {-7.00005f, 1, 7}, {-7, 1, 7}, {0, 0, 1}},
    };
    const float reachRadii[] = {2.3f, 0.0f, 37.0f, -0.5f, -3.0f};
    GameObject* o = Add("shapeless", {0, 0, 0}, {0, 0, 0}, {0, 1, 1});
    for (const Case& c : cases) {
        for (float reachRadius : reachRadii) {
            SCOPED_TRACE(testing::Message() << c.what << ", reach radius " << reachRadius);
            const float reach = 0.5f + reachRadius;
            int met = 0, missed = 0;
            // About one unit in the last place of the reach or of the coordinates, whichever is larger.
            const float step = 1.2e-7f * std::max({std::fabs(reach), std::fabs(c.from.x), std::fabs(c.from.y),
                                                   std::fabs(c.from.z)});
            for (int k = -24; k <= 24; ++k) {
                const KedoVector3 centre = c.from + c.away * (std::fabs(reach) + float(k) * step);
                manager->Remove(o);
                o->SetPosition(centre);
                ASSERT_TRUE(manager->Add(o));
                manager->Find(o)->SetReachRadius(reachRadius);
                KedoObject* hit = nullptr;
                KedoVector3 normal;
                const float f = manager->RayHit(nullptr, &hit, c.start, c.end, normal);
                const bool expected = withinReach(c.start, c.end, centre, reach);
                EXPECT_EQ(f == 0.0f && hit == o, expected) << "step " << k;
                (expected ? met : missed) += 1;
            }
            // The steps crossed the edge; with no reach at all only a centre on the segment is met.
            EXPECT_GT(met, 0);
            if (reach != 0.0f) {
                EXPECT_GT(missed, 0);
            }
        }
    }
}

// RayHit's walk turns most candidates away early (outside the segment's box by more than their
// reach, the box kept apart from the walk's context, the object's frame built once for both ends),
// and finds them through the index of present positions rather than the grid's cells; none of that
// may change an answer. A crowd with turned, shapeless, ghost and stacked members (exact ties), some
// reaching wider than the index's cells, members moved without being refiled (the grid still has
// them where they were) and members refiled, and segments of every kind, each answered as the rule
// says when every candidate of the grid's walk, in its order, is given the plain test: same
// fraction, object and normal, to the bit. RayTest, which shares the frame arithmetic, and the range
// query answer as their own plain rules.
TEST_F(PhysicsQueriesTest, RayHitAnswersAsThePlainRuleOverACrowd) {

    // A generator of the test's own: the game's shared one records its draws.
    // RayTest's rule: some live recipient other than the ignored one has its shape crossed.
    struct PlainTest {
        const KedoObject* ignore;
        KedoVector3 start, end;
        bool crossed;
    };
    auto plainTestStep = [](const TreeGridObject* filed, void* data) {
        auto& p = *static_cast<PlainTest*>(data);
        const KedoObject* o = static_cast<const PhysicsManagerObject*>(filed)->GetObject();
        if (o == p.ignore || !o->IsLive() || !o->GetTransform() || !o->GetTransform()->IsCollidable())
            return true;
        const KedoCollision* shape = o->GetCollision();
        p.crossed = shape && shape->RayTest(o->GetLocalPosition(p.start), o->GetLocalPosition(p.end));
        return !p.crossed;
    };
    auto plainRayTest = [&](const KedoObject* ignore, const KedoVector3& s, const KedoVector3& e) {
        PlainTest p{ignore, s, e, false};
        KedoVector3 min, max;
        PhysicsQueries::SegmentBox(s, e, min, max);
        manager->GetTreeGrid().Get(min, max, plainTestStep, &p);
        return p.crossed;
    };

    std::mt19937 random(20261216);
    auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * float(random() >> 8) / 16777216.0f;
    };
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 120; ++i) {
        const int kind = i % 8;
        KedoVector3 at(uniform(-90, 90), uniform(-3, 3), uniform(-90, 90));
        if (kind == 7 && !crowd.empty()) at = crowd.back()->GetPosition(); // a tie with the one before
        const Shape shape =
            kind == 5 ? Shape{0} : Shape{PhysicsManager::kShapeSphere, uniform(0.2f, 4), uniform(0.2f, 3)};
        GameObject* o = Add("crowd", at, {0, 0, 0}, shape);
        const KedoVector3 axis = Normalize(KedoVector3(uniform(-1, 1), uniform(0.1f, 1), uniform(-1, 1)));
        const float half = uniform(-1.5f, 1.5f);
        o->SetRotation(KedoQuaternion(axis.x * std::sin(half), axis.y * std::sin(half),
                                      axis.z * std::sin(half), std::cos(half)));
        if (kind == 6) o->GetTransform()->SetFlags(KedoTransform::kActive); // a ghost: not a recipient
        if (i % 17 == 3) o->Kill(); // dead, still filed: not a recipient either
        if (i % 23 == 0) manager->Find(o)->SetReachRadius(uniform(16, 40)); // wider than an index cell
        crowd.push_back(o);
    }
    int hits = 0, checked = 0, moved = 0;
    for (int i = 0; i < 3000; ++i) {
        // Objects move between steps without being refiled; a step refiles them where they are.
        if (i % 4 == 0) {
            GameObject* o = crowd[size_t(random()) % crowd.size()];
            const float far = i % 8 == 0 ? 70.0f : 20.0f;
            o->SetPosition(o->GetPosition() +
                           KedoVector3(uniform(-far, far), uniform(-1, 1), uniform(-far, far)));
            ++moved;
        } else if (i % 50 == 1) {
            GameObject* o = crowd[size_t(random()) % crowd.size()];
            manager->PhysicsMove(o, o->GetObjectMatrix());
        }
        const KedoVector3 s(uniform(-100, 100), uniform(-6, 6), uniform(-100, 100));
        KedoVector3 e;
        switch (i % 5) {
        case 0:
            e = s - KedoVector3(0, uniform(0, 12), 0);
            break; // a probe down
        case 1:
            e = s + KedoVector3(uniform(-8, 8), uniform(-2, 2), uniform(-8, 8));
            break; // short
        case 2:
            e = KedoVector3(uniform(-100, 100), uniform(-6, 6), uniform(-100, 100));
            break; // across
        case 3:
            e = s;
            break; // no length
        default:
            e = crowd[size_t(i) % crowd.size()]->GetPosition();
            break; // at a member
        }
        const KedoObject* ignore = i % 3 == 0 ? crowd[size_t(i * 7) % crowd.size()] : nullptr;
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const bool hit = ExpectRayHitAsPlain(ignore, s, e) != nullptr;
        EXPECT_EQ(manager->RayTest(ignore, s, e), plainRayTest(ignore, s, e));
        // Ranges around the segment's start, of a unit's size mostly, now and then one too wide for
        // the index; now and then the list is cut short.
        const float radius = i % 7 == 0 ? uniform(30, 120) : uniform(0, 12);
        const int capacity = i % 3 == 0 ? 2 : 50;
        EXPECT_EQ(InRange(ignore, s, radius, capacity), PlainInRange(ignore, s, radius, capacity));
        hits += hit;
        ++checked;
    }
    // The crowd was met often enough, and missed often enough, to mean something.
    EXPECT_GT(hits, checked / 10);
    EXPECT_LT(hits, checked * 9 / 10);
    EXPECT_GT(moved, 0);
}

// More candidates near a query than the index's gathering holds: the answer is still the walk's, in
// its order, however the query gets it. A crowd stacked on one spot, some members moved off it and
// back without refiling, then filed again in another order.
TEST_F(PhysicsQueriesTest, AStackedCrowdIsListedInTheWalksOrder) {
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 150; ++i)
        crowd.push_back(AddBox("stacked", {float(i % 9) * 0.2f, 0, float(i / 9) * 0.2f}));
    for (int i = 0; i < 150; i += 7) crowd[size_t(i)]->SetPosition({300, 0, 300});
    for (int i = 0; i < 150; i += 14) crowd[size_t(i)]->SetPosition({1, 0, 1});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int capacity : {1, 40, 100, 128, 129, 200}) {
            SCOPED_TRACE(capacity);
            EXPECT_EQ(InRange(nullptr, {1, 0, 1}, 2, capacity),
                      PlainInRange(nullptr, {1, 0, 1}, 2, capacity));
            EXPECT_EQ(InRange(crowd[3], {300, 0, 300}, 5, capacity),
                      PlainInRange(crowd[3], {300, 0, 300}, 5, capacity));
        }
        EXPECT_EQ(InRange(nullptr, {1, 0, 1}, 2, 200).size(), 139u);
        // Down through the stack, across it, and along it, where members tie.
        const KedoVector3 segments[][2] = {
            {{1.1f, 5, 1.1f}, {1.1f, -5, 1.1f}}, {{-3, 0.5f, 1}, {4, 0.5f, 1}}, {{1, 0, -2}, {1, 0, 4}}};
        for (const auto& segment : segments) {
            EXPECT_NE(ExpectRayHitAsPlain(nullptr, segment[0], segment[1]), nullptr);
        }
        // Refiled in reverse: the walk's order within a cell changes, and the answers follow it.
        for (auto it = crowd.rbegin(); it != crowd.rend(); ++it)
            manager->PhysicsMove(*it, (*it)->GetObjectMatrix());
    }
}

// Range queries of every size, from a body's contact range to the closest-enemy search, list what
// the grid's walk lists, in its order: in a crowd laid along the borders of the grid's finest cells
// (every 62.5 units from the world's edge at -4000), many to one cell, at the world's edge, some large
// enough to be filed on coarser levels or at the top, some not recipients or dead, members moved
// without refiling; squares that end exactly on a member's; lists cut short. The list of some teams'
// objects is the same list, filtered.
TEST_F(PhysicsQueriesTest, RangeQueriesOfEverySizeListWhatTheWalkLists) {
    std::mt19937 random(20261217);
    auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * float(random() >> 8) / 16777216.0f;
    };
    auto border = [&] { return 62.5f * float(int(uniform(-5, 5))) + uniform(-0.5f, 0.5f); };
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 240; ++i) {
        KedoVector3 at;
        switch (i % 6) {
        case 0:
            at = KedoVector3(border(), 0, uniform(-300, 300));
            break;
        case 1:
            at = KedoVector3(uniform(-300, 300), 0, border());
            break;
        case 2:
            at = KedoVector3(uniform(20, 22), 0, uniform(20, 22)); // a crowded cell
            break;
        case 3:
            at = KedoVector3(4000.0f - uniform(0, 3), 0, uniform(-200, 200)); // the world's edge
            break;
        default:
            at = KedoVector3(uniform(-600, 600), uniform(-5, 5), uniform(-600, 600));
            break;
        }
        // Mostly units; now and then one filed a level up, or at the top.
        const float size = i % 37 == 0 ? 4500.0f : i % 13 == 0 ? 70.0f : uniform(0.2f, 4);
        GameObject* o = Add("crowd", at, {0, 0, 0}, Shape{PhysicsManager::kShapeSphere, size, 1});
        if (i % 11 == 5) o->GetTransform()->SetFlags(KedoTransform::kActive); // not a recipient
        if (i % 29 == 7) o->Kill();
        // Teams 0 to 4, and now and then one beyond the table or below it.
        o->SetTeam(i % 23 == 3 ? 40 : i % 31 == 4 ? -1 : i % 5);
        crowd.push_back(o);
    }
    const uint32_t teamSets[] = {0u, 1u << 1, (1u << 2) | (1u << 4), ~0u};
    const float radii[] = {0, 1.5f, 6, 31.25f, 62.5f, 120, 150, 400, 800, 5000};
    const int capacities[] = {1, 50, 128, 512};
    int listed = 0, cut = 0, wantedListed = 0, noneWanted = 0;
    for (int q = 0; q < 1200; ++q) {
        // Objects move between steps without being refiled, some across cells and some beyond the
        // cells a walk visits around their own; steps refile some.
        GameObject* moved = crowd[size_t(random()) % crowd.size()];
        const float far = q % 9 == 0 ? 300.0f : 70.0f;
        if (q % 3 == 0)
            moved->SetPosition(moved->GetPosition() + KedoVector3(uniform(-far, far), 0, uniform(-far, far)));
        else if (q % 3 == 1)
            manager->PhysicsMove(moved, moved->GetObjectMatrix());
        if (q % 7 == 3) moved->SetTeam((moved->GetTeam() + 3) % 6); // team 5 in no set but the last
        const float radius = radii[size_t(q) % std::size(radii)];
        const int capacity = capacities[size_t(q / 10) % std::size(capacities)];
        const GameObject* member = crowd[size_t(q * 7) % crowd.size()];
        const float g = manager->Find(member)->gridRadius;
        KedoVector3 centre;
        switch (q % 4) {
        case 0: // the query's square ends on the member's
            centre = member->GetPosition() - KedoVector3(radius + g, 0, radius + g);
            break;
        case 1:
            centre = member->GetPosition();
            break;
        case 2:
            centre = KedoVector3(border(), 0, border());
            break;
        default:
            centre = KedoVector3(uniform(-4100, 4100), 0, uniform(-4100, 4100));
            break;
        }
        const KedoObject* excluded = q % 2 ? member : nullptr;
        SCOPED_TRACE(testing::Message() << "query " << q << " radius " << radius << " capacity " << capacity);
        const std::vector<KedoObject*> found = InRange(excluded, centre, radius, capacity);
        ASSERT_EQ(found, PlainInRange(excluded, centre, radius, capacity));
        // The same list with only some teams: whole or cut short, narrow or wide.
        ExpectTeamsAsFiltered(teamSets[size_t(q) % std::size(teamSets)], excluded, centre, radius, capacity);
        // Whether the list could hold a wanted object: the test is shown every object of the list,
        // whatever its capacity, and no wanted object is listed when the answer is no.
        struct Shown {
            const KedoObject* wanted;
            std::vector<KedoObject*> objects;
        } shown{crowd[size_t(q * 13) % crowd.size()], {}};
        const bool any = PhysicsQueries::AnyInRange(
            manager->GetIndex(), excluded, centre, radius,
            [](KedoObject* o, void* data) {
                auto& s = *static_cast<Shown*>(data);
                s.objects.push_back(o);
                return o == s.wanted;
            },
            &shown);
        const bool listsWanted = std::find(found.begin(), found.end(), shown.wanted) != found.end();
        if (listsWanted) {
            EXPECT_TRUE(any);
        }
        if (!any) {
            for (KedoObject* o : PlainInRange(excluded, centre, radius, 4000))
                EXPECT_NE(std::find(shown.objects.begin(), shown.objects.end(), o), shown.objects.end());
        }
        wantedListed += listsWanted;
        noneWanted += !any && !shown.objects.empty();
        listed += int(found.size());
        cut += int(found.size()) == capacity;
    }
    // The queries found much, and were cut short now and then.
    EXPECT_GT(listed, 20000);
    EXPECT_GT(cut, 100);
    // Both answers were given over lists that held something.
    EXPECT_GT(wantedListed, 50);
    EXPECT_GT(noneWanted, 200);
}

TEST_F(PhysicsQueriesTest, GetObjectsInRangeStopsAtCapacityAndIgnoresHeight) {
    GameObject* centre = AddBox("centre", {0, 0, 0});
    for (int i = 0; i < 5; ++i) AddBox("around", {float(i) - 2.0f, 0, 3});
    GameObject* high = AddBox("high", {0, 15, -3});
    GameObject* ghost = AddBox("ghost", {1, 0, 0});
    ghost->GetTransform()->SetFlags(KedoTransform::kActive);
    GameObject* far = AddBox("far", {0, 0, 40});

    KedoObject* found[16] = {};
    EXPECT_EQ(manager->GetObjectsInRange(centre, {0, 0, 0}, 5, found, 3), 3);
    EXPECT_EQ(found[3], nullptr);
    const int n = manager->GetObjectsInRange(centre, {0, 0, 0}, 5, found, 16);
    EXPECT_EQ(n, 6);
    const std::vector<KedoObject*> listed(found, found + n);
    EXPECT_NE(std::find(listed.begin(), listed.end(), high), listed.end());
    for (KedoObject* o :
         {static_cast<KedoObject*>(centre), static_cast<KedoObject*>(ghost), static_cast<KedoObject*>(far)})
        EXPECT_EQ(std::find(listed.begin(), listed.end(), o), listed.end());
    EXPECT_EQ(manager->GetObjectsInRange(nullptr, {0, 0, 0}, 5, found, 0), 0);
}

TEST_F(PhysicsQueriesTest, GetOrdnanceInRangeSeesOnlyShots) {
    class ShotBody : public Body {
    public:
        using Body::Body;
        bool IsTypeID(unsigned int id) const override {
            return id == CalcLowerCRC("OrdnancePhysics", 0) || Body::IsTypeID(id);
        }
    };
    GameObject* shot = Make("shot", {1, 0, 0}, {0, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
    auto* body = new (true) ShotBody(shot, "shot");
    body->SetFlags(KedoTransform::kActive); // shots are seen whether recipients or not
    shot->AttachTransform(body);
    body->Release();
    ASSERT_TRUE(manager->Add(shot));
    AddBox("box", {0, 0, 0});
    KedoObject* found[4] = {};
    EXPECT_EQ(manager->GetOrdnanceInRange(nullptr, {0, 0, 0}, 5, found, 4), 1);
    EXPECT_EQ(found[0], shot);
    EXPECT_EQ(manager->GetOrdnanceInRange(shot, {0, 0, 0}, 5, found, 4), 0);
}

// A shot that is no recipient is set aside where only the shot query looks; it is taken back, and
// met by every query as the plain walk meets it, as soon as its body turns collidable or it is given
// a collidable body, wherever it has moved meanwhile. A shot that is a recipient is never set aside.
TEST_F(PhysicsQueriesTest, AShotSetAsideIsMetAgainOnceItIsARecipient) {
    class ShotBody : public Body {
    public:
        using Body::Body;
        bool IsTypeID(unsigned int id) const override {
            return id == CalcLowerCRC("OrdnancePhysics", 0) || Body::IsTypeID(id);
        }
    };
    enum Change { kNone, kFlags, kNewBody, kRecipientFromTheStart };
    for (Change change : {kNone, kFlags, kNewBody, kRecipientFromTheStart}) {
        SCOPED_TRACE(int(change));
        manager->RemoveAll();
        AddBox("before", {5, 0, 0});
        GameObject* shot = Make("shot", {20, 0, 20}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 0.5f, 0.5f});
        auto* body = new (true) ShotBody(shot, "shot");
        if (change != kRecipientFromTheStart) body->SetFlags(KedoTransform::kActive);
        shot->AttachTransform(body);
        body->Release();
        ASSERT_TRUE(manager->Add(shot));
        AddBox("after", {-5, 0, 0});
        const auto* record = static_cast<const TreeGridObject*>(manager->Find(shot));
        EXPECT_EQ(record->GetLane(), change == kRecipientFromTheStart ? 0 : PhysicsQueries::kShotLane);
        // Into another of the index's cells: the grid files it where it stood, the index follows it.
        shot->SetPosition({0, 0, 0});
        if (change == kFlags) body->SetFlags(KedoTransform::kActive | KedoTransform::kCollidable);
        if (change == kNewBody) {
            auto* solid = new (true) Body(shot, "solid");
            shot->AttachTransform(solid);
            solid->Release();
        }
        const bool recipient = change != kNone;
        EXPECT_EQ(record->GetLane(), recipient ? 0 : PhysicsQueries::kShotLane);
        // Narrow (through the index) and wide (the grid's walk) range queries, and rays.
        for (float radius : {2.0f, 400.0f}) {
            const std::vector<KedoObject*> listed = InRange(nullptr, {0, 0, 0}, radius, 8);
            EXPECT_EQ(listed, PlainInRange(nullptr, {0, 0, 0}, radius, 8));
            EXPECT_EQ(std::count(listed.begin(), listed.end(), shot), recipient ? 1 : 0);
        }
        for (const KedoVector3& from : {KedoVector3(0, 0, -3), KedoVector3(0, 0, -3000)})
            ExpectRayHitAsPlain(nullptr, from, {0, 0, 0});
        EXPECT_EQ(manager->RayTest(nullptr, {0, 0, -3}, {0, 0, 0}), recipient);
    }
}

TEST_F(PhysicsQueriesTest, AShotFiredFromBehindAWallIsStopped) {
    GameObject* firer = AddBox("firer", {0, 0, 0});
    // A ray contact keeps the kind of the last contact test.
    PhysicsContacts::mImpulseType = PhysicsContacts::kFixedSurface;
    for (bool wall : {true, false}) {
        SCOPED_TRACE(wall);
        if (wall) AddBox("wall", {5, 0, 0});
        GameObject* shot = Make("shot", {10, 0, 0}, {60, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
        // Shots are not recipients: nothing tests against them.
        shot->GetTransform()->SetFlags(KedoTransform::kActive | KedoTransform::kDynamic);
        ASSERT_TRUE(manager->Add(shot));
        EXPECT_EQ(manager->CheckInitialCollision(shot, firer), wall);
        EXPECT_EQ(manager->GetLastObj(), manager->Find(shot));
        // Stopped: the impulse of the contact on the wall's near face turned it back.
        EXPECT_EQ(BodyOf(shot)->impulses.empty(), !wall);
        manager->RemoveAll();
        ASSERT_TRUE(manager->Add(firer));
    }
}

TEST_F(PhysicsQueriesTest, PresimulateMovesANewShotInFiftiethsOfASecond) {
    struct Case {
        float seconds;
        std::vector<float> steps;
    };
    const Case cases[] = {{0.019f, {}}, {0.05f, {0.025f, 0.025f}}, {0.0f, {}}, {-1.0f, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        GameObject* shot = Add("shot", {0, 0, 0}, {10, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
        EXPECT_TRUE(manager->Presimulate(shot, c.seconds));
        EXPECT_EQ(BodyOf(shot)->dynamics, c.steps);
        EXPECT_EQ(BodyOf(shot)->kinematics, c.steps);
        EXPECT_NEAR(shot->GetPosition().x, 10.0f * 0.025f * float(c.steps.size()), 1e-5f);
        manager->RemoveAll();
    }
    // Without a record nothing moves.
    GameObject* loose = Make("loose", {0, 0, 0}, {10, 0, 0}, {PhysicsManager::kShapePoint, 0.1f, 0.1f});
    EXPECT_TRUE(manager->Presimulate(loose, 0.05f));
    EXPECT_TRUE(BodyOf(loose)->dynamics.empty());
    EXPECT_FLOAT_EQ(loose->GetPosition().x, 0.0f);
}

// An object in two worlds' managers has one watcher of its moves: the other manager's index cannot
// follow it and must still find it wherever it goes, as its grid's walk does.
TEST_F(PhysicsQueriesTest, AnObjectWhoseMovesAnotherIndexFollowsIsStillFound) {
    GameObject* o = AddBox("shared", {15.5f, 0, 15.5f});
    PhysicsManager other;
    ASSERT_TRUE(other.Add(o));
    for (const KedoVector3& at :
         {KedoVector3(16.5f, 0, 16.5f), KedoVector3(40, 0, -3), KedoVector3(15.5f, 0, 15.5f)}) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.z);
        o->SetPosition(at);
        KedoObject* found[4] = {};
        for (PhysicsManager* m : {manager, &other}) {
            ASSERT_EQ(m->GetObjectsInRange(nullptr, at, 0.5f, found, 4), 1);
            EXPECT_EQ(found[0], o);
            KedoObject* hit = nullptr;
            KedoVector3 normal;
            EXPECT_LT(m->RayHit(nullptr, &hit, at + KedoVector3(0, 5, 0), at, normal), 1.0f);
            EXPECT_EQ(hit, o);
        }
    }
    ASSERT_TRUE(other.Remove(o));
    ASSERT_TRUE(manager->Remove(o));
    EXPECT_EQ(o->GetPositionWatcher(), nullptr);
}

// A team query keeps no team an object had: a change reaches the object's record in every manager
// that holds it, on both the wide walk and the index's.
TEST_F(PhysicsQueriesTest, ATeamQueryFollowsAChangeOfTeamInEveryManager) {
    GameObject* o = AddBox("turncoat", {10, 0, 10});
    o->SetTeam(1);
    PhysicsManager other;
    ASSERT_TRUE(other.Add(o));
    o->SetTeam(2);
    for (PhysicsManager* m : {manager, &other}) {
        for (float radius : {5.0f, 1000.0f}) {
            SCOPED_TRACE(testing::Message() << (m == manager ? "world" : "other") << " radius " << radius);
            KedoObject* found[4] = {};
            EXPECT_EQ(PhysicsQueries::GetTeamsInRange(*m, 1u << 1, nullptr, {10, 0, 10}, radius, found, 4),
                      0);
            ASSERT_EQ(PhysicsQueries::GetTeamsInRange(*m, 1u << 2, nullptr, {10, 0, 10}, radius, found, 4),
                      1);
            EXPECT_EQ(found[0], o);
        }
    }
    ASSERT_TRUE(other.Remove(o));
}

// The index's cells grow by the largest reach listed in a cell: a record whose reach grows is met
// by queries that the smaller reach kept away, and the growth falls back when it shrinks or leaves.
TEST_F(PhysicsQueriesTest, TheIndexFollowsTheLargestReachOfItsCells) {
    const PhysicsManagerIndex& index = manager->GetIndex();
    GameObject* small = Add("small", {0, 0, 0}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 0.5f, 0.5f});
    const int smallClass = index.GetLargestReachClass();
    EXPECT_GE(smallClass, 1);
    EXPECT_LE(smallClass, 3);
    // A shapeless object, met where a segment starts once its centre is within reach; the index's
    // cells are 16 units, and the probe's cell is the next one.
    GameObject* big = Add("big", {47, 0, 40}, {0, 0, 0}, {0});
    PhysicsManagerObject* record = manager->Find(big);
    struct Case {
        float reach;
        bool met; // by a probe 11 units beside it
    };
    for (const Case& c : {Case{0.5f, false}, Case{12.0f, true}, Case{15.2f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.reach);
        record->SetReachRadius(c.reach);
        EXPECT_GE(index.GetLargestReachClass(), int(std::ceil(c.reach + 0.5f)));
        KedoObject* hit = nullptr;
        KedoVector3 normal;
        const float f = manager->RayHit(nullptr, &hit, {58, 1, 40}, {58, -1, 40}, normal);
        EXPECT_EQ(hit, c.met ? big : nullptr);
        EXPECT_EQ(f, c.met ? 0.0f : 1.0f);
        // A range query's square meets it as the grid radius says, whatever the reach.
        EXPECT_EQ(InRange(nullptr, {58, 0, 40}, 1, 4), PlainInRange(nullptr, {58, 0, 40}, 1, 4));
    }
    ASSERT_TRUE(manager->Remove(big));
    EXPECT_EQ(index.GetLargestReachClass(), smallClass);
    ASSERT_TRUE(manager->Remove(small));
    EXPECT_EQ(index.GetLargestReachClass(), 0);
}

// The index's square ends where the grid's area does; whatever stands on its edge or beyond it is
// listed in its edge cells. Queries there, reaching across the edge and far outside, find what the
// grid's walk finds.
TEST_F(PhysicsQueriesTest, QueriesAtAndBeyondTheIndexsEdgeFindWhatTheWalkFinds) {
    const float edge = PhysicsManager::kWorldHalfSize;
    const float places[] = {edge - 20.0f, edge - 0.5f, edge, edge + 0.5f, edge + 3.0f, edge + 900.0f};
    for (const float sign : {1.0f, -1.0f}) {
        for (const float p : places) {
            AddBox("on x", {sign * p, 0, 100});
            AddBox("on z", {-200, 0, sign * p});
            AddBox("corner", {sign * p, 0, sign * p});
        }
    }
    for (const float sign : {1.0f, -1.0f}) {
        for (const float p : places) {
            SCOPED_TRACE(testing::Message() << sign * p);
            const KedoVector3 centres[] = {{sign * p, 0, 100}, {-200, 0, sign * p}, {sign * p, 0, sign * p}};
            for (const KedoVector3& c : centres) {
                const KedoVector3 segments[][2] = {
                    {c + KedoVector3(0.3f, 5, 0.2f), c + KedoVector3(0.3f, -5, 0.2f)},    // down onto it
                    {c - KedoVector3(sign * 30, 0, 0), c + KedoVector3(sign * 30, 0, 0)}, // across the edge
                    {c + KedoVector3(2, 0, 2), c + KedoVector3(2, 0, 9)},                 // beside it
                };
                for (const auto& segment : segments) ExpectRayHitAsPlain(nullptr, segment[0], segment[1]);
                EXPECT_EQ(InRange(nullptr, c, 1.5f, 10), PlainInRange(nullptr, c, 1.5f, 10));
            }
        }
    }
}
