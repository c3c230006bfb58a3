#include "game/ai/Region.h"

#include "game/ai/RegionList.h"
#include "game/ai/RegionLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

Region* MakeRegion(const char* name, int shape, KedoVector3 centre, KedoVector3 size,
                   KedoQuaternion orientation = {}) {
    auto* r = new (false) Region(name, 0);
    r->shape = shape;
    r->centre = centre;
    r->orientation = orientation;
    r->SetupSize(size.x, size.y, size.z);
    Region::AddToList(r);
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
    static inline std::map<int, Unit> sWorld;
    static void UseWorld() {
        RegionList::sUnits.near = [](const KedoVector3& p, float range, bool exPlayers, bool exGrouped,
                                     RegionList::Unit* out, int max) {
            int n = 0;
            for (const auto& [handle, u] : sWorld) {
                if (std::fabs(u.position.x - p.x) > range || std::fabs(u.position.z - p.z) > range) continue;
                if ((exPlayers && u.player) || (exGrouped && u.grouped) || n >= max) continue;
                out[n++] = {handle, u.position};
            }
            return n;
        };
        RegionList::sUnits.exists = [](int handle) { return sWorld.count(handle) != 0; };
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
    MakeRegion("PAD", Region::kSphere, {100.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Region::Count(), 1);
    EXPECT_EQ(Region::GetRegion("pad"), box);
    ASSERT_NE(box->next, nullptr);
    struct Case {
        KedoVector3 p;
        bool inside;
    };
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
    EXPECT_FALSE(plain->Inside({10.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(plain->Inside({0.0f, 0.0f, -1.0f}));
    EXPECT_TRUE(plain->Inside({9.99f, 0.0f, 0.99f}));

    Region* found = nullptr;
    EXPECT_FALSE(Region::sInside({0.0f, 0.0f, 0.0f}, &found, Region::kPickUp));
    EXPECT_EQ(found, nullptr);
    box->typeMask = Region::kPickUp;
    EXPECT_TRUE(Region::sInside({100.0f, 0.0f, 0.0f}, &found, Region::kPickUp | Region::kDropOff));
    EXPECT_EQ(found, box);
    EXPECT_EQ(Region::GetRegion("nowhere"), nullptr);
}

TEST_F(RegionTest, RayInsideDependsOnlyOnTheClosestApproach) {
    Region* r = MakeRegion("ball", Region::kSphere, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(r->RayInside({-20.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}), 1.0f);
    // From inside to beyond, passing 4 from the centre: 1 - 4 / 10, whatever the ends.
    EXPECT_NEAR(r->RayInside({-2.0f, 4.0f, 0.0f}, {30.0f, 4.0f, 0.0f}), 0.6f, 1e-5f);
    EXPECT_NEAR(r->RayInside({3.0f, 4.0f, 0.0f}, {15.0f, 4.0f, 0.0f}), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(r->RayInside({-20.0f, 11.0f, 0.0f}, {20.0f, 11.0f, 0.0f}), 0.0f);
    EXPECT_FLOAT_EQ(r->RayInside({30.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}), 0.0f); // ends short
    EXPECT_FLOAT_EQ(r->RayInside({0.0f, -5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}), 1.0f); // no length: up
}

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
    RegionLists::Update(0.05f);
    EXPECT_TRUE(NewMembers(*list).empty());
    sWorld[8].position = {0.0f, 0.0f, 2.0f}; // walks in
    RegionLists::Update(0.05f);
    EXPECT_EQ(NewMembers(*list), std::vector<int>{8});
    EXPECT_TRUE(list->IsMember(7));
}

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
    list->ExcludeTeam(2);
    EXPECT_EQ(NewMembers(*list), std::vector<int>{1});
    list->ExcludeObject(1);
    EXPECT_TRUE(NewMembers(*list).empty());
    RegionLists::Update(0.05f);
    EXPECT_TRUE(list->IsMember(3));
    EXPECT_TRUE(NewMembers(*list).empty());
}

TEST_F(RegionTest, GoneMembersArePurgedEvery102ndStep) {
    UseWorld();
    MakeRegion("zone", Region::kSphere, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    sWorld[5] = {{1.0f, 0.0f, 0.0f}};
    RegionList* list = RegionLists::GetRegionList(RegionLists::CreateRegionList("zone", false, false));
    RegionLists::Update(0.05f);
    RegionLists::Update(0.05f); // now a member
    sWorld.erase(5);
    for (int step = 3; step <= 101; ++step) RegionLists::Update(0.05f);
    EXPECT_TRUE(list->IsMember(5));
    RegionLists::Update(0.05f); // the 102nd step
    EXPECT_FALSE(list->IsMember(5));
}

TEST_F(RegionTest, TheTableOfListsHoldsThirty) {
    EXPECT_EQ(RegionLists::GetRegionList(1), nullptr); // never created
    for (int i = 1; i <= RegionLists::kMaxLists; ++i)
        EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), i);
    EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), 0);
    EXPECT_EQ(RegionLists::GetCount(), 30);
    EXPECT_EQ(RegionLists::GetRegionList(31), nullptr);
    EXPECT_EQ(RegionLists::GetRegionList(0), nullptr);
    RegionLists::DestroyRegionList(30);
    EXPECT_EQ(RegionLists::GetRegionList(30)->GetRegionId(), 0u);
    RegionLists::DestroyRegionList(99); // nothing
    RegionLists::Release();
    EXPECT_EQ(RegionLists::GetRegionList(1), nullptr);
    EXPECT_EQ(RegionLists::CreateRegionList("r", false, false), 1);
    // A list whose region does not exist finds nothing.
    RegionLists::Update(0.05f);
    EXPECT_EQ(RegionLists::GetRegionList(1)->GetNewMemberCount(), 0);
}

} // namespace
