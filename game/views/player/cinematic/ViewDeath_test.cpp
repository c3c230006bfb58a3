#include "game/views/player/cinematic/ViewDeath.h"

#include <cmath>

#include "game/views/player/ViewsFixture_test.h"

#include <gtest/gtest.h>

namespace {

class DeathViewTest : public viewstest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The camera stood at (10, 3, -20) looking along +x, tilted down a little.
        camera->SetPosition(KedoVector3(10, 3, -20));
        camera->SetRotation(KedoQuaternion(DirectionMatrix({1, -0.2f, 0}, {0, 1, 0}, {0, 0, 0})));
        camera->UpdatePosition(0.0f);
        KedoTime::fStep = 0.1f;
    }
    float DistanceToBase() const {
        const KedoVector3 d = camera->GetPosition() - KedoVector3(ViewDeath::baseMatrix.position.x,
                                                                  ViewDeath::baseMatrix.position.y,
                                                                  ViewDeath::baseMatrix.position.z);
        return std::sqrt(DotProduct(d, d));
    }
};

TEST_F(DeathViewTest, WithoutAUnitItCirclesWhereTheCameraStood) {
    ViewDeath::Enter();
    const KedoMatrix& base = ViewDeath::baseMatrix;
    EXPECT_FLOAT_EQ(base.position.x, 10.0f);
    EXPECT_FLOAT_EQ(base.position.z, -20.0f);
    // A level frame along the camera's heading, up straight up.
    EXPECT_NEAR(base.front.x, 1.0f, 1e-5f);
    EXPECT_NEAR(base.front.y, 0.0f, 1e-6f);
    EXPECT_NEAR(base.up.y, 1.0f, 1e-6f);
    // 15 m behind and 5 m above the place.
    viewstest::ExpectVector(camera->GetPosition(), KedoVector3(-5, 8, -20), 1e-4f);
    ViewDeath::Process();
    EXPECT_NEAR(ViewDeath::curYaw, 0.025f, 1e-6f);
    EXPECT_NEAR(ViewDeath::curRadius, 15.0f * 0.98f, 1e-5f);
    EXPECT_NEAR(ViewDeath::curHeight, 5.2f, 1e-5f);
    // Looking at the place.
    const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
    const KedoVector3 toPlace = KedoVector3(10, 3, -20) - camera->GetPosition();
    EXPECT_NEAR(DotProduct(Normalize(toPlace), KedoVector3(m.front.x, m.front.y, m.front.z)), 1.0f, 1e-4f);
}

TEST_F(DeathViewTest, CirclesTheUnitsPlace) {
    GameObject* unit = Unit(KedoVector3(-30, 0, 40));
    ViewManager::SetActiveObject(unit, 0);
    ViewDeath::Enter();
    EXPECT_FLOAT_EQ(ViewDeath::baseMatrix.position.x, -30.0f);
    EXPECT_FLOAT_EQ(ViewDeath::baseMatrix.position.z, 40.0f);
}

TEST_F(DeathViewTest, RadiusNeverFallsBelowATenth) {
    ViewDeath::Enter();
    KedoTime::fStep = 1.0f;
    for (int i = 0; i < 60; ++i) {
        ViewDeath::Process();
        EXPECT_GE(ViewDeath::curRadius, ViewDeath::kMinRadius) << i;
    }
    EXPECT_FLOAT_EQ(ViewDeath::curRadius, ViewDeath::kMinRadius);
}

TEST_F(DeathViewTest, WallFreezesTheCameraUntilTheWayIsClear) {
    ViewDeath::Enter();
    ViewDeath::Process();
    const float yaw = ViewDeath::curYaw;
    const KedoVector3 at = camera->GetPosition();
    // A wall between the place and the camera.
    GameObject* wall = Add("wall", KedoVector3(2, 6, -20), {0, 0, 0},
                           physicstest::Shape{PhysicsManager::kShapeSphere, 2, 2});
    manager->Update(0.0f);
    for (int i = 0; i < 5; ++i) ViewDeath::Process();
    EXPECT_FLOAT_EQ(ViewDeath::curYaw, yaw);
    viewstest::ExpectVector(camera->GetPosition(), at, 0.0f);
    manager->Remove(wall);
    manager->Update(0.0f);
    ViewDeath::Process();
    EXPECT_GT(ViewDeath::curYaw, yaw);
    EXPECT_GT(DistanceToBase(), 0.0f);
}

} // namespace
