#include "game/app/GameFeature.h"

#include "engine/core/KedoStartup.h"

#include "game/views/ViewManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string trail;
void A() {
    trail += "A";
}
void B() {
    trail += "B";
}
void C() {
    trail += "C";
}
void Neg() {
    trail += "N";
}
float lastStep = 0.0f;
void StepA(float s) {
    trail += "a";
    lastStep = s;
}
void StepB(float) {
    trail += "b";
}
void View17(KedoCamera*) {
    trail += "17";
}
void View1(KedoCamera*) {
    trail += "1";
}
// A hook that adds another entry to its own list while the list runs.
void Adder() {
    trail += "+";
    GameFeature::PreLoadAdd(900, C);
}

} // namespace

TEST(GameFeature, RunsInSignedAscendingKeyOrderAndTheFirstRegistrationWins) {
    trail.clear();
    // Managers linked into this program may have joined the list at start-up.
    const int before = GameFeature::Count(GameFeature::kInit);
    GameFeature::InitAdd(20, B);
    GameFeature::InitAdd(10, A);
    GameFeature::InitAdd(-5, Neg); // a negative key runs before 0
    GameFeature::InitAdd(10, C);   // key present: C is dropped
    GameFeature::InitAll();
    EXPECT_EQ(trail, "NAB");
    EXPECT_EQ(GameFeature::Count(GameFeature::kInit), before + 3);
}

TEST(GameFeature, RemovingAndStepArguments) {
    trail.clear();
    GameFeature::SimulateAdd(2, StepB);
    GameFeature::SimulateAdd(1, StepA);
    GameFeature::SimulateDel(77); // absent: nothing changes
    GameFeature::SimulateAll(0.25f);
    EXPECT_EQ(trail, "ab");
    EXPECT_FLOAT_EQ(lastStep, 0.25f);
    GameFeature::SimulateDel(1);
    trail.clear();
    GameFeature::SimulateAll(0.1f);
    EXPECT_EQ(trail, "b");
    GameFeature::SimulateDel(2);
}

TEST(GameFeature, AListNeverAddedToRunsNothing) {
    EXPECT_EQ(GameFeature::Count(GameFeature::kControl), 0);
    GameFeature::ControlAll(0.1f);
    GameFeature::ShellUpdateAll(0.1f);
    EXPECT_EQ(GameFeature::Count(GameFeature::kShellUpdate), 0);
}

TEST(GameFeature, RenderRunsOnlyTheCurrentViewsList) {
    trail.clear();
    GameFeature::RenderAdd(VIEW_STATISTICS, 5678012, View17);
    GameFeature::RenderAdd(VIEW_FORWARD, 4, View1);
    GameFeature::RenderAdd(VIEW_ID(19), 1, View1); // no such view: ignored
    GameFeature::RenderAdd(VIEW_ID(-1), 1, View1);
    KedoStartup::InitEngine();
    ViewManager::Reset();
    ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    ViewManager::Register(VIEW_STATISTICS, "STATISTICS", 5, nullptr, nullptr, nullptr, nullptr, nullptr);
    SimSetCurrentView(VIEW_FORWARD);
    SimSetCurrentView(VIEW_STATISTICS);
    GameFeature::RenderAll(nullptr);
    EXPECT_EQ(trail, "17");
    SimClearCurrentView(VIEW_STATISTICS);
    trail.clear();
    GameFeature::RenderAll(nullptr);
    EXPECT_EQ(trail, "1");
    GameFeature::RenderDel(VIEW_STATISTICS, 5678012);
    GameFeature::RenderDel(VIEW_FORWARD, 4);
    EXPECT_EQ(GameFeature::RenderCount(VIEW_STATISTICS), 0);
    ViewManager::Reset();
}

TEST(GameFeature, AHookMayAddToTheListThatIsRunning) {
    trail.clear();
    GameFeature::PreLoadAdd(100, Adder);
    GameFeature::PreLoadAll();
    // The successor is taken after the call, so the new larger key runs in the same pass.
    EXPECT_EQ(trail, "+C");
}
