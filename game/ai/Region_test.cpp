/*
 * Tests regions, the lists that watch them and the debug drawing. MakeRegion builds shapes and
 * registers them, so shapes of one name form a chain just as in a mission. The fixture's sWorld
 * plays the part of the game's units: UseWorld registers callbacks that read it, and tests move or
 * erase entries between calls to RegionLists::Update. LineCamera records draws in place of a real
 * device, so that outlines can be checked vertex by vertex. Regions, lists, callbacks and world
 * are static, so TearDown has to clear them after each test.
 */
#include "game/ai/Region.h"

#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoRenderState.h"

#include "game/ai/RegionList.h"
#include "game/ai/RegionLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

Region* MakeRegion(const char* name, int shape, KedoVector3 centre, KedoVector3 size,
                   KedoQuaternion orientation = {}) {
    // The type mask is 0, so sInside cannot find the region until a test sets a mask.
    auto* r = new (false) Region(name, 0);
    r->shape = shape;
    r->centre = centre;
    r->orientation = orientation;
    r->SetupSize(size.x, size.y, size.z);
    Region::AddToList(r);
    // The list or chain now holds a reference, so the creator's can go. The returned pointer is
    // borrowed and good until RemoveAll.
    r->Release();
    return r;
}

class RegionTest : public testing::Test {
protected:
    void TearDown() override {
        RegionLists::Release();
        Region::RemoveAll();
        RegionList::sUnits = {};
        sWorld.clear();
    }

    // The units the lists see: handle -> (position, team, driven by a local player, grouped).
    struct Unit {
        KedoVector3 position;
        int team = 1;
        bool player = false;
        bool grouped = false;
    };
    // Static because the callbacks are plain function pointers and their lambdas can capture
    // nothing. The map's order makes near report units by ascending handle, which the expected
    // vectors rely on.
    static inline std::map<int, Unit> sWorld;
    static void UseWorld() {
        RegionList::sUnits.near = [](const KedoVector3& p, float range, bool exPlayers, bool exGrouped,
                                     RegionList::Unit* out, int max) {
            int n = 0;
            for (const auto& [handle, u] : sWorld) {
                // A coarse square in x and z that ignores height; RegionList::Update settles the
                // exact question with Inside.
                if (std::fabs(u.position.x - p.x) > range || std::fabs(u.position.z - p.z) > range) continue;
                if ((exPlayers && u.player) || (exGrouped && u.grouped) || n >= max) continue;
                out[n++] = {handle, u.position};
            }
            return n;
        };
        RegionList::sUnits.exists = [](int handle) { return sWorld.count(handle) != 0; };
        // The count is checked first because indexing the map with an unknown handle would add a
        // unit.
        RegionList::sUnits.team = [](int handle) { return sWorld.count(handle) ? sWorld[handle].team : -1; };
    }
    static std::vector<int> NewMembers(const RegionList& list) {
        std::vector<int> out;
        for (int i = 0; i < list.GetNewMemberCount(); ++i) out.push_back(list.GetNewMember(i));
        return out;
    }
};

TEST_F(RegionTest, ShapesAndChains) {
    // A box turned a quarter round y: its own x axis lies along world -z (or +z).
    const float h = std::sqrt(0.5f);
    Region* box =
        MakeRegion("pad", Region::kBox, {0.0f, 0.0f, 0.0f}, {10.0f, 2.0f, 1.0f}, {0.0f, h, 0.0f, h});
    // The name differs only in case and has the same CRC, so this sphere joins the box's chain and
    // the count stays 1.
    MakeRegion("PAD", Region::kSphere, {100.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Region::Count(), 1);
    EXPECT_EQ(Region::GetRegion("pad"), box);
    ASSERT_NE(box->next, nullptr);
    struct Case {
        KedoVector3 p;
        bool inside;
    };
    // The box's half-extents 10, 2 and 1 give a bounding radius of about 10.25. The point (9, 0,
    // 0) therefore passes the sphere test and is rejected only by the axis test, where 9 exceeds
    // the half-extent 1 now lying along x.
    const Case cases[] = {
        {{0.0f, 0.0f, 9.0f}, true},    // along the box's long axis
        {{9.0f, 0.0f, 0.0f}, false},   // across it
        {{0.0f, 1.99f, 0.0f}, true},   //
        {{104.9f, 0.0f, 0.0f}, true},  // the chained sphere of radius 5
        {{100.0f, 5.1f, 0.0f}, false}, //
        {{50.0f, 0.0f, 0.0f}, false},  // between the shapes
    };
    for (const Case& c : cases)
        EXPECT_EQ(box->Inside(c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    EXPECT_FLOAT_EQ(box->next->radius, 5.0f);
    // A point exactly on a face is outside.
    Region* plain = MakeRegion("plain", Region::kBox, {0.0f, 0.0f, 0.0f}, {10.0f, 2.0f, 1.0f});
    // The bounding sphere still lets this point through, so it is the strict comparison 10 < 10
    // that puts it outside.
    EXPECT_FALSE(plain->Inside({10.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(plain->Inside({0.0f, 0.0f, -1.0f}));
    EXPECT_TRUE(plain->Inside({9.99f, 0.0f, 0.99f}));

    Region* found = nullptr;
    // The point is inside the box, but a type mask of 0 shares no bit with the query.
    EXPECT_FALSE(Region::sInside({0.0f, 0.0f, 0.0f}, &found, Region::kPickUp));
    EXPECT_EQ(found, nullptr);
    box->typeMask = Region::kPickUp;
    // The point is the sphere's centre, yet the region found is the box: the chain is reported by
    // its head, and the sphere's own mask of 0 does not matter.
    EXPECT_TRUE(Region::sInside({100.0f, 0.0f, 0.0f}, &found, Region::kPickUp | Region::kDropOff));
    EXPECT_EQ(found, box);
    EXPECT_EQ(Region::GetRegion("nowhere"), nullptr);
}

// RayInside measures the distance from the centre to the line, so moving the ends along that line
// leaves the result alone while the closest approach stays within a radius of the segment.
TEST_F(RegionTest, RayInsideDependsOnlyOnTheClosestApproach) {
    Region* r = MakeRegion("ball", Region::kSphere, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(r->RayInside({-20.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}), 1.0f);
    // From inside to beyond, passing 4 from the centre: 1 - 4 / 10, whatever the ends.
    EXPECT_NEAR(r->RayInside({-2.0f, 4.0f, 0.0f}, {30.0f, 4.0f, 0.0f}), 0.6f, 1e-5f);
    // The closest approach lies 3 behind the start, within the radius of 10, so it still counts.
    EXPECT_NEAR(r->RayInside({3.0f, 4.0f, 0.0f}, {15.0f, 4.0f, 0.0f}), 0.6f, 1e-5f);
    // The line passes 11 from the centre, just outside the radius.
    EXPECT_FLOAT_EQ(r->RayInside({-20.0f, 11.0f, 0.0f}, {20.0f, 11.0f, 0.0f}), 0.0f);
    // The closest approach lies 30 behind the start, more than the radius, so the result is 0
    // although the line runs through the centre.
    EXPECT_FLOAT_EQ(r->RayInside({30.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}), 0.0f); // ends short
    EXPECT_FLOAT_EQ(r->RayInside({0.0f, -5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}), 1.0f); // no length: up
}

// Follows two units through three steps: one starts where the two shapes overlap, the other walks
// in later.
TEST_F(RegionTest, AUnitIsNewInExactlyOneStep) {
    UseWorld();
    MakeRegion("zone", Region::kBox, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
    MakeRegion("zone", Region::kSphere, {5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}); // overlaps the box
    sWorld[7] = {{1.0f, 0.0f, 0.0f}};                                             // in both shapes
    sWorld[8] = {{50.0f, 0.0f, 0.0f}};
    const int id = RegionLists::CreateRegionList("zone", false, false);
    ASSERT_EQ(id, 1);
    RegionList* list = RegionLists::GetRegionList(id);
    RegionLists::Update(0.05f);
    EXPECT_EQ(NewMembers(*list), std::vector<int>{7}); // once, though two shapes hold it
    // Unit 7 has become a member before the search runs, so it is skipped although it still stands
    // in the region.
    RegionLists::Update(0.05f);
    EXPECT_TRUE(NewMembers(*list).empty());
    sWorld[8].position = {0.0f, 0.0f, 2.0f}; // walks in
    RegionLists::Update(0.05f);
    EXPECT_EQ(NewMembers(*list), std::vector<int>{8});
    EXPECT_TRUE(list->IsMember(7));
}

// Three lists watch the same region with different flags. Unit 1 is driven by a player, unit 2 is
// grouped and unit 3 is neither, so each flag drops exactly one of them.
TEST_F(RegionTest, ExclusionsAndTeams) {
    UseWorld();
    MakeRegion("zone", Region::kSphere, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    sWorld[1] = {{1.0f, 0.0f, 0.0f}, 1, true, false};
    sWorld[2] = {{2.0f, 0.0f, 0.0f}, 2, false, true};
    sWorld[3] = {{3.0f, 0.0f, 0.0f}, 2, false, false};
    const int all = RegionLists::CreateRegionList("zone", false, false);
    const int noPlayers = RegionLists::CreateRegionList("zone", true, false);
    const int noGroups = RegionLists::CreateRegionList("zone", false, true);
    RegionLists::Update(0.05f);
    EXPECT_EQ(NewMembers(*RegionLists::GetRegionList(all)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(NewMembers(*RegionLists::GetRegionList(noPlayers)), (std::vector<int>{2, 3}));
    EXPECT_EQ(NewMembers(*RegionLists::GetRegionList(noGroups)), (std::vector<int>{1, 3}));
    // Leaving out a team hides its new members for this step only; they stay members.
    RegionList* list = RegionLists::GetRegionList(all);
    // Units 2 and 3 are both of team 2 and go together, which also exercises removal of
    // neighbouring nodes during the walk.
    list->ExcludeTeam(2);
    EXPECT_EQ(NewMembers(*list), std::vector<int>{1});
    list->ExcludeObject(1);
    EXPECT_TRUE(NewMembers(*list).empty());
    // The withheld units were recorded as members at once, so this step does not offer them again.
    RegionLists::Update(0.05f);
    EXPECT_TRUE(list->IsMember(3));
    EXPECT_TRUE(NewMembers(*list).empty());
}

// Pins the exact step of the purge, so a change to the comparison or to the counter's reset shows
// up here.
TEST_F(RegionTest, GoneMembersArePurgedEvery102ndStep) {
    UseWorld();
    MakeRegion("zone", Region::kSphere, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    sWorld[5] = {{1.0f, 0.0f, 0.0f}};
    RegionList* list = RegionLists::GetRegionList(RegionLists::CreateRegionList("zone", false, false));
    RegionLists::Update(0.05f);
    RegionLists::Update(0.05f); // now a member
    // The unit is gone from the world, but the list learns of it only when the purge asks exists.
    sWorld.erase(5);
    // Ends with step 101, where the counter compared is 100 and does not yet exceed kPurgeSteps.
    for (int step = 3; step <= 101; ++step) RegionLists::Update(0.05f);
    EXPECT_TRUE(list->IsMember(5));
    RegionLists::Update(0.05f); // the 102nd step
    EXPECT_FALSE(list->IsMember(5));
}

// Walks the table through filling, refusal, destroying one list and releasing them all. Several
// lists may watch the same name, so one name serves for all thirty.
TEST_F(RegionTest, TheTableOfListsHoldsThirty) {
    EXPECT_EQ(RegionLists::GetRegionList(1), nullptr); // never created
    for (int i = 1; i <= RegionLists::kMaxLists; ++i)
        EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), i);
    // The table is full, so the call reports it and returns 0, which is no valid id.
    EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), 0);
    EXPECT_EQ(RegionLists::GetCount(), 30);
    EXPECT_EQ(RegionLists::GetRegionList(31), nullptr);
    EXPECT_EQ(RegionLists::GetRegionList(0), nullptr);
    RegionLists::DestroyRegionList(30);
    // The destroyed list can still be fetched, but its region id is cleared.
    EXPECT_EQ(RegionLists::GetRegionList(30)->GetRegionId(), 0u);
    RegionLists::DestroyRegionList(99); // nothing
    RegionLists::Release();
    EXPECT_EQ(RegionLists::GetRegionList(1), nullptr);
    // Release set the count back to 0, so numbering starts again from 1.
    EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), 1);
    // A list whose region does not exist finds nothing.
    RegionLists::Update(0.05f);
    EXPECT_EQ(RegionLists::GetRegionList(1)->GetNewMemberCount(), 0);
}

// A camera that keeps each line draw: its world matrix, render states, vertices and indices.
class LineCamera : public KedoCamera {
public:
    LineCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    struct Draw {
        KedoMatrix world;
        std::vector<std::pair<int, int>> states;
        uint32_t primitive = 0;
        std::vector<KedoVector3> points;
        std::vector<KedoColor> colours;
        std::vector<uint16_t> indices;
    };
    // Only the first matrix is kept, as Region::Render passes just one.
    void SetWorldMatrix(int count, const KedoMatrix** m) override {
        if (count > 0) world = *m[0];
    }
    void SetRenderStates(KedoRenderState* list) override {
        states.clear();
        // The list ends at an entry whose kind and value are both 0; an entry such as {17, 0} does
        // not end it.
        for (; list && (list->kind || list->value); ++list)
            states.emplace_back(int(list->kind), int(list->value));
    }
    // Provides the memory that Region::Render writes into: three floats and one colour a vertex,
    // plus the indices. The descriptor points into this camera's vectors, so they must not be
    // resized until the draw is done.
    void Lock(KedoRenderDescriptor& d, bool) override {
        positions.assign(size_t(3 * d.vertexCount), 0.0f);
        colours.assign(size_t(d.vertexCount), KedoColor(0, 0, 0, 0));
        indices.assign(size_t(d.indexCount), 0);
        d.vertexRecord.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, d.vertexCount};
        d.vertexRecord.streams[KEDO_STREAM_DIFFUSE] = {colours.data(), 1, 1, d.vertexCount};
        d.indices = indices.data();
    }
    void Render(const KedoRenderDescriptor& d) override {
        // The buffers are copied, because the next shape's Lock overwrites them.
        Draw draw{world, states, d.primitive, {}, colours, indices};
        for (int i = 0; i < d.vertexCount; ++i)
            draw.points.emplace_back(positions[size_t(3 * i)], positions[size_t(3 * i + 1)],
                                     positions[size_t(3 * i + 2)]);
        draws.push_back(draw);
    }
    std::vector<Draw> draws;

private:
    KedoMatrix world;
    std::vector<std::pair<int, int>> states;
    std::vector<float> positions;
    std::vector<KedoColor> colours;
    std::vector<uint16_t> indices;
};

bool SameColour(KedoColor a, KedoColor b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A box draws its twelve edges in its own frame, and a chained sphere follows in dark blue as four
// great circles through its y axis, 45 degrees apart.
TEST_F(RegionTest, DebugDrawingOutlinesEveryShapeOfTheChain) {
    // A quaternion holds half the angle, so the sine and cosine of 45 degrees make a quarter turn
    // round y.
    const KedoQuaternion turned(0.0f, std::sin(0.25f * 3.14159265f), 0.0f, std::cos(0.25f * 3.14159265f));
    Region* box = MakeRegion("drawn", Region::kBox, {10, 0, 0}, {1, 2, 3}, turned);
    // The size (4, 0, 3) gives a radius of 5, which shows that the circles follow the radius and
    // not any one extent.
    MakeRegion("drawn", Region::kSphere, {0, 5, 0}, {4, 0, 3});
    auto* camera = new (false) LineCamera;
    const KedoColor red(255, 0, 0, 255);
    box->Render(camera, red);
    ASSERT_EQ(camera->draws.size(), 2u);
    // The empty entry that closes the list is not recorded.
    const std::vector<std::pair<int, int>> states = {{17, 0}, {41, 1}, {38, 0}, {16, 0}};

    const LineCamera::Draw& b = camera->draws[0];
    EXPECT_EQ(b.states, states);
    EXPECT_EQ(b.primitive, uint32_t(KedoRenderDescriptor::kLines));
    const KedoMatrix placed(turned, KedoVector3(10, 0, 0));
    // Row 3 holds the translation, so this checks the placement as well as the turn.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.world(r, c), placed(r, c), 1e-6f) << r << c;
    ASSERT_EQ(b.points.size(), 8u);
    ASSERT_EQ(b.indices.size(), 24u);
    std::set<std::pair<int, int>> edges;
    for (size_t i = 0; i < 24; i += 2) {
        const KedoVector3 p = b.points[b.indices[i]], q = b.points[b.indices[i + 1]];
        // Each edge joins two corners that differ along one axis only.
        const int differ = (p.x != q.x) + (p.y != q.y) + (p.z != q.z);
        EXPECT_EQ(differ, 1) << i;
        // Ordering each pair makes an edge the same in either direction, so twelve entries in the
        // set prove that none is drawn twice.
        edges.insert(std::minmax(int(b.indices[i]), int(b.indices[i + 1])));
    }
    EXPECT_EQ(edges.size(), 12u);
    std::set<std::vector<float>> corners;
    for (size_t i = 0; i < 8; ++i) {
        const KedoVector3 p = b.points[i];
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(std::fabs(p.y), 2.0f);
        EXPECT_EQ(std::fabs(p.z), 3.0f);
        corners.insert({p.x, p.y, p.z});
        EXPECT_TRUE(SameColour(b.colours[i], red));
    }
    // Eight distinct sign combinations mean that no corner is missing or repeated.
    EXPECT_EQ(corners.size(), 8u);

    const LineCamera::Draw& s = camera->draws[1];
    EXPECT_EQ(s.states, states);
    EXPECT_NEAR(s.world(3, 1), 5.0f, 1e-6f);
    // Four circles of 30 vertices, and two indices for each vertex's line.
    ASSERT_EQ(s.points.size(), 120u);
    ASSERT_EQ(s.indices.size(), 240u);
    for (size_t i = 0; i < 120; ++i) {
        const KedoVector3 p = s.points[i];
        EXPECT_NEAR(std::sqrt(DotProduct(p, p)), 5.0f, 1e-4f) << i;
        // Circle k holds the y axis and the horizontal direction turned by k times 45 degrees.
        const float turn = float(i / 30) * 0.25f * 3.14159265f;
        // The expression is the point's horizontal offset from the circle's plane, so it is 0 for
        // a point on the plane.
        EXPECT_NEAR(p.x * std::sin(turn) - p.z * std::cos(turn), 0.0f, 1e-4f) << i;
        EXPECT_TRUE(SameColour(s.colours[i], KedoColor(0, 0, 128, 255))) << i;
    }
    for (size_t i = 0; i < 240; i += 2) {
        // Lines join neighbours of one circle of 30 segments.
        EXPECT_EQ(s.indices[i] / 30, s.indices[i + 1] / 30) << i;
        // Taking both sides modulo 30 covers the closing line as well: vertex 29 joins 0, and 59
        // joins 30.
        EXPECT_EQ((s.indices[i] + 1) % 30, s.indices[i + 1] % 30) << i;
    }
    camera->Release();
}

} // namespace
