#include "game/missions/TurnAroundRegionManager.h"

#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTime.h"
#include "game/ai/Region.h"
#include "game/app/Controller.h"
#include "game/objects/model/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using M = TurnAroundRegionManager;

class Owner : public KedoUnknown {};

// A player unit whose controller drives a recording physics port, plus regions by name.
class TurnAroundTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        KedoTime::fTime = 100.0f;
        M::Initialize();
        unit = new (true) GameObject;
        controller = new (true) Controller(unit);
        unit->AttachUserData(controller);
        owner = new (true) Owner;
        port = new MessagePort(owner, unit, PORT_PHYSICS, MessagePort::kDefaultCapacity);
        controller->SetOutputPort(port, 4);
    }
    void TearDown() override {
        M::Release();
        Region::RemoveAll();
        controller->Kill();
        unit->RemoveUserData(Controller::kUserDataId);
        delete port;
        controller->Release();
        owner->Release();
        unit->Release();
    }
    static Region* Box(const char* name, const KedoVector3& centre, float half = 50.0f) {
        auto* region = new (false) Region(name, 0);
        region->shape = Region::kBox;
        region->centre = centre;
        region->SetupSize(half, half, half);
        Region::AddToList(region);
        region->Release();
        return region;
    }
    std::vector<std::pair<unsigned int, float>> Messages() {
        std::vector<std::pair<unsigned int, float>> out;
        unsigned int channel = 0;
        MessagePort::Value value = 0;
        while (port->Pop(channel, value))
            out.emplace_back(channel, channel == 13 ? float(value) : MessagePort::ToFloat(value));
        return out;
    }
    GameObject* unit = nullptr;
    Controller* controller = nullptr;
    Owner* owner = nullptr;
    MessagePort* port = nullptr;
};

} // namespace

TEST(TurnControls, ThrottleAndSteerByBearing) {
    const KedoVector3 front(0.0f, 0.0f, 1.0f);
    const KedoVector3 right(1.0f, 0.0f, 0.0f);
    const struct {
        const char* what;
        KedoVector3 toTarget;
        float throttle, steer;
    } cases[] = {
        {"ahead", {0.0f, 0.0f, 10.0f}, 1.0f, 0.0f},
        {"straight behind: full lock right", {0.0f, 0.0f, -10.0f}, -1.0f, 1.0f},
        {"abeam left", {-10.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
        {"abeam right", {10.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
        // 5.7 degrees right of the nose: a gentle steer, height ignored.
        {"slightly right, above", {1.0f, 40.0f, 10.0f}, 1.0f, 5.0f * 0.0995037f},
        {"behind and left", {-1.0f, 0.0f, -10.0f}, -1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        float throttle = 0.0f, steer = 0.0f;
        M::TurnControls(front, right, c.toTarget, throttle, steer);
        EXPECT_NEAR(throttle, c.throttle, 1e-4f) << c.what;
        EXPECT_NEAR(steer, c.steer, 1e-4f) << c.what;
    }
}

// The terrain's edge turns a unit back within 25 m, or within 0.75 s of travel when it is faster: at
// 60 m/s within 45 m. Only the horizontal speed counts.
TEST(TurnAroundEdge, TheMarginGrowsWithTheSpeed) {
    const float extents[4] = {-1000.0f, 1000.0f, -2000.0f, 2000.0f}; // min x, max x, min z, max z
    struct Case {
        KedoVector3 at, velocity;
        bool turned;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 60.0f}, false},     // the middle
        {{955.5f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, true},    // 44.5 m from max x at 60 m/s
        {{954.5f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, false},   // 45.5 m
        {{955.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},    // standing: 25 m
        {{955.5f, 0.0f, 0.0f}, {-36.0f, 0.0f, -48.0f}, true}, // the speed in any direction counts
        {{955.5f, 0.0f, 0.0f}, {0.0f, 60.0f, 0.0f}, false},   // climbing is no speed
        {{-976.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, true},   // 24 m from min x, slow: 25 m
        {{-974.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, false},  // 26 m
        {{0.0f, 0.0f, -1976.0f}, {0.0f, 0.0f, 0.0f}, true},   // min z
        {{0.0f, 0.0f, 1976.0f}, {0.0f, 0.0f, 0.0f}, true},    // max z
        {{0.0f, 0.0f, 1974.0f}, {0.0f, 0.0f, 0.0f}, false},   //
        {{0.0f, 0.0f, 1926.0f}, {0.0f, 0.0f, 100.0f}, true},  // 74 m at 100 m/s: within 75
        {{0.0f, 0.0f, 1924.0f}, {0.0f, 0.0f, 100.0f}, false}, // 76 m
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::NearTerrainEdge(c.at, c.velocity, extents), c.turned)
            << c.at.x << " " << c.at.z << " at " << c.velocity.x << " " << c.velocity.y << " "
            << c.velocity.z;
    }
}

TEST_F(TurnAroundTest, SlotsFillToThirtyAndFreeOnRemoval) {
    Region* a = Box("edge", {0.0f, 0.0f, 0.0f});
    Region* b = Box("cliff", {500.0f, 0.0f, 0.0f});
    EXPECT_EQ(M::AddRegion(nullptr), -1);
    for (int i = 0; i < M::kMaxRegions; ++i) EXPECT_EQ(M::AddRegion(i == 3 ? b : a), i);
    EXPECT_EQ(M::AddPitchRegion(a), -1);
    M::RemoveRegion("nothing");
    EXPECT_EQ(M::mNumTurnAroundRegions, 30);
    M::RemoveRegion("cliff");
    EXPECT_EQ(M::mNumTurnAroundRegions, 29);
    EXPECT_EQ(M::AddPitchRegion(b), 3); // the freed slot, with a fresh pitch flag and no points
    EXPECT_TRUE(M::mTurnAroundRegion[3].pitch);
    EXPECT_EQ(M::mTurnAroundRegion[3].pointCount, 0);

    // Points: six per slot; indices outside the table, negative ones included, are refused.
    for (int i = 0; i < 8; ++i) M::AddInterestPoint(0, {float(i), 0.0f, 0.0f});
    EXPECT_EQ(M::mTurnAroundRegion[0].pointCount, 6);
    const int before = M::mTurnAroundRegion[1].pointCount;
    for (int index : {-1, -2, -30, 30, 31}) M::AddInterestPoint(index, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(M::mTurnAroundRegion[1].pointCount, before);

    M::Release();
    EXPECT_EQ(M::mNumTurnAroundRegions, 0);
    EXPECT_EQ(a->GetRefCount(), 1); // only the region list's own reference is left
}

TEST_F(TurnAroundTest, TheFirstSlotSteersTowardItsNearestPoint) {
    const int first = M::AddRegion(Box("outer", {0.0f, 0.0f, 0.0f}));
    const int second = M::AddRegion(Box("inner", {0.0f, 0.0f, 0.0f}, 20.0f));
    // Behind the unit (which faces +z) on the first slot; ahead on the second.
    M::AddInterestPoint(first, {0.0f, 0.0f, -300.0f});
    M::AddInterestPoint(first, {0.0f, 0.0f, -30.0f});
    M::AddInterestPoint(second, {0.0f, 0.0f, 30.0f});
    port->Push(0, 0.7f); // the player's own throttle is dropped
    EXPECT_TRUE(M::UpdateObject(unit));
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[0], std::make_pair(0u, -1.0f));
    EXPECT_EQ(messages[1], std::make_pair(3u, 1.0f));
    for (int i = 2; i < 6; ++i) EXPECT_EQ(messages[size_t(i)].second, 0.0f);
    EXPECT_EQ(messages[6].first, 13u);

    unit->SetPosition({400.0f, 0.0f, 0.0f});
    EXPECT_FALSE(M::UpdateObject(unit)); // outside every region, no terrain
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TurnAroundTest, PitchWithoutPointsWarnsButDoesNotSteer) {
    const int slot = M::AddPitchRegion(Box("ceiling", {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(M::UpdateObject(unit));
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(2u, 1.0f));
    EXPECT_FLOAT_EQ(M::mMessageTimer, 110.0f);

    // With a point, the turn's flush drops the pitch: only the turn reaches the unit.
    M::AddInterestPoint(slot, {0.0f, 0.0f, 100.0f});
    EXPECT_TRUE(M::UpdateObject(unit));
    messages = Messages();
    ASSERT_EQ(messages.size(), 7u);
    for (const auto& m : messages) EXPECT_NE(m.first, 2u);
    EXPECT_EQ(messages[0], std::make_pair(0u, 1.0f));
}

TEST_F(TurnAroundTest, TheWarningWaitsTenSeconds) {
    M::AddRegion(Box("edge", {0.0f, 0.0f, 0.0f}));
    const struct {
        float time;
        bool inside;
        float timer; // the next warning's earliest time afterwards
    } steps[] = {
        {100.0f, true, 110.0f},  {105.0f, true, 110.0f},
        {106.0f, false, 110.0f}, {109.0f, true, 110.0f}, // re-entry within 10 s: no new warning
        {110.5f, true, 120.5f},                          // inside for 10 s: warned again
    };
    for (const auto& s : steps) {
        KedoTime::fTime = s.time;
        unit->SetPosition(s.inside ? KedoVector3(0.0f, 0.0f, 0.0f) : KedoVector3(400.0f, 0.0f, 0.0f));
        EXPECT_EQ(M::UpdateObject(unit), s.inside) << s.time;
        EXPECT_FLOAT_EQ(M::mMessageTimer, s.timer) << s.time;
    }
    // A new mission starts its clock again and gets its first warning.
    M::Initialize();
    KedoTime::fTime = 1.0f;
    unit->SetPosition({0.0f, 0.0f, 0.0f});
    M::UpdateObject(unit);
    EXPECT_FLOAT_EQ(M::mMessageTimer, 11.0f);
}

TEST_F(TurnAroundTest, AUnitWithoutAPhysicsPortIsWarnedOnly) {
    M::AddInterestPoint(M::AddRegion(Box("edge", {0.0f, 0.0f, 0.0f})), {0.0f, 0.0f, -30.0f});
    auto* bare = new (true) GameObject;
    EXPECT_EQ(M::FindPhysicsPort(bare), nullptr);
    EXPECT_TRUE(M::UpdateObject(bare));
    EXPECT_FLOAT_EQ(M::mMessageTimer, 110.0f);
    bare->Release();
}
