/*
 * Checks the free camera, its aim marker and the views registered beside it. Input comes from
 * plain arrays installed in PlayerViews, so setting buttons[n] or axes[n] acts as that entry of
 * the device tables. The step is fixed, which lets the expected values be worked out by hand.
 * ViewFree keeps its state in statics, so tests reset it rather than build a new object.
 */
#include "game/views/player/cinematic/ViewFree.h"

#include <cstring>

#include "game/views/player/ViewsFixture_test.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "game/views/player/cinematic/ViewDeath.h"
#include "game/views/player/cinematic/ViewFactory.h"
#include "game/views/player/cinematic/ViewFreeEye.h"
#include "game/views/player/cinematic/ViewOverlay.h"
#include "game/views/player/cinematic/ViewSchematic.h"

#include <gtest/gtest.h>

namespace {

class FreeViewTest : public viewstest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The arrays have no initialisers, so they are cleared before Process can read them.
        std::memset(buttons, 0, sizeof buttons);
        std::memset(axes, 0, sizeof axes);
        PlayerViews::Inputs inputs;
        inputs.controls = controls;
        inputs.eyeControls = eye;
        inputs.discreteValues = buttons;
        inputs.discreteCount = kButtons;
        inputs.analogValues = axes;
        inputs.analogCount = kAxes;
        PlayerViews::Install(inputs);
        ViewFree::Init();
        // Init leaves this switch alone, so it is cleared separately.
        ViewFree::sFollowActiveObject = false;
        // At speed 1 one frame then turns by 0.5 radians or moves 32 * 0.5 = 16 metres on the
        // keys.
        KedoTime::fStep = 0.5f;
    }
    void TearDown() override {
        // Left on, the switch would go on overriding position and pitch wherever the free camera
        // runs next.
        ViewFree::sFollowActiveObject = false;
        ViewsTest::TearDown();
    }
    // One frame with the buttons held.
    void Frame(std::initializer_list<int> held) {
        // A button not listed counts as released in this frame. The axes are not touched and keep
        // their values from frame to frame.
        std::memset(buttons, 0, sizeof buttons);
        for (int b : held) buttons[b] = true;
        ViewFree::Process();
    }
    // The button indices go unchecked in Frame, so the count must stay above the highest one used,
    // 0x119 = 281.
    static constexpr int kButtons = 400, kAxes = 36;
    bool buttons[kButtons];
    float axes[kAxes];
};

TEST_F(FreeViewTest, PitchStopsAtAQuarterTurnYawDoesNotWrap) {
    struct Case {
        int button;
        float pitch;
    };
    for (const Case c : {Case{0xD0, ViewFree::kHalfPi}, Case{0xC8, -ViewFree::kHalfPi}}) {
        ViewFree::Init();
        // Twenty frames ask for 10 radians, far past the limit of about 1.57, so the result must
        // be the limit itself.
        for (int i = 0; i < 20; ++i) Frame({c.button});
        EXPECT_FLOAT_EQ(ViewFree::curPitch, c.pitch) << c.button;
    }
    ViewFree::Init();
    // 40 * 0.5 = 20 radians is more than three full turns, and the stored yaw keeps them all. The
    // 80 frames back then take off 40, which gives -20.
    for (int i = 0; i < 40; ++i) Frame({0xCD});
    EXPECT_FLOAT_EQ(ViewFree::curYaw, 20.0f);
    for (int i = 0; i < 80; ++i) Frame({0xCB});
    EXPECT_FLOAT_EQ(ViewFree::curYaw, -20.0f);
    // The look axes, with the cursor hidden.
    ViewFree::Init();
    // The look pitch is subtracted: 10 * 0.5 asks for -5 radians and stops at the lower limit,
    // while yaw gains 1 * 0.5.
    axes[4] = 1.0f;
    axes[5] = 10.0f;
    Frame({});
    EXPECT_FLOAT_EQ(ViewFree::curYaw, 0.5f);
    EXPECT_FLOAT_EQ(ViewFree::curPitch, -ViewFree::kHalfPi);
}

TEST_F(FreeViewTest, SpeedChangesOncePerPress) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> frames;
        float speed;
    };
    // An empty frame is the release that clears the latch, so two separate presses give 1 * 2 * 2
    // = 4. In the third case faster arrives while slower is still down, the latch holds, and the
    // speed stays at 0.5. The first and last cases also mix the two entries of a pair, which must
    // act alike.
    const Case cases[] = {
        {"two presses of faster", {{0x34}, {}, {0x10F}, {}}, 4.0f},
        {"held faster", {{0x34}, {0x34}, {0x34}}, 2.0f},
        {"slower, then faster while slower held", {{0x33}, {0x33, 0x34}, {}}, 0.5f},
        {"slower twice", {{0x10E}, {}, {0x33}}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the speed back to 1 and clears the latch, so that no case depends on the one
        // before.
        ViewFree::Init();
        for (const auto& held : c.frames) {
            std::memset(buttons, 0, sizeof buttons);
            for (int b : held) buttons[b] = true;
            ViewFree::Process();
        }
        EXPECT_FLOAT_EQ(ViewFree::speedScale, c.speed);
    }
}

TEST_F(FreeViewTest, KeysMoveAlongTheCameraAxes) {
    struct Case {
        int button;
        KedoVector3 moved;
    };
    // Yaw 0, pitch 0: front +z, right +x, up +y; 32 m/s for half a second.
    const Case cases[] = {{0x11, {0, 0, 16}},   {0x1F, {0, 0, -16}}, {0x20, {16, 0, 0}},
                          {0x119, {-16, 0, 0}}, {0x21, {0, 16, 0}},  {0x2F, {0, -16, 0}}};
    for (const Case& c : cases) {
        // Starts each case at the origin, so the position afterwards equals the distance moved.
        ViewFree::Init();
        Frame({c.button});
        viewstest::ExpectVector(ViewFree::curPosit, c.moved, 1e-4f);
        // The camera must receive the new pose in the same frame, not one frame late.
        viewstest::ExpectVector(camera->GetPosition(), c.moved, 1e-4f);
    }
}

TEST_F(FreeViewTest, FollowingHangsTheCamera200MetresAboveTheUnit) {
    GameObject* unit = Unit(KedoVector3(30, 2, -40));
    ViewManager::SetActiveObject(unit, 0);
    Frame({0xCF});
    EXPECT_TRUE(ViewFree::sFollowActiveObject);
    // Movement keys are held to show that following wins: the position is overwritten after they
    // have been applied, so 2 + 200 = 202 stays exact.
    for (int i = 0; i < 3; ++i) Frame({0x11, 0x20});
    viewstest::ExpectVector(ViewFree::curPosit, KedoVector3(30, 202, -40), 1e-4f);
    EXPECT_FLOAT_EQ(ViewFree::curPitch, ViewFree::kHalfPi);
    const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
    // A pitch of plus a quarter turn looks straight down.
    EXPECT_NEAR(m.front.y, -1.0f, 1e-4f);
    // The switch stays on.
    Frame({});
    EXPECT_TRUE(ViewFree::sFollowActiveObject);
}

TEST_F(FreeViewTest, FreeEyeMarkerOnlyWithinAKilometre) {
    struct Case {
        float distance;
        bool marked;
    };
    // The ray ends at 1000 metres, so the target centred at 990 is still met and the one at 1020
    // is not.
    for (const Case c : {Case{50.0f, true}, Case{990.0f, true}, Case{1020.0f, false}}) {
        SCOPED_TRACE(c.distance);
        GameObject* target = Add("target", KedoVector3(0, 0, c.distance), {0, 0, 0},
                                 physicstest::Shape{PhysicsManager::kShapeSphere, 5, 5});
        manager->Update(0.0f);
        camera->SetPosition(KedoVector3(0, 0, 0));
        // From the origin, this rotation looks along +z, where the targets stand.
        camera->SetRotation(KedoQuaternion());
        camera->UpdatePosition(0.0f);
        ViewFreeEye::Marker marker;
        EXPECT_EQ(ViewFreeEye::FindMarker(camera, marker), c.marked);
        if (c.marked) {
            // The marker must stand on the near side of the target, in front of its centre by less
            // than 10 metres.
            EXPECT_LT(marker.from[0].z, c.distance);
            EXPECT_GT(marker.from[0].z, c.distance - 10.0f);
        }
        manager->Remove(target);
        manager->Update(0.0f);
    }
}

TEST_F(FreeViewTest, MarkerLinesStandOnTheSurface) {
    const ViewFreeEye::Marker m = ViewFreeEye::MakeMarker(KedoVector3(1, 2, 3), KedoVector3(0, 1, 0));
    // The first line runs 10 metres along the normal: y = 2 + 10 = 12.
    viewstest::ExpectVector(m.to[0], KedoVector3(1, 12, 3));
    // Four arms of 6 m half a metre up, square to the normal.
    for (int i = 1; i < 5; ++i) {
        const KedoVector3 arm = m.to[i] - m.from[i];
        // With the normal straight up, height comes from the lift alone and the arm's length from
        // x and z: 6 * 6 = 36.
        EXPECT_NEAR(arm.y, 0.5f, 1e-5f) << i;
        EXPECT_NEAR(arm.x * arm.x + arm.z * arm.z, 36.0f, 1e-3f) << i;
    }
}

TEST_F(FreeViewTest, OverlayRaisesTheCameraFourMetres) {
    camera->SetPosition(KedoVector3(5, 10, 15));
    // Some rotation other than the default, so that a reset of it on entry would show.
    const KedoQuaternion turned(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    camera->SetRotation(turned);
    ViewOverlay::Enter();
    viewstest::ExpectVector(camera->GetPosition(), KedoVector3(5, 14, 15), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetRotation().y, turned.y);
    ViewOverlay::Exit();
    viewstest::ExpectVector(camera->GetPosition(), KedoVector3(5, 14, 15), 0.0f);
}

TEST_F(FreeViewTest, CursorViewsFlushOnLeaving) {
    // Static, so that the lambda can count without a capture.
    static int flushes;
    flushes = 0;
    PlayerViews::sInputs.flushInputs = [] { ++flushes; };
    ViewFactory::Exit();
    EXPECT_EQ(flushes, 1);
    ViewSchematic::Exit();
    // The schematic view hides the cursor without flushing, so the count must not move.
    EXPECT_EQ(flushes, 1);
    ViewOverlay::Exit();
    EXPECT_EQ(flushes, 2);
    // Takes the counting callback out of the shared inputs again.
    PlayerViews::sInputs.flushInputs = nullptr;
}

TEST_F(FreeViewTest, CoveringViewsAreRegisteredOnTheirLayers) {
    struct Case {
        int id;
        const char* name;
        int layer;
        ViewManager::ViewFunction process;
    };
    const Case cases[] = {
        {5, "DEATH", 1, ViewDeath::Process},         {6, "FACTORY", 3, ViewFactory::Process},
        {7, "CINEMATIC", 3, ViewCinematic::Process}, {8, "SCHEMATIC", 4, ViewSchematic::Process},
        {11, "FREEEYE", 4, ViewFreeEye::Process},    {18, "Overlay", 6, ViewOverlay::Process},
    };
    PlayerViews::RegisterViews();
    for (const Case& c : cases) {
        const ViewManager::ViewEntry& e = ViewManager::GetEntry(c.id);
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.layer, c.layer) << c.name;
        // Comparing the functions catches a view registered under another view's number.
        EXPECT_EQ(e.process, c.process) << c.name;
    }
    // The free-eye view shares the free camera's start, entry and exit.
    EXPECT_EQ(ViewManager::GetEntry(11).init, ViewFree::Init);
    EXPECT_EQ(ViewManager::GetEntry(11).exit, ViewFree::Exit);
}

} // namespace
