// Debris chunks: made through the "chunk" label, they fall, cap their spin, never take collisions
// and remove themselves after three seconds of steps.
#include "game/objects/destruction/ChunkClass.h"

#include "game/objects/destruction/ChunkPhysics.h"
#include "game/objects/model/ObjectsFixture_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kStep = 1.0f / 60.0f;

class ChunkTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // The class file asks for collisions: chunks take none all the same.
        Put("rock.odf", "[GameObjectClass]\nclassLabel = \"chunk\"\ngeometryName = \"crate.msh\"\n"
                        "[Physics]\ncollisionRecipient = 1\ncollisionGenerator = 1\n");
        Start();
    }
    static void Step(KedoTransform* body) {
        body->ApplyDynamics(kStep);
        body->ApplyKinematics(kStep);
    }
};

} // namespace

TEST_F(ChunkTest, TheLabelMakesChunksThatNeverTakeCollisions) {
    GameObjectClass* cls = GameObjectClass::Find("rock");
    ASSERT_NE(KedoCast<ChunkClass>(cls), nullptr);
    GameObject* rock = Build(cls, {0.0f, 20.0f, 0.0f});
    auto* body = KedoCast<ChunkPhysics>(rock->GetTransform());
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body, cls->GetMesh()->GetTransform()); // each chunk has its own body
    EXPECT_FALSE(body->IsCollidable());
    EXPECT_FALSE(body->IsDynamic());
    EXPECT_TRUE(body->IsActive());
    EXPECT_TRUE(body->IsPushable());
    EXPECT_NEAR(body->GetMass(), 1.0f, 1e-5f);
    EXPECT_STREQ(body->GetTypeName(), "<Unknown>");
    EXPECT_STREQ(cls->GetTypeName(), "<Unknown>");
    rock->Release();
}

TEST_F(ChunkTest, FallsUnderGravityAndDiesInItsHundredEightiethStep) {
    GameObject* rock = Build(GameObjectClass::Find("rock"), {0.0f, 20.0f, 0.0f});
    KedoTransform* body = rock->GetTransform();
    int steps = 0;
    while (rock->IsLive() && steps < 400) {
        Step(body);
        ++steps;
        if (steps == 60) {
            // One second of 9.8 m/s^2, less the half step the integrator holds back.
            EXPECT_NEAR(body->GetVelocity().y, -9.8f * (1.0f - 0.5f * kStep), 1e-3f);
            EXPECT_LT(rock->GetPosition().y, 20.0f - 4.0f);
        }
    }
    // Three seconds of 1/60 s steps; the rounding of the sum may take one more.
    EXPECT_TRUE(steps == 180 || steps == 181) << steps;
    EXPECT_FALSE(body->IsLive());
    rock->Release();
}

TEST_F(ChunkTest, SpinIsCappedAtFiveTurnsASecondAboutItsOwnAxis) {
    struct Case {
        KedoVector3 omega;
        float expected;
    } cases[] = {
        {{30.0f, 40.0f, 0.0f}, 31.415928f}, // 50 rad/s
        {{0.0f, 0.0f, -50.0f}, 31.415928f},
        {{0.0f, 20.0f, 0.0f}, 20.0f}, // below the cap: untouched
    };
    for (const Case& c : cases) {
        // A plain owner has no size: the body is a cube, so no gyroscopic turn moves the axis.
        auto* owner = new (true) KedoObject;
        auto* body = new (true) ChunkPhysics(owner, KedoRigidBodyDesc{ChunkPhysics::UnitMassDensity(owner)});
        owner->AttachTransform(body);
        body->Release();
        body->SetOmega(c.omega);
        for (int i = 0; i < 5; ++i) Step(body);
        const KedoVector3 w = body->GetOmega();
        const float length = std::sqrt(DotProduct(w, w));
        EXPECT_NEAR(length, c.expected, 1e-4f);
        const float along = DotProduct(w, c.omega) / (length * std::sqrt(DotProduct(c.omega, c.omega)));
        EXPECT_NEAR(along, 1.0f, 1e-6f);
        // Five steps turned it by five times the capped rate times the step (to the precision of
        // the engine's sine table).
        const float angle = 2.0f * std::acos(std::min(1.0f, std::fabs(owner->GetRotation().w)));
        EXPECT_NEAR(angle, c.expected * 5.0f * kStep, 1e-2f);
        owner->Release();
    }
}
