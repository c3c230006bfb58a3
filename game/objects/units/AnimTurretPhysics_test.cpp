// Animated turrets: the aim grid measured from the animation, the blend of the poses around the
// aim, the fall-back for a grid with no area, and the fade of an aim channel of its own.
#include "game/objects/units/AnimTurretPhysics.h"

#include "engine/core/KedoTrig.h"
#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/skeleton/KedoEffectorPose.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "engine/scene/skeleton/SkeletonBuilder_test.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/objects/units/UnitKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

constexpr float kYaws[3] = {-1.0f, 0.0f, 1.0f};
constexpr float kPitches[3] = {-0.5f, 0.0f, 0.5f};

// The gun's rotation in aim pose i of a 3 x 3 grid (columns yaw, rows pitch).
KedoQuaternion GridPose(int i) {
    return KedoQuaternion(PitchYawMatrix(kPitches[i / 3], kYaws[i % 3], KedoVector3(0.0f, 0.0f, 0.0f)));
}

class AnimTurretTest : public CraftTest {
protected:
    void SetUp() override {
        CraftTest::SetUp();
        mBase = new (true) GameObject;
        mMount = skeltest::Node("mount", mBase);
        mGun = skeltest::Node("gun", mMount);
        mGun->SetPosition({0.0f, 0.5f, 1.0f});
        KedoSkeleton* loaded = skeltest::Load(skeltest::File("SKL2", {{"gun"}}));
        mSkeleton = new (true) KedoMultiChannelSkeleton(*loaded);
        loaded->Release();
        mSkeleton->AttachObject(mBase);
    }
    void TearDown() override {
        mSkeleton->Release();
        if (mAnimation) mAnimation->Release();
        mBase->Release();
        CraftTest::TearDown();
    }
    // An animated turret bound to a nine-frame aim animation whose frame i is pose(i).
    AnimTurretPhysics* Turret(KedoQuaternion (*pose)(int), KedoEffectorChannel* channel) {
        if (mAnimation) mAnimation->Release();
        mAnimation = animtest::Make(8, 30.0f,
                                    {{"gun", [](int) { return KedoVector3(0.0f, 0.5f, 1.0f); },
                                      [pose](int f) { return pose(f < 9 ? f : 0); }}});
        TurretDesc desc;
        desc.values[2] = desc.values[5] = 10.0f;
        auto* turret = new (true) AnimTurretPhysics(mMount, desc, gCraftClass);
        mMount->AttachTransform(turret);
        turret->Release();
        turret->SetAnimation(mMount, mSkeleton, channel, mAnimation, 1.0f);
        turret->CalcAimAngles(mGun);
        turret->SetToPoseIndex(4);
        return turret;
    }
    // The yaw and pitch the gun points at, in the mount's frame.
    void GunAngles(float& yaw, float& pitch) const {
        const KedoVector3 f = mGun->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f), mMount);
        yaw = std::atan2(f.x, f.z);
        pitch = std::asin(-f.y / std::sqrt(DotProduct(f, f)));
    }

    GameObject* mBase = nullptr;
    KedoObject* mMount = nullptr;
    KedoObject* mGun = nullptr;
    KedoMultiChannelSkeleton* mSkeleton = nullptr;
    KedoAnimation* mAnimation = nullptr;
};

} // namespace

TEST_F(AnimTurretTest, MeasuresItsAimGridAndLimitsFromThePoses) {
    AnimTurretPhysics* turret = Turret(GridPose, nullptr);
    ASSERT_EQ(turret->GetEffectorCount(), 1);
    for (int i = 0; i < AnimTurretPhysics::kPoses; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(turret->GetPoseYaw(i), kYaws[i % 3], 3e-3f);
        EXPECT_NEAR(turret->GetPosePitch(i), kPitches[i / 3], 3e-3f);
    }
    EXPECT_NEAR(turret->GetYawMin(), -1.0f, 3e-3f);
    EXPECT_NEAR(turret->GetYawMax(), 1.0f, 3e-3f);
    EXPECT_NEAR(turret->GetPitchMin(), -0.5f, 3e-3f);
    EXPECT_NEAR(turret->GetPitchMax(), 0.5f, 3e-3f);
    // Back at the centre pose the gun looks straight ahead.
    float yaw, pitch;
    GunAngles(yaw, pitch);
    EXPECT_NEAR(yaw, 0.0f, 1e-3f);
    EXPECT_NEAR(pitch, 0.0f, 1e-3f);
}

TEST_F(AnimTurretTest, BlendsThePosesOfTheTriangleAroundTheAim) {
    AnimTurretPhysics* turret = Turret(GridPose, nullptr);
    struct Case {
        float yaw, pitch;
        int i, j;
        float a, b;
    };
    // Halfway to the right limit: the triangle of poses 2 and 5, all of it from pose 5's side.
    for (const Case& c : {Case{0.5f, 0.0f, 2, 5, 0.0f, 0.5f}, Case{-0.6f, 0.2f, 6, 3, 0.4f, 0.2f},
                          Case{0.0f, -0.5f, 0, 1, 0.0f, 1.0f}, Case{0.0f, 0.0f, 0, 1, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch);
        turret->SetAngles(c.yaw, c.pitch);
        turret->ApplyAim(0.0f);
        int i, j;
        float a, b;
        turret->GetBlend(i, j, a, b);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
        EXPECT_NEAR(a, c.a, 5e-3f);
        EXPECT_NEAR(b, c.b, 5e-3f);
    }
    // Between two poses about one axis the blend points halfway.
    turret->SetAngles(0.5f, 0.0f);
    turret->ApplyAim(0.0f);
    float yaw, pitch;
    GunAngles(yaw, pitch);
    EXPECT_NEAR(yaw, 0.5f, 5e-3f);
    EXPECT_NEAR(pitch, 0.0f, 5e-3f);
}

TEST_F(AnimTurretTest, AGridWithNoAreaFallsBackToTheCentrePose) {
    AnimTurretPhysics* turret = Turret([](int) { return KedoQuaternion(); }, nullptr);
    EXPECT_EQ(turret->GetYawMin(), turret->GetYawMax());
    turret->SetAngles(0.3f, 0.2f);
    turret->ApplyAim(0.0f);
    int i, j;
    float a, b;
    turret->GetBlend(i, j, a, b);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(j, 4);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    float yaw, pitch;
    GunAngles(yaw, pitch);
    EXPECT_NEAR(yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);
}

TEST_F(AnimTurretTest, OnItsOwnChannelTheAimIsReadyOnlyOnceFullyFadedIn) {
    KedoEffectorChannel* aim = mSkeleton->OpenChannel(CalcStrID("Aim", 0));
    AnimTurretPhysics* turret = Turret(GridPose, aim);
    aim->GetPose(0).weight = 0.0f;
    const float dt = 1.0f / 60.0f;
    // Idle: nothing fades in, the turret is not ready.
    turret->ApplyDynamics(dt);
    EXPECT_EQ(aim->GetPose(0).weight, 0.0f);
    EXPECT_FALSE(turret->IsReady());
    // Firing: up by 5 a second, so ready after 0.2 s and not before.
    int steps = 0;
    while (!turret->IsReady() && steps < 100) {
        turret->GetInputPort().Push(TurretPhysics::kChannelFire, MessagePort::Value(1), false);
        turret->ApplyDynamics(dt);
        ++steps;
    }
    EXPECT_GE(float(steps) * dt, 0.2f - 1e-4f);
    EXPECT_LE(steps, 13);
    EXPECT_EQ(aim->GetPose(0).weight, 1.0f);
    // Idle again: down by 2 a second.
    turret->GetInputPort().Push(TurretPhysics::kChannelFire, MessagePort::Value(0), false);
    turret->ApplyDynamics(dt);
    EXPECT_NEAR(aim->GetPose(0).weight, 1.0f - 2.0f * dt, 1e-6f);
    EXPECT_FALSE(turret->IsReady());
    // On the skeleton's own poses there is nothing to fade: always ready.
    AnimTurretPhysics* plain = Turret(GridPose, nullptr);
    EXPECT_TRUE(plain->IsReady());
}

TEST_F(AnimTurretTest, BindsNothingWithoutAnEffectorUnderItsRoot) {
    TurretDesc desc;
    auto* turret = new (true) AnimTurretPhysics(mMount, desc, gCraftClass);
    mMount->AttachTransform(turret);
    turret->Release();
    KedoObject* elsewhere = skeltest::Node("elsewhere", mBase);
    if (mAnimation) mAnimation->Release();
    mAnimation = animtest::Make(8, 30.0f, {{"gun"}});
    turret->SetAnimation(elsewhere, mSkeleton, nullptr, mAnimation, 1.0f);
    EXPECT_EQ(turret->GetEffectorCount(), 0);
    EXPECT_EQ(turret->GetFirstChannelPose(), nullptr);
    turret->CalcAimAngles(mGun);
    turret->SetToPoseIndex(4);
    turret->ApplyDynamics(0.1f);
    EXPECT_TRUE(turret->IsReady());
}

namespace {

// The demo disc's player craft with its mesh and skeleton.
class DemoBuggyTurretTest : public CraftTest {
protected:
    void PutFiles() override {
        Put("Meshes/buggy.gcm", Demo("Meshes/buggy.gcm"));
        Put("Meshes/buggy.anm", Demo("Meshes/buggy.anm"));
        Put("hover_buggy.odf", Demo("Data/odf/hover_buggy.odf"));
        // The class files find their kinds by label alone.
        UnitKinds::Install();
    }
};

} // namespace

TEST_F(DemoBuggyTurretTest, TheDemoCraftsCabinAimsThroughItsPoseGrid) {
    GameObjectClass* cls = GameObjectClass::Find("hover_buggy");
    ASSERT_NE(cls, nullptr);
    GameObject* unit = Build(cls);
    ASSERT_NE(unit, nullptr);
    KedoObject* cabin = Node(unit, "cabin");
    KedoObject* gun = Node(unit, "hp_gun");
    ASSERT_NE(cabin, nullptr);
    ASSERT_NE(gun, nullptr);
    auto* turret = KedoCast<AnimTurretPhysics>(cabin->GetTransform());
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->GetEffectorCount(), 1);
    ASSERT_NE(turret->GetFirstChannelPose(), nullptr);
    // The grid runs from the left and up (pose 0) to the right and down (pose 8) as the turret's
    // angles do, 1.5 to either side and 0.35 up and down, so the blend finds its triangles.
    const float yaws[3] = {-1.5f, 0.0f, 1.5f};
    const float pitches[3] = {-0.35f, 0.0f, 0.35f};
    for (int i = 0; i < AnimTurretPhysics::kPoses; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(turret->GetPoseYaw(i), yaws[i % 3], 0.02f);
        EXPECT_NEAR(turret->GetPosePitch(i), pitches[i / 3], 0.02f);
    }
    EXPECT_NEAR(turret->GetYawMin(), -1.5f, 0.02f);
    EXPECT_NEAR(turret->GetYawMax(), 1.5f, 0.02f);
    // The gun on the cabin points where the turret's angles say, up to the blend's small bend.
    for (const auto& [yaw, pitch] :
         {std::pair{0.0f, 0.0f}, std::pair{0.75f, 0.0f}, std::pair{-1.2f, 0.2f}, std::pair{0.4f, -0.3f}}) {
        SCOPED_TRACE(testing::Message() << yaw << " " << pitch);
        turret->SetAngles(yaw, pitch);
        turret->ApplyAim(0.0f);
        KedoEffectorPose* first = const_cast<KedoEffectorPose*>(turret->GetFirstChannelPose());
        first->weight = 1.0f;
        first->enabled = 1;
        turret->ApplyAim(0.0f);
        const KedoVector3 f = gun->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f), unit);
        EXPECT_NEAR(std::atan2(f.x, f.z), yaw, 0.1f);
        EXPECT_NEAR(std::asin(-f.y / std::sqrt(DotProduct(f, f))), pitch, 0.1f);
    }
    unit->Release();
}
