/*
 * Plays scenes in steps of 1/60 s against the real view manager and camera. A test adds shots,
 * calls Run, then advances with Update or PlayTo and compares the camera's pose, the scene's clock
 * and shot id, and the current view. Shots add up within a scene, so tables whose rows need a
 * clean start release the scene and make a new one; the fixture releases the last.
 */
#include "game/views/player/cinematic/Cinematic.h"

#include <cmath>

#include "game/views/player/cinematic/CinInfo.h"
#include "game/views/player/cinematic/CinematicFixture_test.h"

#include <gtest/gtest.h>

using namespace cinematictest;

namespace {

const KedoVector3 kZero(0.0f, 0.0f, 0.0f);

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

TEST_F(CinematicTest, FixedShotTravelsHoldsAndFadesOut) {
    const KedoVector3 start = CameraAt();
    const KedoVector3 shot(30.0f, 5.0f, 0.0f);
    // With 0 in place of an object's CRC the points are world positions. The camera starts at (0,
    // 5, 0), so it has 30 units to travel along x in 3 s, under shot id 1.
    scene->AddCameraShot(0, shot, 0, KedoVector3(30.0f, 0.0f, 50.0f), 3.0f, 1);
    scene->Run(true);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_CINEMATIC);
    EXPECT_FLOAT_EQ(scene->GetEndTime(), 3.0f);
    EXPECT_TRUE(scene->IsRunning());
    float fadeStart = -1.0f;
    float lastDistance = 0.0f;
    // Stopping half a step early keeps rounding in the summed time from adding or losing a step.
    while (scene->GetElapsed() < 3.0f - kStep * 0.5f) {
        ASSERT_TRUE(scene->Update(kStep));
        const float travelled = Length(CameraAt() - start);
        // The distance from the start may not shrink, so the camera must not swing back on its
        // way; the small margin is for rounding.
        EXPECT_GE(travelled, lastDistance - 1e-3f) << scene->GetElapsed();
        lastDistance = travelled;
        // Keeps the time of the first fading step only. The initial -1 also makes the check below
        // fail when no fade ever starts.
        if (fadeStart < 0.0f && ScreenTrans::mMode == ScreenTrans::kOut) fadeStart = scene->GetElapsed();
        EXPECT_EQ(scene->GetId(), 1);
    }
    ExpectNear(CameraAt(), shot, 0.05f);
    // The fade of 0.8 s starts between 1.1 and 0.8 s before the end.
    EXPECT_GT(fadeStart, 3.0f - 1.1f);
    // Together the two bounds ask for a start between 1.9 and 2.2 s.
    EXPECT_LT(fadeStart, 3.0f - 0.8f);
    EXPECT_EQ(ScreenTrans::mType, 5);
    // The last pose holds for 0.8 s, then the scene ends and the view goes back.
    int frames = 0;
    while (scene->Update(kStep)) {
        ExpectNear(CameraAt(), shot, 0.05f);
        ++frames;
    }
    // This accepts about 3.77 to 5.83 s. The frame count below is the tight check: 0.8 s at 60
    // steps a second is 48 frames, give or take 2.
    EXPECT_NEAR(scene->GetElapsed(), 3.8f + 1.0f, 2 * kStep + 1.0f);
    EXPECT_NEAR(frames, 0.8f / kStep, 2.0f);
    EXPECT_FALSE(scene->IsRunning());
    EXPECT_EQ(scene->GetId(), 0);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
}

TEST_F(CinematicTest, FirstNodeWithoutTravelCutsToItsKey) {
    const KedoVector3 a(100.0f, 5.0f, 0.0f), b(100.0f, 5.0f, 20.0f);
    // The travel time of 0 is the point of this shot. Its key lies 100 units from the camera, so
    // being within 1 unit of it after a single step means a cut, not a move.
    scene->AddCameraShot(0, a, 0, KedoVector3(0.0f, 0.0f, 0.0f), 0.0f, 1);
    scene->AddCameraShot(0, b, 0, KedoVector3(0.0f, 0.0f, 0.0f), 2.0f, 2);
    scene->Run(false);
    ASSERT_TRUE(scene->Update(kStep));
    // Never on the way from where the camera stood: at the first key at once.
    EXPECT_LT(Length(CameraAt() - a), 1.0f);
    ASSERT_TRUE(PlayTo(2.0f));
    ExpectNear(CameraAt(), b, 0.05f);
}

TEST_F(CinematicTest, SpeedRunsAndChainLengthsGiveTheEndTime) {
    struct Case {
        const char* name;
        int cameraSpeedType;
        float cameraValue;
        bool fixedShotFirst;
        float expectedEnd;
    };
    // With speed type 1 the value is the duration of the whole path, whatever its points say: 10
    // gives 10 s, and 3 s of fixed shot plus 5 gives 8. With type 0 the points count: travels of
    // 1, 5 and 1 and the final hold of 2 make 9 s.
    const Case cases[] = {
        {"constant speed path of 10 s", 1, 10.0f, false, 10.0f},
        {"fixed shot of 3 s then a 5 s path", 1, 5.0f, true, 8.0f},
        {"path timed by its points", 0, 0.0f, false, 1.0f + 5.0f + 1.0f + 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Release();
        scene = new Cinematic;
        // Unevenly timed points along x: 10 m, then 30 m; the last one holds 2 s.
        Path* path =
            MakePath(c.cameraSpeedType, c.cameraValue, {{0, 5, 50, 1}, {10, 5, 50, 5}, {40, 5, 50, 1, 2}});
        if (c.fixedShotFirst)
            scene->AddCameraShot(0, KedoVector3(-20, 5, 50), 0, KedoVector3(0, 0, 100), 3.0f, 1);
        scene->AddCameraShot(path, 0, KedoVector3(20, 0, 100), 2);
        scene->Run(false);
        EXPECT_FLOAT_EQ(scene->GetEndTime(), c.expectedEnd);
        // The path timed by its points is checked for its end time only, as the even spacing below
        // does not apply to it.
        if (c.cameraSpeedType != 1) continue;
        const float runStart = c.fixedShotFirst ? 3.0f : 0.0f;
        if (c.fixedShotFirst) {
            ASSERT_TRUE(PlayTo(3.0f));
            ExpectNear(CameraAt(), KedoVector3(-20, 5, 50), 0.1f);
        }
        // Constant speed over the 40 m whatever the points' own times.
        for (float f : {0.25f, 0.5f, 0.75f, 1.0f}) {
            // With the fixed shot first, a quarter of the 5 s run is read at 3 + 1.25 = 4.25 s,
            // where x should be 10 of the 40.
            ASSERT_TRUE(PlayTo(runStart + f * c.cameraValue));
            EXPECT_NEAR(CameraAt().x, 40.0f * f, 0.6f) << f;
            EXPECT_NEAR(CameraAt().z, 50.0f, 0.05f) << f;
        }
    }
}

TEST_F(CinematicTest, TwoPathShotStretchesTheShorterSide) {
    // The fourth number of a point is its travel time, so this path lasts 2 + 2 = 4 s and the
    // focus path 3 + 3 = 6 s. The longer one sets the end.
    Path* camera4 = MakePath(0, 0.0f, {{0, 5, 0, 2}, {10, 5, 0, 2}});
    Path* focus6 = MakePath(0, 0.0f, {{0, 0, 50, 3}, {10, 0, 50, 3}});
    scene->AddCameraShot(camera4, focus6, 1, 0, 0);
    scene->Run(false);
    EXPECT_FLOAT_EQ(scene->GetEndTime(), 6.0f);
    // The camera path's last node holds the 2 s the focus path lasts longer.
    CinInfo* last = scene->GetPositionHead();
    while (last->GetNext()) last = last->GetNext();
    EXPECT_FLOAT_EQ(last->GetHold(), 2.0f);
    // At 5 s the camera path has been over for 1 s, so the camera must be standing on its last
    // point.
    ASSERT_TRUE(PlayTo(5.0f));
    ExpectNear(CameraAt(), KedoVector3(10, 5, 0), 0.05f);
}

TEST_F(CinematicTest, RotationPathTurnsFromTheCameraThenSlerps) {
    // A quarter turn about y, then a half turn.
    const KedoQuaternion quarter(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    const KedoQuaternion half(0.0f, 1.0f, 0.0f, 0.0f);
    // Each point takes 2 s and holds 0. The first leg turns from the rotation the camera has at
    // the start to the quarter turn, the second from there to the half turn, so 1 s and 3 s are
    // the middles of the legs.
    Path* path = MakePath(0, 0.0f, {{0, 5, 0, 2, 0, quarter}, {0, 5, 10, 2, 0, half}});
    scene->AddCameraShot(path, 1);
    scene->Run(false);
    EXPECT_FLOAT_EQ(scene->GetEndTime(), 4.0f);
    struct Step {
        float time;
        KedoQuaternion from, to;
        float f;
    };
    const Step steps[] = {{1.0f, KedoQuaternion(), quarter, 0.5f},
                          {2.0f, KedoQuaternion(), quarter, 1.0f},
                          {3.0f, quarter, half, 0.5f},
                          {4.0f, quarter, half, 1.0f}};
    for (const Step& s : steps) {
        ASSERT_TRUE(PlayTo(s.time));
        const KedoQuaternion expected = Interpolate(s.from, s.to, s.f);
        const KedoQuaternion got = camera->GetRotation();
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components with each other.
        const float dot =
            std::fabs(expected.x * got.x + expected.y * got.y + expected.z * got.z + expected.w * got.w);
        EXPECT_NEAR(dot, 1.0f, 2e-3f) << s.time;
    }
}

TEST_F(CinematicTest, ConsecutiveShotsOnDifferentObjectsRebuildAtTheSwitch) {
    GameObject* a = Named("cin_a", KedoVector3(50, 0, 0));
    GameObject* b = Named("cin_b", KedoVector3(-50, 0, 0));
    // With an object's CRC the position is an offset from that object: (50, 0, 0) plus (0, 5, -10)
    // gives the (50, 5, -10) expected at 2 s.
    scene->AddCameraShot(a->GetNameCRC(), KedoVector3(0, 5, -10), 0, KedoVector3(0, 0, 0), 2.0f, 1);
    scene->AddCameraShot(b->GetNameCRC(), KedoVector3(0, 5, -10), 0, KedoVector3(0, 0, 0), 2.0f, 2);
    scene->Run(false);
    ASSERT_TRUE(PlayTo(2.0f));
    ExpectNear(CameraAt(), KedoVector3(50, 5, -10), 0.05f);
    // The second run starts from where the camera is and ends at b's offset point.
    ASSERT_TRUE(PlayTo(2.0f + 2 * kStep));
    // The two end points are 100 units apart. At an even pace two steps of a 2 s run cover about
    // 1.7 units, so staying under 2 shows that the camera sets off from where it was and does not
    // jump.
    EXPECT_LT(Length(CameraAt() - KedoVector3(50, 5, -10)), 2.0f);
    EXPECT_EQ(scene->GetId(), 2);
    ASSERT_TRUE(PlayTo(4.0f));
    ExpectNear(CameraAt(), KedoVector3(-50, 5, -10), 0.05f);
}

TEST_F(CinematicTest, UpdateRules) {
    struct Case {
        const char* name;
        void (*before)(Cinematic*);
        float dt;
        bool result;
        bool running;
    };
    // A result of true does not mean that the scene moved: in the first and last rows the step is
    // accepted, yet the clock stays at 0 and the camera where it was. Attract mode is the row that
    // ends the scene, which also resets its id to 0.
    const Case cases[] = {
        {"a first step over a second is dropped", nullptr, 2.5f, true, true},
        {"attract mode ends it", [](Cinematic*) { gShellSettings.mAttractMode = 1; }, kStep, false, false},
        {"another view current: nothing moves", [](Cinematic*) { SimClearCurrentView(VIEW_CINEMATIC); },
         kStep, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Release();
        scene = new Cinematic;
        // The attract row sets this global, which would otherwise end the scene of the row after
        // it too.
        gShellSettings.mAttractMode = 0;
        scene->AddCameraShot(0, KedoVector3(30, 5, 0), 0, KedoVector3(30, 0, 50), 3.0f, 1);
        scene->Run(true);
        const KedoVector3 before = CameraAt();
        if (c.before) c.before(scene);
        EXPECT_EQ(scene->Update(c.dt), c.result);
        if (c.result) {
            EXPECT_FLOAT_EQ(scene->GetElapsed(), 0.0f);
            ExpectNear(CameraAt(), before, 0.0f);
        }
        EXPECT_EQ(scene->IsRunning(), c.running);
        if (!c.running) {
            EXPECT_EQ(scene->GetId(), 0);
        }
    }
}

TEST_F(CinematicTest, StopEndsAtOnce) {
    scene->AddCameraShot(0, KedoVector3(30, 5, 0), 0, KedoVector3(30, 0, 50), 3.0f, 4);
    scene->Run(true);
    ViewManager::Process();
    ASSERT_TRUE(PlayTo(1.0f));
    EXPECT_EQ(scene->GetId(), 4);
    // The scene is at 1 of its 3 s, so the changes checked next come from Stop and not from
    // reaching the end.
    scene->Stop();
    EXPECT_FALSE(scene->IsRunning());
    EXPECT_EQ(scene->GetId(), 0);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
    // The view keeps its hold until it is left.
    EXPECT_EQ(ViewCinematic::GetCinematic(), scene);
    ViewManager::Process();
    EXPECT_EQ(ViewCinematic::GetCinematic(), nullptr);
    // The view has dropped its reference on being left, and the one remaining is the fixture's
    // own.
    EXPECT_EQ(scene->GetRefCount(), 1);
}

TEST_F(CinematicTest, SceneWithoutShotsEndsOnItsFirstUpdate) {
    int enabled = 0, disabled = 0;
    // The hooks below are lambdas without captures. They cannot reach the test's local counters,
    // but they can use static pointers to them.
    static int* sEnabled;
    static int* sDisabled;
    sEnabled = &enabled;
    sDisabled = &disabled;
    PlayerViews::sInputs.enableInputs = [] { ++*sEnabled; };
    PlayerViews::sInputs.disableInputs = [] { ++*sDisabled; };
    scene->Initialize("nothing by that name");
    scene->Run(true);
    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_CINEMATIC);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene->Update(kStep));
    // The view and the inputs are given back, as a skip gives them back, and the end is told once.
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_FORWARD);
    // A second update after the end must neither enable the inputs again nor repeat the message.
    // The capture spans both updates, so the exact comparison below fails if the line is printed
    // twice.
    scene->Update(kStep);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cut-scene 'nothing by that name' has no camera shots: it ends at once\n");
    EXPECT_EQ(enabled, 1);
    // The hooks are global and the counters they reach die with this test, so they must not stay
    // set for later ones.
    PlayerViews::sInputs.enableInputs = nullptr;
    PlayerViews::sInputs.disableInputs = nullptr;
}

TEST_F(CinematicTest, NullPathsAddNothing) {
    Path* path = MakePath(0, 0.0f, {{0, 5, 0}, {10, 5, 0}});
    // Covers the three forms that take a path. In the two-path form one missing side is enough to
    // add nothing, even when the other path is valid.
    scene->AddCameraShot(nullptr, 0, kZero, 1);
    scene->AddCameraShot(nullptr, path, 2, 0, 0);
    scene->AddCameraShot(path, nullptr, 3, 0, 0);
    scene->AddCameraShot(nullptr, 4);
    EXPECT_EQ(scene->GetPositionHead(), nullptr);
    EXPECT_EQ(scene->GetInterestHead(), nullptr);
}

} // namespace
