// Collector craft beaming at path points and near the first player's unit, braking while they
// collect, and giving back their speed and beam when the task goes.
#include "game/ai/world/tasks/GarbageTask.h"

#include <gtest/gtest.h>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoFile.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AirUnitFixture_test.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/environment/particles/ParticleEmitterObject.h"

#include <vector>

using namespace airtest;

namespace {

class GarbageTest : public AirUnitTest {
protected:
    void TearDown() override {
        if (path) path->Release();
        gameSimWorld->SetPlayer(nullptr, 0);
        AirUnitTest::TearDown();
    }
    // A collector on a path of three points 200 apart, with a weapon node as its primary weapon.
    GameObject* Collector(bool weapon = true) {
        GameObject* craft = Flyer(1, {0.0f, 20.0f, 0.0f});
        if (weapon) Ctrl(craft)->primaryWeapon = craft;
        path = new (true) Path(0u, 0, 0, 0, 0.0f);
        for (float z : {0.0f, 200.0f, 400.0f}) {
            PathPoint p;
            p.position = KedoVector3(0.0f, 20.0f, z);
            path->Append(p);
        }
        Ctrl(craft)->SetCommand(Order(CmdInfo::kGarbage, 0, path));
        Tick(craft, 2);
        return craft;
    }
    static GarbageTask* TaskOf(GameObject* craft) {
        return static_cast<GarbageTask*>(Ctrl(craft)->GetTask());
    }
    Path* path = nullptr;
};

} // namespace

TEST_F(GarbageTest, PlayerNearbyKeepsTheCraftHoveringAndBeaming) {
    GameObject* craft = Collector();
    GameObject* player = Unit(2, {50.0f, 0.0f, 30.0f});
    gameSimWorld->SetPlayer(player, 0);
    for (int i = 0; i < 60 * 20; ++i) {
        Tick(craft);
        ASSERT_TRUE(TaskOf(craft)->IsCollecting()) << i;
        ASSERT_EQ(Ctrl(craft)->throttle, -1.0f) << i;
        ASSERT_EQ(Flight(craft)->values.velocMinimumFly, 0.0f) << i;
    }
    EXPECT_TRUE(Ctrl(craft)->firePrimary);
}

TEST_F(GarbageTest, EachNewPointGivesTenSecondsOfBeamAndBraking) {
    GameObject* craft = Collector();
    // No unit in player slot 0 counts as far away.
    gameSimWorld->SetPlayer(nullptr, 0);
    Tick(craft);
    GarbageTask* task = TaskOf(craft);
    ASSERT_NE(task, nullptr);
    // The craft stands on the first point: the follower heads for the second, a new point, and
    // the craft collects for 10 s, then stays braked 3.5 s.
    int collecting = 0, braking = 0;
    bool sawCollect = false;
    for (int i = 0; i < 60 * 20; ++i) {
        Tick(craft);
        if (task->IsCollecting()) {
            sawCollect = true;
            ++collecting;
        } else if (sawCollect && Ctrl(craft)->throttle == -1.0f) {
            ++braking;
        }
    }
    ASSERT_TRUE(sawCollect);
    EXPECT_NEAR(float(collecting) * kStep, 10.0f, 3.0f * kStep);
    EXPECT_NEAR(float(braking) * kStep, 3.5f, 3.0f * kStep);
    EXPECT_EQ(Flight(craft)->values.velocMinimumFly, 8.0f);
}

TEST_F(GarbageTest, EndingTheTaskRestoresTheMinimumFlyingSpeed) {
    GameObject* craft = Collector();
    GameObject* player = Unit(2, {10.0f, 0.0f, 10.0f});
    gameSimWorld->SetPlayer(player, 0);
    Tick(craft, 5);
    ASSERT_EQ(Flight(craft)->values.velocMinimumFly, 0.0f);
    ASSERT_EQ(Ctrl(craft)->GetState(), Rv_Controller::GARBAGE);
    ASSERT_NE(TaskOf(craft), nullptr);
    Ctrl(craft)->SetCommand(Order(CmdInfo::kWait));
    Tick(craft, 3);
    EXPECT_EQ(Flight(craft)->values.velocMinimumFly, 8.0f);
    // The controller has left the task's state, and the beam is off.
    EXPECT_EQ(Ctrl(craft)->GetState(), Rv_Controller::WAIT);
    EXPECT_FALSE(Ctrl(craft)->firePrimary);
}

TEST_F(GarbageTest, NoPrimaryWeaponMeansNoBeam) {
    GameObject* craft = Collector(false);
    GameObject* player = Unit(2, {10.0f, 0.0f, 10.0f});
    gameSimWorld->SetPlayer(player, 0);
    Tick(craft, 200);
    EXPECT_FALSE(Ctrl(craft)->firePrimary);
    EXPECT_EQ(TaskOf(craft)->GetBeam(), nullptr);
}

namespace {

// A collector with a beam effect on the disc, beaming near the first player's unit (or, with none,
// at its new path point), for the two seconds before its beam stands.
class GarbageBeamTest : public GarbageTest {
protected:
    void SetUp() override {
        GarbageTest::SetUp();
        Put("tractorbeam3.pse", "ParticleEmitter(\"tractorbeam3\")\n{\n}\n");
        // The disc is read again with its new file.
        Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath(".", false);
    }
    // The beam once it stands, held by the test; null (and a failure) when it never came.
    ParticleEmitterObject* BeamOf(GameObject* craft) {
        GarbageTask* task = TaskOf(craft);
        for (int steps = 0; !task->IsCollecting() && steps < 60; ++steps) Tick(craft);
        EXPECT_TRUE(task->IsCollecting());
        Tick(craft, int(GarbageTask::kBeamDelay / kStep) - 2);
        EXPECT_EQ(task->GetBeam(), nullptr);
        Tick(craft, 4);
        ParticleEmitterObject* beam = task->GetBeam();
        EXPECT_NE(beam, nullptr);
        if (!beam) return nullptr;
        beam->AddRef();
        EXPECT_FALSE(beam->IsStopped());
        return beam;
    }
};

} // namespace

TEST_F(GarbageBeamTest, TheBeamGoesWhenCollectingStops) {
    GameObject* craft = Collector();
    gameSimWorld->SetPlayer(nullptr, 0);
    ParticleEmitterObject* beam = BeamOf(craft);
    ASSERT_NE(beam, nullptr);
    GarbageTask* task = TaskOf(craft);
    for (int steps = 0; task->IsCollecting() && steps < 60 * 12; ++steps) Tick(craft);
    EXPECT_FALSE(task->IsCollecting());
    EXPECT_EQ(task->GetBeam(), nullptr);
    EXPECT_TRUE(beam->IsStopped());
    beam->Release();
}

TEST_F(GarbageBeamTest, TheBeamGoesWithTheTask) {
    GameObject* craft = Collector();
    gameSimWorld->SetPlayer(Unit(2, {10.0f, 0.0f, 10.0f}), 0);
    ParticleEmitterObject* beam = BeamOf(craft);
    ASSERT_NE(beam, nullptr);
    Ctrl(craft)->SetCommand(Order(CmdInfo::kWait));
    Tick(craft, 3);
    EXPECT_NE(Ctrl(craft)->GetState(), Rv_Controller::GARBAGE);
    EXPECT_TRUE(beam->IsStopped());
    beam->Release();
}

// While the heap has no room for the beam's emitter the collector goes on collecting without it, and
// the first update after room is made again puts the beam up.
TEST_F(GarbageBeamTest, ABeamTheHeapHadNoRoomForIsMadeOnceThereIsRoom) {
    GameObject* craft = Collector();
    gameSimWorld->SetPlayer(nullptr, 0);
    GarbageTask* task = TaskOf(craft);
    for (int steps = 0; !task->IsCollecting() && steps < 60; ++steps) Tick(craft);
    ASSERT_TRUE(task->IsCollecting());
    Tick(craft, int(GarbageTask::kBeamDelay / kStep) - 2);
    ASSERT_EQ(task->GetBeam(), nullptr);
    // The beam falls due in these updates, with every block of the heap taken.
    std::vector<void*> held;
    for (unsigned int size = 1u << 20; size >= 8; size /= 2)
        while (void* block = KedoMalloc(size)) held.push_back(block);
    Tick(craft, 6);
    const bool beamWithoutRoom = task->GetBeam() != nullptr;
    for (void* block : held) KedoFree(block);
    EXPECT_FALSE(beamWithoutRoom);
    EXPECT_TRUE(task->IsCollecting());
    EXPECT_TRUE(Ctrl(craft)->firePrimary);
    Tick(craft);
    ParticleEmitterObject* beam = task->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_FALSE(beam->IsStopped());
}
