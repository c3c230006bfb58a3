/*
 * Checks how the view manager picks the current view from its layers, when it calls a view's
 * callbacks, how it holds active objects and how it answers console commands. The manager's state
 * is static, so the tests rely on the fixture to reset it around each of them. Callback order is
 * recorded as text in one shared trail that the logging views append to.
 */
#include "game/views/ViewManager.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "game/app/GameFeature.h"
#include "game/views/player/ViewsFixture_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewstest;

namespace {

// A function-local string, because the callbacks are static functions without an object to write
// to. It outlives a single test, so a test has to clear it before reading.
std::string& Trail() {
    static std::string trail;
    return trail;
}

// Two logging views on layer 0 and one on layer 1.
template <char Name>
struct Logged {
    // The template parameter gives each letter its own set of plain functions, which is what
    // Register takes as callbacks.
    static void Enter() { Trail() += std::string("enter") + Name + " "; }
    static void Process() { Trail() += std::string("process") + Name + " "; }
    static void Exit() { Trail() += std::string("exit") + Name + " "; }
};

class ViewManagerTest : public ViewsTest {};

} // namespace

TEST_F(ViewManagerTest, TheHighestOccupiedLayerIsCurrent) {
    PlayerViews::RegisterViews();
    struct Step {
        const char* what;
        void (*act)();
        int current;
    } steps[] = {
        {"forward on layer 0", [] { SimSetCurrentView(VIEW_FORWARD); }, VIEW_FORWARD},
        {"death over it", [] { SimSetCurrentView(5); }, 5},
        {"cut-scene over both", [] { SimSetCurrentView(VIEW_CINEMATIC); }, VIEW_CINEMATIC},
        {"cut-scene cleared: death", [] { SimClearCurrentView(VIEW_CINEMATIC); }, 5},
        {"death cleared: forward", [] { SimClearCurrentView(5); }, VIEW_FORWARD},
        {"chase replaces forward on layer 0", [] { SimSetCurrentView(2); }, 2},
        {"clearing forward, not on its layer, changes nothing", [] { SimClearCurrentView(VIEW_FORWARD); }, 2},
        {"the shell's view made current directly", [] { ViewManager::SetCurrentView(14); }, 14},
        {"clearing a view not on its layer returns to the layers", [] { ViewManager::ClearCurrentView(5); },
         2},
        {"clearing the last occupied layer keeps the view", [] { SimClearCurrentView(2); }, 2},
        {"a view id past the table is ignored", [] { SimSetCurrentView(19); }, 2},
        {"a negative one too", [] { SimClearCurrentView(-1); }, 2},
    };
    // The steps build on each other: each starts from the layers and current view the one before
    // it left, so reordering or removing one changes what later ones expect.
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(ViewManager::GetCurrentView(), s.current) << s.what;
    }
    // The last clear did empty layer 0, although view 2 stayed current.
    EXPECT_EQ(ViewManager::GetLayer(0), -1);
}

TEST_F(ViewManagerTest, InitialViewAndInit) {
    // An id outside the table is refused and 0 comes back; a valid one is returned as given.
    EXPECT_EQ(ViewManager::SetInitialView(25), 0);
    EXPECT_EQ(ViewManager::SetInitialView(-1), 0);
    EXPECT_EQ(ViewManager::SetInitialView(2), 2);
    ViewManager::Init();
    // View 0 goes on layer 0 first, then the initial view replaces it there.
    EXPECT_EQ(ViewManager::GetLayer(0), 2);
    EXPECT_EQ(ViewManager::GetCurrentView(), 2);
    // The view registers as "FORWARD", yet its record matches the CRC of the lower-case name:
    // lookup by name ignores case.
    EXPECT_EQ(ViewManager::GetEntry(VIEW_FORWARD).nameCRC, CalcLowerCRC("forward", 0));
    EXPECT_EQ(ViewManager::GetEntry(VIEW_OVERLAY).layer, 6);
    EXPECT_EQ(ViewManager::GetEntry(9).nameCRC, 0u);
    ViewManager::Done();

    // A current view from before (the running state's) is kept until a view is put on the stack.
    ViewManager::SetInitialView(25);
    ViewManager::SetCurrentView(VIEW_FORWARD);
    ViewManager::Init();
    // The refused 25 also dropped the earlier choice of 2, so layer 0 ends with the default view.
    EXPECT_EQ(ViewManager::GetLayer(0), VIEW_COCKPIT);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_COCKPIT);
    ViewManager::Done();
}

TEST_F(ViewManagerTest, ExitAndEnterRunAtTheNextProcess) {
    Trail().clear();
    ViewManager::Register(VIEW_FORWARD, "A", 0, nullptr, nullptr, Logged<'A'>::Enter, Logged<'A'>::Process,
                          Logged<'A'>::Exit);
    ViewManager::Register(5, "B", 1, nullptr, nullptr, Logged<'B'>::Enter, Logged<'B'>::Process,
                          Logged<'B'>::Exit);
    SimSetCurrentView(VIEW_FORWARD);
    ViewManager::Process();
    EXPECT_EQ(Trail(), "enterA processA ");
    Trail().clear();
    SimSetCurrentView(5);
    // Choosing a view runs no callback by itself. The next Process leaves the old view, enters the
    // new one and processes it, all in one call.
    EXPECT_EQ(Trail(), "");
    ViewManager::Process();
    EXPECT_EQ(Trail(), "exitA enterB processB ");
    Trail().clear();
    // A view without a record: the old view is left and nothing runs.
    ViewManager::SetCurrentView(14);
    ViewManager::Process();
    // The second call shows that the exit runs once and is not repeated while the current view has
    // no record.
    ViewManager::Process();
    EXPECT_EQ(Trail(), "exitB ");
    ViewManager::Done();
}

TEST_F(ViewManagerTest, ActiveObjectsHoldOneReferenceEach) {
    GameObject* unit = Unit({0, 0, 0});
    // The fixture's world may already hold references, so the counts are compared with this
    // starting value and not with fixed numbers.
    const int refs = unit->GetRefCount();
    ViewManager::SetActiveObject(unit, 1);
    ViewManager::SetActiveObject(unit, 1);
    EXPECT_EQ(ViewManager::GetActiveObject(1), unit);
    EXPECT_EQ(unit->GetCameraIndex(), 1);
    // Setting the same unit again for the same player must not add a second reference, or the
    // single release by null below would leave one behind.
    EXPECT_EQ(unit->GetRefCount(), refs + 1);
    // Bad player indexes are ignored.
    ViewManager::SetActiveObject(unit, 4);
    EXPECT_EQ(ViewManager::GetActiveObject(4), nullptr);
    EXPECT_EQ(ViewManager::GetActiveObject(-1), nullptr);
    ViewManager::SetActiveObject(nullptr, 1);
    EXPECT_EQ(unit->GetCameraIndex(), -1);
    EXPECT_EQ(unit->GetRefCount(), refs);
}

TEST_F(ViewManagerTest, ConsoleFieldOfView) {
    camera->SetZoom(1.0f, 2.0f, 900.0f, 1.5f);
    // The command reads its arguments from console variables; a count of 2 covers the command's
    // own name and arg1.
    VarSys::CreateInteger("console.stack0.argc", 2, 0, 0, 10);
    VarSys::CreateFloat("console.stack0.arg1", 60.0f, 0, -1000.0f, 1000.0f);
    ViewManager::Command::Process(CalcLowerCRC("view.fov", 0));
    // The argument is in degrees and the camera works in radians: 60 x pi / 180 = 1.0472. The near
    // plane, far plane and zoom must come through unchanged, as SetZoom takes all four together.
    EXPECT_NEAR(camera->GetFov(), 1.0472f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->GetNearPlane(), 2.0f);
    EXPECT_FLOAT_EQ(camera->GetFarPlane(), 900.0f);
    EXPECT_FLOAT_EQ(camera->GetZoom(), 1.5f);
    VarSys::DeleteItem("console");
    // Without an argument it only prints.
    ViewManager::Command::Process(CalcLowerCRC("view.fov", 0));
    EXPECT_NEAR(camera->GetFov(), 1.0472f, 1e-4f);

    // The command toggles, so the test compares with the state it found instead of assuming one.
    const bool visible = ViewManager::IsInterfaceVisible();
    ViewManager::Command::Process(CalcLowerCRC("view.interface", 0));
    EXPECT_EQ(ViewManager::IsInterfaceVisible(), !visible);
    ViewManager::Command::Process(CalcLowerCRC("view.set.chase", 0));
    EXPECT_EQ(ViewManager::GetCurrentView(), 2);
}
