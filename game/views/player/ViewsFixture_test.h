// Tests only: both worlds with a physics world, the player views installed with controls the test
// sets, a unit class with camera settings, and a camera at the origin.
#pragma once

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/app/SimControls.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/objects/units/CraftClass.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"

#include <cstring>

namespace viewstest {

using physicstest::ExpectVector;

// A class whose camera settings the test sets.
class CameraClass : public GameObjectClass {
public:
    CameraClass() : GameObjectClass("viewstest_craft") {}
    void* GetCameraInfo() override { return &info; }
    CameraInfo info{0.0f, 2.0f, 0.0f, 0.3f, 10.0f, 1.0f, 10.0f, 3.0f, 10.0f};
};

class ViewsTest : public physicstest::PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        std::memset(controls, 0, sizeof controls);
        std::memset(eye, 0, sizeof eye);
        PlayerViews::Inputs inputs;
        inputs.controls = controls;
        inputs.eyeControls = eye;
        PlayerViews::Install(inputs);
        ViewManager::Reset();
        camera = gameVisWorld->GetCurrentCamera();
        ViewManager::SetActiveCamera(camera);
        ScreenTrans::mMode = ScreenTrans::kClear;
        ScreenTrans::mTransDelay = 0;
        KedoTime::fStep = 0.0f;
    }
    void TearDown() override {
        for (int p = 0; p < GameCamera::kPlayers; ++p) ViewManager::SetActiveObject(nullptr, p);
        for (GameObject* o : objects) o->SetClass(nullptr);
        ViewManager::Done();
        ViewManager::Reset();
        PlayerViews::Install(PlayerViews::Inputs{});
        KedoTime::fStep = 0.0f;
        PhysicsWorldTest::TearDown();
    }
    // A unit of player 0 with the camera class, registered with physics.
    GameObject* Unit(const KedoVector3& position, const KedoVector3& velocity = {0, 0, 0}) {
        GameObject* unit = Add("unit", position, velocity, {}, 0);
        unit->SetClass(&craft);
        return unit;
    }

    SIM_CONTROLS controls[4];
    bool eye[9];
    CameraClass craft;
    KedoCamera* camera = nullptr;
};

} // namespace viewstest
