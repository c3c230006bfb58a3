// The physics manager: registration, the fixed clock, priorities, player sub-steps and the
// restriction map, and what it refuses.
#include "game/objects/model/PhysicsManager.h"
#include "game/views/player/hud/CrossHairManager.h"

#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/destruction/ChunkCluster.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/model/PhysicsManagerIndex.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace physicstest;

namespace {

// A tick comes out at a sixtieth of a second: below, 60 units a second carries an object from x
// 0.5 to 1.5 in one. Expected times are written as multiples of it, so they follow the manager's
// own step.
constexpr float kTick = PhysicsManager::kFixedStep;

// Adds nothing to the shared fixture; it only groups these tests under their own name. The world,
// the manager and the helpers that make and register objects are set up outside this class.
class PhysicsManagerTest : public PhysicsWorldTest {};

} // namespace

TEST_F(PhysicsManagerTest, UpdatesShorterThanATickGatherUntilOneElapses) {
    GameObject* o = Add("o", {0, 0, 10}, {6, 0, 0});
    // 0.01 s is less than a tick, so the time is kept but nothing is stepped and the published
    // update time stays 0.
    manager->Update(0.01f);
    EXPECT_TRUE(BodyOf(o)->dynamics.empty());
    EXPECT_EQ(gCineractiveUpdateTime, 0.0f);
    // The two updates make 0.02 s: one tick of about 0.0167 is stepped and about 0.0033 stays in
    // the accumulator for later.
    manager->Update(0.01f);
    ASSERT_EQ(BodyOf(o)->dynamics.size(), 1u);
    EXPECT_FLOAT_EQ(BodyOf(o)->dynamics[0], kTick);
    EXPECT_FLOAT_EQ(gCineractiveUpdateTime, kTick);
    EXPECT_NEAR(manager->GetAccumulator(), 0.02f - kTick, 1e-6f);
    EXPECT_NEAR(o->GetPosition().x, 6.0f * kTick, 1e-5f);
    // A step that is not a number is dropped; the clock goes on.
    manager->Update(std::nanf(""));
    // The 0.0033 s left over and this tick give just one more step, two in all. A NaN let into the
    // accumulator would stay there, since a sum with NaN is NaN, and the clock would never step
    // again.
    manager->Update(kTick);
    EXPECT_EQ(BodyOf(o)->dynamics.size(), 2u);
}

TEST_F(PhysicsManagerTest, ThreeTicksAtOnceSubStepOnlyTheLocalPlayer) {
    // The last argument, 0, makes this the player of slot 0, the slot whose camera ticks are read
    // at the end.
    GameObject* player = Add("player", {0, 0, 10}, {0, 0, 0}, {}, 0);
    GameObject* other = Add("other", {5, 0, 10});
    GameObject* child = Make("child", {0, 0, 0});
    auto* playerControl = new (true) LoggingController(player, "player");
    auto* otherControl = new (true) LoggingController(other, "other");
    EXPECT_TRUE(manager->AddControl(playerControl, player));
    EXPECT_TRUE(manager->AddControl(otherControl, other));
    // The child is made but never added to the manager itself, so whatever steps it gets come
    // through the player's record.
    EXPECT_TRUE(manager->AddChild(child, player));

    // 0.06 s holds three ticks (0.05) and leaves 0.01. The player and its child move in three
    // steps of one tick, the other object in one step of three.
    manager->Update(0.06f);

    // Non-players first; each object's controllers, then its dynamics and movement, then its children.
    const std::vector<std::string> expected = {
        "other controller", "other dynamics",    "other kinematics", "player controller",
        "player dynamics",  "player kinematics", "child dynamics",   "child kinematics",
        "player dynamics",  "player kinematics", "child dynamics",   "child kinematics",
        "player dynamics",  "player kinematics", "child dynamics",   "child kinematics"};
    EXPECT_EQ(Log(), expected);
    // Controllers are not sub-stepped, not even the player's: each gets one call with the whole
    // 0.05 s, before the first dynamics step.
    EXPECT_EQ(playerControl->steps, std::vector<float>{3 * kTick});
    EXPECT_EQ(otherControl->steps, std::vector<float>{3 * kTick});
    EXPECT_EQ(BodyOf(player)->dynamics, std::vector<float>(3, kTick));
    EXPECT_EQ(BodyOf(other)->dynamics, std::vector<float>{3 * kTick});
    EXPECT_NEAR(manager->GetAccumulator(), 0.06f - 3 * kTick, 1e-6f);
    // Two, though three bodies were stepped: the child goes with its parent and is not counted,
    // and the player counts once for its three sub-steps.
    EXPECT_EQ(gNumPhysicsObjects, 2);
    // The player's camera follows each sub-step.
    EXPECT_EQ(CameraTicks::count[0], 3);
    EXPECT_EQ(CameraTicks::last[0], player);
    // Given up only here, because the recorded steps are read from the controllers after the
    // update.
    playerControl->Release();
    otherControl->Release();
}

// Priority 2 is stepped on each tick and priority 1 on every third, with the time of all three.
// Priority 0 is not stepped at all unless the object is flagged important, and then it goes at the
// rate of priority 1.
TEST_F(PhysicsManagerTest, PriorityFollowsDistanceViewAndImportance) {
    struct Case {
        const char* what;
        KedoVector3 position;
        float zExtent;
        bool important, multiplayer, cutScene, zoomed;
        // In the rows that are stepped, steps times step is always six ticks (6 × 1 or 2 × 3): a
        // lower priority makes steps coarser but loses no time.
        int steps;    // over six updates of one tick
        float step;   // length of each step
        int priority; // while stepped
    };
    // Several rows differ in one condition only, which shows what it does: 600 units ahead gives 2
    // but behind gives 1, zooming lifts the 700 row from 1 to 2, and multiplayer or a cut-scene
    // lifts the row at 1001 from 0 to 2.
    const Case cases[] = {
        {"far, not important", {0, 0, 1001}, 1, false, false, false, false, 0, 0, 0},
        {"far, important", {0, 0, 1001}, 1, true, false, false, false, 2, 3 * kTick, 0},
        {"700 with z extent 10", {0, 0, 700}, 10, false, false, false, false, 2, 3 * kTick, 1},
        {"600 in front", {0, 0, 600}, 0, false, false, false, false, 6, kTick, 2},
        {"600 behind", {0, 0, -600}, 0, false, false, false, false, 2, 3 * kTick, 1},
        {"beside the view wedge", {300, 0, 10}, 1, false, false, false, false, 2, 3 * kTick, 1},
        {"far in multiplayer", {0, 0, 1001}, 1, false, true, false, false, 6, kTick, 2},
        {"700 with z extent 10, zoomed", {0, 0, 700}, 10, false, false, false, true, 6, kTick, 2},
        {"far in a cut-scene", {0, 0, 1001}, 1, false, false, true, false, 6, kTick, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = Make("o", c.position, {0, 0, 0}, {PhysicsManager::kShapeSphere, 1, c.zExtent});
        // The row's z extent goes into the dimensions as well as the shape, and before Add, so the
        // record is made from an object that is already complete.
        o->SetDimensions(KedoVector4(1, 1, c.zExtent, 2));
        ASSERT_TRUE(manager->Add(o));
        // The flag is kept in the record, so it can only be set once Add has made one.
        manager->SetImportantFlag(o, c.important);
        // This switch and the cut-scene flag are global; both are written in every row, so that no
        // row inherits the one before.
        MultiplayerManager::Enable(c.multiplayer);
        gFixedDtFlag = c.cutScene;
        CrossHairManager crossHair;
        crossHair.zoomed = c.zoomed;
        CrossHairManager::sInstance[0] = &crossHair;
        // The zoom is asked through a function pointer. It has to be set along with the instance
        // for the zoomed row to differ from the plain one.
        PhysicsManager::sPlayerOneZoomed = CrossHairManager::PlayerOneZoomed;
        for (int i = 0; i < 6; ++i) manager->Update(kTick);
        EXPECT_EQ(int(BodyOf(o)->dynamics.size()), c.steps);
        for (float dt : BodyOf(o)->dynamics) EXPECT_NEAR(dt, c.step, 1e-6f);
        for (int p : BodyOf(o)->priorities) EXPECT_EQ(p, c.priority);
        // With no steps the two loops above had nothing to compare, so the record is looked at
        // instead: no ticks are being saved up for an object that is not stepped.
        if (c.steps == 0) {
            EXPECT_EQ(manager->Find(o)->tickCounter, 0);
        }
        // The cross-hair is a local of this pass, so both pointers are cleared before it goes out
        // of scope.
        CrossHairManager::sInstance[0] = nullptr;
        PhysicsManager::sPlayerOneZoomed = nullptr;
        // The next row must start with a new record, without the flag and tick count of this one.
        manager->Remove(o);
    }
}

TEST_F(PhysicsManagerTest, FrozenObjectsAndWorldsWithoutACameraAreNotStepped) {
    GameObject* frozen = Add("frozen", {0, 0, 10});
    GameObject* loose = Add("loose", {0, 0, 20});
    manager->SetFrozenFlag(frozen, true);
    EXPECT_TRUE(manager->GetFrozenFlag(frozen));
    EXPECT_FALSE(manager->GetFrozenFlag(loose));
    // An object without a record reads as frozen, so a true answer does not prove that the object
    // is registered.
    EXPECT_TRUE(manager->GetFrozenFlag(Make("unregistered", {0, 0, 0})));
    manager->Update(kTick);
    EXPECT_TRUE(BodyOf(frozen)->dynamics.empty());
    EXPECT_EQ(BodyOf(loose)->dynamics.size(), 1u);

    KedoCamera* camera = gameVisWorld->GetCurrentCamera();
    // Without a camera the clocks still run but no object is stepped: the loose object stays at
    // the one step it had.
    gameVisWorld->SetCurrentCamera(nullptr);
    const float wrecks = manager->GetWreckTime();
    manager->Update(2 * kTick);
    gameVisWorld->SetCurrentCamera(camera);
    EXPECT_EQ(BodyOf(loose)->dynamics.size(), 1u);
    // This holds the time stepped by the latest update, not a running total: after one tick and
    // then two it reads two, not three.
    EXPECT_FLOAT_EQ(gCineractiveUpdateTime, 2 * kTick);
    EXPECT_NEAR(manager->GetWreckTime() - wrecks, 2 * kTick, 1e-6f);
}

// The results of the remove calls tell whether the owner has a record, not whether anything was
// taken out. AddControl returns true even without a record, so its result proves nothing was
// attached.
TEST_F(PhysicsManagerTest, ControllersAndChildrenComeAndGo) {
    GameObject* o = Add("o", {0, 0, 10});
    GameObject* stranger = Make("stranger", {0, 0, 0});
    auto* attached = new (true) LoggingController(o, "attached");
    auto* loose = new (true) LoggingController(o, "loose");
    EXPECT_TRUE(manager->AddControl(attached, o));
    EXPECT_TRUE(manager->AddControl(attached, stranger)); // no record: nothing added, still true
    EXPECT_TRUE(manager->RemoveControl(loose, o));        // not attached: true, nothing changes
    EXPECT_EQ(manager->Find(o)->controllers.GetCount(), 1);
    // The owner is the second argument. A stranger has no record, so this fails, while removing
    // something that was never attached from a registered owner succeeds.
    EXPECT_FALSE(manager->RemoveControl(attached, stranger));
    EXPECT_TRUE(manager->RemoveControl(attached, o));
    EXPECT_EQ(manager->Find(o)->controllers.GetCount(), 0);
    // A step after the removal shows that the controller is really out of the record's list and
    // not merely missing from the count.
    manager->Update(kTick);
    EXPECT_TRUE(attached->steps.empty());
    EXPECT_FALSE(manager->RemoveChild(stranger, stranger));
    // The stranger was never a child of o; true only says that o has a record.
    EXPECT_TRUE(manager->RemoveChild(stranger, o));
    attached->Release();
    loose->Release();
}

TEST_F(PhysicsManagerTest, APlayerEnteringARestrictedCellGoesBackAndBounces) {
    // Everything beyond x 1 is closed, whatever the second coordinate.
    RestrictionMap::sQuery = [](float x, float) { return x > 1.0f; };
    GameObject* player = Add("player", {0.5f, 0, 10}, {60, 0, 0}, {}, 0);
    GameObject* other = Add("other", {0.5f, 0, 20}, {60, 0, 0});
    // One tick at 60 units a second would put both objects at x 1.5, half a unit inside the closed
    // area.
    manager->Update(kTick);
    ExpectVector(player->GetPosition(), {0.5f, 0, 10});
    // The player is back where it started and its velocity is turned round at a fifth of its size:
    // 60 becomes -12.
    ExpectVector(player->GetTransform()->GetVelocity(), {-12, 0, 0});
    // Only players are held inside the map.
    ExpectVector(other->GetPosition(), {1.5f, 0, 20});
}

TEST_F(PhysicsManagerTest, MovedAndDeadObjectsKeepTheGridTrue) {
    GameObject* o = Add("o", {0, 0, 10});
    KedoMatrix m;
    m.position = KedoVector4(100, 5, 200, 1);
    // Moves the object and files it again in one call, so that queries find it at the new place
    // without waiting for an update.
    manager->PhysicsMove(o, m);
    ExpectVector(o->GetPosition(), {100, 5, 200});
    KedoObject* found[4];
    // The object is at height 5 and the query at 0 with a radius of 1, yet it is found: range
    // queries compare X and Z only.
    EXPECT_EQ(manager->GetObjectsInRange(nullptr, {100, 0, 200}, 1, found, 4), 1);
    EXPECT_EQ(manager->GetObjectsInRange(nullptr, {0, 0, 10}, 1, found, 4), 0);

    // A dead object leaves at the next update, its record killed with it.
    o->Kill();
    // Killing alone leaves the record filed; it is the update that takes it out and ends the
    // object's transform as well.
    manager->Update(kTick);
    EXPECT_FALSE(manager->Contains(o));
    EXPECT_FALSE(o->GetTransform()->IsLive());
    // The object was the only one filed, so its id, 0, must be the first free one again.
    EXPECT_EQ(manager->GetTreeGrid().GetFirstFreeId(), 0);
}

// A record's reach goes with it as its object moves, within its cell of the index and across
// cells, until it is measured again; measured again to the shape it has, it keeps what it had.
TEST_F(PhysicsManagerTest, AMovedRecordKeepsTheReachItWasLastMeasuredWith) {
    // Without a shape, an object is met by any ray that comes within its reach, so the probes
    // below measure the reach and nothing else.
    GameObject* o = Add("o", {47, 0, 40}, {0, 0, 0}, {0});
    PhysicsManagerObject* record = manager->Find(o);
    const PhysicsManagerIndex& index = manager->GetIndex();
    // Whether vertical probes 11 units to either side of it meet it, after a move.
    auto metBeside = [&](const KedoVector3& at) {
        o->SetPosition(at);
        int met = 0;
        for (float side : {-11.0f, 11.0f}) {
            // Starts null because a query that meets nothing leaves it untouched; an old value
            // would count as a hit.
            KedoObject* hit = nullptr;
            KedoVector3 normal;
            manager->RayHit(nullptr, &hit, at + KedoVector3(side, 1, 0), at + KedoVector3(side, -1, 0),
                            normal);
            met += hit == o;
        }
        return met;
    };
    // Within its 16-unit cell, into the next one and back.
    const KedoVector3 path[] = {{46, 0, 41}, {30, 0, 40}, {47, 0, 40}};
    // The probes pass 11 units from the centre, so a reach of 12 is met on both sides and the
    // measured one, under 10, on neither.
    record->SetReachRadius(12.0f);
    for (const KedoVector3& at : path) {
        EXPECT_EQ(metBeside(at), 2) << at.x;
        // The index's largest class has to follow the record on each move. From x 46 to 30 is a
        // whole cell width, so that move changes cell wherever the cell edges lie.
        EXPECT_GE(index.GetLargestReachClass(), 13);
    }
    record->Measure();
    const float measured = record->GetReachRadius();
    EXPECT_LT(measured, 10.0f);
    const int cls = index.GetLargestReachClass();
    EXPECT_LT(cls, 13);
    // Measuring an unchanged shape again must change neither the reach nor the class, and moving
    // afterwards must not bring the old reach of 12 back.
    for (int again = 0; again < 2; ++again) {
        record->Measure();
        EXPECT_EQ(record->GetReachRadius(), measured);
        for (const KedoVector3& at : path) {
            EXPECT_EQ(metBeside(at), 0) << at.x;
            EXPECT_EQ(index.GetLargestReachClass(), cls);
        }
    }
}

TEST_F(PhysicsManagerTest, RefusesWhatItCannotHold) {
    // No body.
    auto* bare = new (true) GameObject(nullptr);
    EXPECT_FALSE(manager->Add(bare));
    bare->Release();

    // Twice.
    GameObject* o = Add("o", {0, 0, 10});
    EXPECT_FALSE(manager->Add(o));
    EXPECT_EQ(manager->GetCount(), 1);
    EXPECT_TRUE(manager->Remove(o));
    EXPECT_FALSE(manager->Contains(o));
    EXPECT_FALSE(manager->Remove(o));

    // More than the grid has ids: the last is refused and every filed record still holds an id.
    for (int i = 0; i < PhysicsManager::kMaxRecords; ++i)
        ASSERT_TRUE(manager->Add(Make("many", {10.0f * float(i % 100), 0, 10.0f * float(i / 100)})));
    GameObject* extra = Make("extra", {0, 0, 0});
    EXPECT_FALSE(manager->Add(extra));
    EXPECT_FALSE(manager->Contains(extra));
    EXPECT_EQ(manager->GetCount(), PhysicsManager::kMaxRecords);
    KedoObject* found[8];
    // The objects stand 10 apart, so this small box meets only the first. The refused one was made
    // at the origin too: a count of 2 would mean that it had been left partly filed.
    EXPECT_EQ(manager->GetObjectsInRange(nullptr, {0, 0, 0}, 0.1f, found, 8), 1);
    manager->RemoveAll();
    EXPECT_EQ(manager->GetCount(), 0);
    // RemoveAll gives the ids back, so the object refused a moment ago now fits.
    EXPECT_TRUE(manager->Add(extra));
}

TEST_F(PhysicsManagerTest, TheLookUpCacheForgetsRemovedRecords) {
    GameObject* a = Add("a", {0, 0, 10});
    // Add leaves the new record in the cache. A record that has left the list must leave the cache
    // too, or the next look-up could return one that is gone.
    EXPECT_EQ(manager->GetLastObj(), manager->Find(a));
    manager->Remove(a);
    EXPECT_EQ(manager->GetLastObj(), nullptr);
    GameObject* b = Add("b", {0, 0, 10});
    // The same through the other way out: the record is dropped by the update, not by a call to
    // Remove.
    b->Kill();
    manager->Update(kTick);
    EXPECT_EQ(manager->GetLastObj(), nullptr);
}

TEST_F(PhysicsManagerTest, EveryWayOutOfTheListForgetsTheObject) {
    // Found through the look-up, not the one-entry cache, which names the last added.
    GameObject* a = Add("a", {0, 0, 10});
    GameObject* b = Add("b", {20, 0, 10});
    GameObject* c = Add("c", {40, 0, 10});
    const PhysicsManagerObject* recordA = manager->Find(a);
    ASSERT_NE(recordA, nullptr);
    EXPECT_EQ(recordA->GetObject(), a);
    EXPECT_EQ(manager->Find(b)->GetObject(), b);
    // Marks this record, so that after the object is added again a new record can be told from the
    // old one.
    manager->SetFrozenFlag(a, true);
    EXPECT_TRUE(manager->GetFrozenFlag(a));
    EXPECT_FALSE(manager->GetFrozenFlag(b));

    // Removed, dead at a step, or swept away with everything: never found again, and may come back.
    EXPECT_TRUE(manager->Remove(a));
    b->Kill();
    manager->Update(kTick);
    for (GameObject* gone : {a, b}) {
        EXPECT_EQ(manager->Find(gone), nullptr);
        EXPECT_FALSE(manager->Contains(gone));
        EXPECT_FALSE(manager->Remove(gone));
    }
    EXPECT_TRUE(manager->GetFrozenFlag(a)); // as for any object without a record
    EXPECT_TRUE(manager->Add(a));
    EXPECT_FALSE(manager->GetFrozenFlag(a)); // a new record
    EXPECT_EQ(manager->Find(c)->GetObject(), c);
    manager->RemoveAll();
    EXPECT_EQ(manager->Find(a), nullptr);
    EXPECT_EQ(manager->Find(c), nullptr);
    EXPECT_TRUE(manager->Add(c));
    EXPECT_EQ(manager->Find(c)->GetObject(), c);
    EXPECT_EQ(manager->GetCount(), 1);
}

// Readd must be indistinguishable from Remove followed by Add, which includes losing the frozen
// and important flags and moving to the end of the step order.
TEST_F(PhysicsManagerTest, ReaddFilesAsRemoveThenAddWould) {
    // The same world twice, once taking objects out and adding them again, once through Readd: the
    // step order, the order in which a query meets them, their radii and scheduling state agree.
    auto run = [this](bool readd) {
        // The list still holds the objects of an earlier run, so letters are given from this run's
        // first object: a, b, c and p in both.
        const size_t first = objects.size();
        GameObject* a = Add("a", {0, 0, 10}, {1, 0, 0});
        GameObject* b = Add("b", {2, 0, 10}, {1, 0, 0});
        GameObject* c = Add("c", {4, 0, 10}, {1, 0, 0});
        GameObject* p = Add("p", {6, 0, 10}, {1, 0, 0}, {}, 0);
        // Flags set before the objects are filed again; a record started afresh has neither.
        manager->SetFrozenFlag(b, true);
        manager->SetImportantFlag(c, true);
        manager->Update(kTick);
        // c takes a larger shape and moves.
        auto* collision = new (true) KedoSphereCollision(c);
        collision->SetName("sphere");
        KedoSphere sphere;
        sphere.size = KedoVector3(3, 1, 3);
        sphere.radius = 5.0f;
        collision->SetSphere(sphere);
        c->AttachCollision(collision);
        collision->Release();
        // Moved without an update, so that filing again has to pick up both the new place and the
        // larger shape.
        c->SetPosition(KedoVector3(1, 0, 12));
        // Not the order in which they were added (a, b, c, p), so keeping the old places in the
        // list would show in the step log.
        for (GameObject* o : {c, b, a, p}) {
            if (readd) {
                EXPECT_TRUE(manager->Readd(o));
            } else {
                EXPECT_TRUE(manager->Remove(o));
                EXPECT_TRUE(manager->Add(o));
            }
        }
        std::vector<std::string> seen;
        auto name = [&](const KedoObject* o) {
            for (size_t i = first; i < objects.size(); ++i)
                if (objects[i] == o) return std::string(1, char('a' + (i - first)));
            return std::string("?");
        };
        KedoObject* found[8];
        const int n = manager->GetObjectsInRange(nullptr, {2, 0, 10}, 10, found, 8);
        for (int i = 0; i < n; ++i) seen.push_back("met " + name(found[i]));
        const PhysicsManagerObject* record = manager->Find(c);
        seen.push_back(std::to_string(record->gridRadius) + " " + std::to_string(record->GetReachRadius()));
        seen.push_back(std::to_string(manager->GetFrozenFlag(b)) +
                       std::to_string(manager->GetImportantFlag(c)) +
                       std::to_string(manager->GetLastObj() == manager->Find(p)));
        // Drops the entries of the first update; only the step order after filing again is
        // compared.
        Log().clear();
        manager->Update(kTick);
        seen.insert(seen.end(), Log().begin(), Log().end());
        EXPECT_EQ(manager->GetCount(), 4);
        // Empties the manager, so the second run starts from the same state as the first.
        manager->RemoveAll();
        Log().clear();
        return seen;
    };
    // The run with Remove and Add is the reference that the Readd run is compared with.
    const std::vector<std::string> again = run(false);
    EXPECT_EQ(run(true), again);
    // The world did change: c was measured again and b thawed.
    EXPECT_NE(std::find(again.begin(), again.end(), "b dynamics"), again.end());
}

TEST_F(PhysicsManagerTest, ShapelessObjectsUseTheirDimensionsAndOnlyMove) {
    GameObject* o = Add("o", {0, 0, 10}, {30, 0, 0}, {0, 2, 1});
    const PhysicsManagerObject* record = manager->Find(o);
    // Without a shape the grid radius comes from the extents given, 2 and 1, of which it is the
    // larger; the reach is the fourth component of the dimensions.
    EXPECT_FLOAT_EQ(record->gridRadius, 2.0f);
    EXPECT_FLOAT_EQ(record->GetReachRadius(), o->GetDimensions().w);
    // Stands right in the way: one tick at 30 units a second ends at x 0.5, well inside this
    // sphere of radius 1 about 0.6. The object still arrives there with its velocity unchanged, as
    // nothing stops a shapeless one.
    Add("wall", {0.6f, 0, 10}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 1, 1});
    manager->Update(kTick);
    ExpectVector(o->GetPosition(), {0.5f, 0, 10});
    ExpectVector(o->GetTransform()->GetVelocity(), {30, 0, 0});
}

TEST_F(PhysicsManagerTest, TheSimulationWorldStepsPhysicsWithinLimits) {
    GameObject* o = Add("o", {0, 0, 10});
    struct Case {
        float dt;
        std::vector<float> steps;
    };
    // Nothing for 0.0001 s or less; at most 0.08 s, which holds four whole ticks.
    const Case cases[] = {{0.0001f, {}}, {0.2f, {4 * kTick}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        BodyOf(o)->dynamics.clear();
        manager->Remove(o); // and the clock starts afresh
        manager->RemoveAll();
        ASSERT_TRUE(manager->Add(o));
        gameSimWorld->PhysicsUpdate(c.dt);
        // Stops the test on a mismatch, since the loop below indexes by the expected count.
        ASSERT_EQ(BodyOf(o)->dynamics.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(BodyOf(o)->dynamics[i], c.steps[i], 1e-6f);
    }
}

TEST_F(PhysicsManagerTest, ASnappedObjectFollowsItsTargetByItsLastChild) {
    GameObject* o = Add("o", {0, 0, 10});
    auto* first = new (true) KedoObject("first");
    auto* last = new (true) KedoObject("last");
    last->SetPosition(KedoVector3(0, 1, 0));
    // The order of the two Attach calls decides which child is the last, and only that one has an
    // offset.
    first->Attach(o);
    last->Attach(o);
    first->Release();
    last->Release();
    GameObject* target = Make("target", {5, 0, 0});
    // Snapping is kept in the record, so an object that was never added cannot be snapped.
    EXPECT_FALSE(manager->SnapOnto(Make("stranger", {0, 0, 0}), target));
    EXPECT_TRUE(manager->SnapOnto(o, target));
    // The child sits 1 above its parent, so to bring it to (5, 0, 0) the object itself goes to (5,
    // -1, 0).
    manager->Update(kTick);
    // The last child meets the target.
    ExpectVector(o->GetPosition(), {5, -1, 0});

    // A dead target lets go.
    target->Kill();
    // The update forgets the dead target and leaves the object where it was, rather than returning
    // it to its old place.
    manager->Update(kTick);
    EXPECT_EQ(manager->Find(o)->GetSnapTarget(), nullptr);
    ExpectVector(o->GetPosition(), {5, -1, 0});
}

namespace {

// Wrecks standing at the distances given along x from the camera at the origin.
std::vector<GameObject*> Wrecks(PhysicsWorldTest& test, PhysicsManager* manager,
                                std::initializer_list<float> xs, std::vector<GameObject*>& keep) {
    std::vector<GameObject*> made;
    for (float x : xs) {
        // Has no body: HulkAdd takes what Add refuses.
        auto* o = new (true) GameObject(nullptr);
        // The second component, 3, is the height extent that sets how far a wreck sinks.
        o->SetDimensions(KedoVector4(1.0f, 3.0f, 1.0f, 3.5f));
        o->SetPosition(KedoVector3(x, 0.0f, 0.0f));
        manager->HulkAdd(o);
        // Kept by the caller, so the tests can still ask a wreck whether it is live after the
        // manager has killed it.
        keep.push_back(o);
        made.push_back(o);
    }
    (void)test;
    return made;
}

} // namespace

TEST_F(PhysicsManagerTest, PastTenStandingWrecksTheFarthestSinksAway) {
    std::vector<GameObject*> wrecks =
        Wrecks(*this, manager, {5, 60, 10, 20, 30, 40, 50, 15, 25, 35}, objects);
    manager->Update(kTick);
    EXPECT_EQ(manager->GetStandingHulks().GetCount(), 10);
    EXPECT_EQ(manager->GetSinkingHulks().GetCount(), 0);
    // The eleventh wreck stands at 45, but the one that goes is the farthest, at 60 (index 1), not
    // the newest.
    Wrecks(*this, manager, {45}, objects);
    manager->Update(kTick);
    EXPECT_EQ(manager->GetStandingHulks().GetCount(), 10);
    ASSERT_EQ(manager->GetSinkingHulks().GetCount(), 1);
    GameObject* sinking = wrecks[1];
    EXPECT_EQ(manager->GetSinkingHulks().GetFirst()->GetValue().hulk, sinking);
    // Twice its height extent (3) at 2 units a second: 6 units over 3 seconds, then it is killed.
    EXPECT_NEAR(sinking->GetPosition().y, -2.0f * kTick, 1e-5f);
    // With the tick in which it began, this makes 179: 179 × 2/60 is 5.967 units, one tick short
    // of the full 6.
    for (int i = 0; i < 178; ++i) manager->Update(kTick);
    EXPECT_TRUE(sinking->IsLive());
    EXPECT_NEAR(sinking->GetPosition().y, -6.0f + 2.0f * kTick, 1e-3f);
    // The 180th tick completes the 3 seconds; a second update allows for rounding in the sum of so
    // many ticks.
    manager->Update(kTick);
    manager->Update(kTick);
    EXPECT_FALSE(sinking->IsLive());
    EXPECT_EQ(manager->GetSinkingHulks().GetCount(), 0);
}

TEST_F(PhysicsManagerTest, WrecksKilledElsewhereAreDroppedAndSinkingOnesOutliveRemoveAll) {
    std::vector<GameObject*> wrecks =
        Wrecks(*this, manager, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, objects);
    manager->Update(kTick);
    // Twelve wrecks are two too many, and one update starts both of the farthest (indices 10 and
    // 11) sinking.
    ASSERT_EQ(manager->GetSinkingHulks().GetCount(), 2);
    wrecks[0]->Kill();
    wrecks[11]->Kill(); // the farthest: sinking
    manager->Update(kTick);
    // One of each kind was killed, and neither is replaced: nine standing is within the limit, and
    // a sinking wreck does not return to the standing ones.
    EXPECT_EQ(manager->GetStandingHulks().GetCount(), 9);
    EXPECT_EQ(manager->GetSinkingHulks().GetCount(), 1);
    // Standing wrecks are killed with the list, while the sinking one stays listed and must go on
    // sinking with later updates.
    manager->RemoveAll();
    EXPECT_EQ(manager->GetStandingHulks().GetCount(), 0);
    EXPECT_FALSE(wrecks[1]->IsLive());
    ASSERT_EQ(manager->GetSinkingHulks().GetCount(), 1);
    const float before = wrecks[10]->GetPosition().y;
    manager->Update(kTick);
    EXPECT_LT(wrecks[10]->GetPosition().y, before);
}

TEST_F(PhysicsManagerTest, WithoutACameraNoWreckStartsSinkingButSinkingOnesGoOn) {
    std::vector<GameObject*> wrecks = Wrecks(*this, manager, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, objects);
    manager->Update(kTick);
    ASSERT_EQ(manager->GetSinkingHulks().GetCount(), 1);
    // Makes eleven standing again, one too many. Without a camera there is no point to measure
    // distances from, so it must stay at eleven.
    Wrecks(*this, manager, {20}, objects);
    KedoCamera* camera = gameVisWorld->GetCurrentCamera();
    gameVisWorld->SetCurrentCamera(nullptr);
    const float before = wrecks[10]->GetPosition().y;
    manager->Update(kTick);
    gameVisWorld->SetCurrentCamera(camera);
    EXPECT_EQ(manager->GetStandingHulks().GetCount(), 11);
    EXPECT_LT(wrecks[10]->GetPosition().y, before);
}

TEST_F(PhysicsManagerTest, PastFiftyClustersEachDrainsThreeTimesTheStep) {
    std::vector<ChunkCluster*> clusters;
    for (int i = 0; i < 51; ++i) {
        auto* c = new (false) ChunkCluster;
        auto* model = new (false) ChunkModel;
        c->AddChunk(KedoQuaternion(), {0, 1000, 0}, {0, 0, 0}, model, 1.0f);
        model->Release();
        manager->ChunkAdd(c);
        clusters.push_back(c);
    }
    // The count is read for each cluster of the walk: the one that expires first ends the drain.
    clusters[0]->ReduceVisibilityTimer(10.0f - 0.5f * kTick);
    manager->Update(kTick);
    EXPECT_EQ(manager->GetChunkClusters().GetCount(), 50);
    // The first cluster was visited while there were 51 and expired; the other fifty were then
    // within the limit and lost one tick each, not three.
    for (int i = 1; i < 51; ++i) EXPECT_NEAR(clusters[i]->GetVisibilityTimer(), 10.0f - kTick, 1e-5f) << i;
    // Rendering sets the timer back to 10 s; without this the expected values below would be a
    // tick too high.
    for (int i = 1; i < 51; ++i) clusters[i]->Render(nullptr, KedoMatrix(), 0);
    auto* extra = new (false) ChunkCluster;
    auto* model = new (false) ChunkModel;
    extra->AddChunk(KedoQuaternion(), {0, 1000, 0}, {0, 0, 0}, model, 1.0f);
    model->Release();
    manager->ChunkAdd(extra);
    clusters.push_back(extra);
    // There are 51 again but none is about to expire, so the count stays above fifty for the whole
    // walk and each cluster loses three ticks.
    manager->Update(kTick);
    for (int i = 1; i < 52; ++i)
        EXPECT_NEAR(clusters[i]->GetVisibilityTimer(), 10.0f - 3.0f * kTick, 1e-5f) << i;
    manager->RemoveAll();
    EXPECT_EQ(manager->GetChunkClusters().GetCount(), 0);
    for (ChunkCluster* c : clusters) {
        // Holds for the first cluster too, which expired earlier. The test's own references, given
        // up only now, keep the clusters readable after the manager has let them go.
        EXPECT_FALSE(c->IsLive());
        c->Release();
    }
}
