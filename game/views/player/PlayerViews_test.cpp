/*
 * Runs the forward, cockpit, chase and constrain views by calling their static functions directly
 * on the fixture's worlds. A test makes a unit, sets it as the active object of player 0, changes
 * the fixture's buttons or stick where needed, and then reads the view's static values, the
 * camera, the scene or the count of drawn frames. The chase and constrain views keep state between
 * calls, so their tests call Init before Enter or Process.
 */
#include "game/views/player/PlayerViews.h"

#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/KedoPredict.h"
#include "game/views/player/ViewChase.h"
#include "game/views/player/ViewCockpit.h"
#include "game/views/player/ViewConstrain.h"
#include "game/views/player/ViewForward.h"
#include "game/views/player/ViewsFixture_test.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewstest;

namespace {

constexpr float kHalfPi = 3.1415927f / 2.0f;

class PlayerViewsTest : public ViewsTest {
protected:
    KedoSceneManager* Scene() { return gameVisWorld->GetSceneManager(); }
    // Runs the chase view for a number of frames of the step.
    void Chase(int frames, float step) {
        // The time that passes is frames times step: 600 frames of 0.1 make 60, ample for a held
        // button to reach its limit.
        KedoTime::fStep = step;
        for (int i = 0; i < frames; ++i) ViewChase::Process();
    }
};

} // namespace

TEST_F(PlayerViewsTest, ForwardViewWithoutAnActiveObjectDrawsNothing) {
    // The count rises when a new frame is drawn, so an unchanged count shows that the view drew
    // nothing.
    const int before = gameVisWorld->renderedFrames;
    ViewForward::Process();
    EXPECT_EQ(gameVisWorld->renderedFrames, before);
    GameObject* unit = Unit({0, 0, 0});
    ViewManager::SetActiveObject(unit, 0);
    GameCamera::Instance(0)->SetupCameraData(unit);
    ViewForward::Process();
    EXPECT_EQ(gameVisWorld->renderedFrames, before + 1);
}

TEST_F(PlayerViewsTest, CockpitHidesTheUnitsModelExceptInAReplay) {
    GameObject* unit = Unit({0, 0, 0});
    Scene()->Add(unit);
    ViewManager::SetActiveObject(unit, 0);
    // The second pass starts from what the first Exit left, so it too depends on the unit being
    // back in the scene.
    for (bool replay : {false, true}) {
        KedoPredict::inProgress = replay;
        ViewCockpit::Enter();
        EXPECT_EQ(Scene()->Find(unit) != nullptr, replay) << replay;
        ViewCockpit::Exit();
        EXPECT_NE(Scene()->Find(unit), nullptr) << replay;
    }
    // The replay flag is global and would carry over into later tests.
    KedoPredict::inProgress = false;
    Scene()->Remove(unit);
}

TEST_F(PlayerViewsTest, ChaseZoomStopsAtItsLimitsAndResetsToThirty) {
    GameObject* unit = Unit({0, 0, 0});
    ViewManager::SetActiveObject(unit, 0);
    ViewChase::Init();
    eye[7] = true; // zoom_factor_minus: out
    Chase(600, 0.1f);
    EXPECT_FLOAT_EQ(ViewChase::setDist, 150.0f);
    eye[7] = false;
    eye[6] = true; // zoom_factor_plus: in, down to the unit's size
    Chase(600, 0.1f);
    const KedoVector4& d = unit->GetDimensions();
    // The near limit is the length of the dimensions taken as a vector; a unit of 3 by 4 by 12
    // would stop the zoom at 13.
    EXPECT_NEAR(ViewChase::setDist, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-4f);
    eye[6] = false;
    eye[8] = true; // reset: the target jumps, the camera glides at rate 5
    // Read before the frame, because that frame already moves curDist.
    const float from = ViewChase::curDist;
    Chase(1, 0.05f);
    EXPECT_FLOAT_EQ(ViewChase::setDist, 30.0f);
    // Rate 5 times step 0.05 covers a quarter of the gap: from 10 the camera would move to 10 + 20
    // * 0.25 = 15, while the target is at 30 at once.
    EXPECT_NEAR(ViewChase::curDist, from + (30.0f - from) * 0.25f, 1e-4f);
}

TEST_F(PlayerViewsTest, ChasePitchStopsAtAQuarterTurnAndYawDoesNotWrap) {
    GameObject* unit = Unit({0, 0, 0});
    ViewManager::SetActiveObject(unit, 0);
    ViewChase::Init();
    eye[0] = true;
    Chase(100, 0.1f);
    EXPECT_FLOAT_EQ(ViewChase::setPitch, kHalfPi);
    // The button is let go first, or it would work against the stick.
    eye[0] = false;
    controls[0].pitch = -1.0f; // the stick works as the buttons do
    Chase(100, 0.1f);
    EXPECT_FLOAT_EQ(ViewChase::setPitch, -kHalfPi);
    controls[0].pitch = 0.0f;
    eye[3] = true;
    Chase(100, 0.1f);
    // Ten units of time at rate 1 give -10, well past a full turn of about 6.28; an angle wrapped
    // to one turn could not reach that value.
    EXPECT_NEAR(ViewChase::setYaw, -10.0f, 1e-3f);
}

TEST_F(PlayerViewsTest, ChaseCameraIsLiftedOntoARoof) {
    GameObject* unit = Unit({0, 0, 0});
    ViewManager::SetActiveObject(unit, 0);
    ViewChase::Init();
    // The camera's spot is 5 m behind and about 4.8 m above the eye point; a roof over it.
    ViewChase::Enter();
    // The spot with nothing above it, kept as the base for the roof's place and for the expected
    // lift.
    const KedoVector3 open = camera->GetPosition();
    Add("roof", {open.x, open.y + 20.0f, open.z}, {0, 0, 0},
        {PhysicsManager::kShapeMesh, 10.0f, 1.0f, 12.0f});
    ViewChase::Enter();
    // The roof's centre is 20 above the open spot and its half height is 1, so the camera ends on
    // its top at 20 + 1 = 21. The unchanged x shows that it was not pushed aside.
    EXPECT_NEAR(camera->GetPosition().y, open.y + 21.0f, 0.05f);
    EXPECT_NEAR(camera->GetPosition().x, open.x, 1e-3f);
}

TEST_F(PlayerViewsTest, ConstrainKeepsThePlaceAndTurnsToTheUnit) {
    GameObject* unit = Unit({0, 0, 30});
    ViewManager::SetActiveObject(unit, 0);
    GameCamera::Instance(0)->SetupCameraData(unit);
    // The forward view places the camera, which gives the constrain view a position to hold.
    ViewForward::Process();
    const KedoVector3 place = camera->GetPosition();
    ViewConstrain::Init();
    ViewConstrain::Enter();
    // Moving the unit sideways changes its direction from the camera, so a view that failed to
    // turn would fail the check below.
    unit->SetPosition(KedoVector3(30, 0, 30));
    ViewConstrain::Process();
    ExpectVector(camera->GetPosition(), place);
    // The camera's front now points at the unit.
    const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
    KedoVector3 to = KedoVector3(30, 0, 30) - place;
    to = Normalize(to);
    // For two unit vectors a dot product of 1 means the same direction; the tolerance of 0.001
    // allows about 2.6 degrees.
    EXPECT_NEAR(DotProduct(KedoVector3(m.front.x, m.front.y, m.front.z), to), 1.0f, 1e-3f);

    // Without a unit the frame is left alone.
    ViewManager::SetActiveObject(nullptr, 0);
    const int before = gameVisWorld->renderedFrames;
    ViewConstrain::Process();
    EXPECT_EQ(gameVisWorld->renderedFrames, before);
    ViewConstrain::Exit();
    ExpectVector(camera->GetPosition(), place);
}
