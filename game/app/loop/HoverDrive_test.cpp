// A hover craft of the demo world driven headless, as a player drives one: at rest it floats at its
// hover height over the valley, on full throttle it reaches its top speed and no more, on full steer
// it turns at its turn rate, and throttle with strafe together never take it past its top speed.
// The controls go into the craft's input port each frame, as its controller would put them.
#include "game/app/loop/WorldHarness_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/AiData.h"
#include "game/environment/terrain/Terrain.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/hover/HoverPhysics.h"

namespace {

class HoverDrive : public WorldHarness {
protected:
    struct Controls {
        float throttle = 0.0f, strafe = 0.0f, steer = 0.0f;
    };
    // The phases of the drive: 2 s at rest, 4 s of full throttle, 3 s of full throttle and full
    // steer, 2 s of full throttle and full strafe (turns of 1/60 s).
    static Controls At(int frame) {
        if (frame < 120) return {};
        if (frame < 360) return {1.0f, 0.0f, 0.0f};
        if (frame < 540) return {1.0f, 0.0f, 1.0f};
        return {1.0f, 1.0f, 0.0f};
    }
    static HoverPhysics* Craft() {
        GameObject* craft = Object(kCraft);
        return craft ? KedoCast<HoverPhysics>(craft->GetTransform()) : nullptr;
    }
    // The craft's centre above the ground under it.
    static float HeightAboveGround(const GameObject* craft) {
        const auto* terrain = KedoCast<Terrain>(gameSimWorld->terrain);
        if (!terrain) return -1.0f;
        const KedoVector3 p = craft->GetPosition();
        float ground = 0.0f;
        KedoVector3 normal(0.0f, 1.0f, 0.0f);
        terrain->GetHeightAndNormal(p.x, p.z, ground, normal);
        return p.y - ground;
    }
    static float Yaw(const GameObject* craft) {
        const KedoMatrix m = craft->GetObjectMatrix();
        return std::atan2(m.front.x, m.front.z);
    }
    static float FlatSpeed(const KedoVector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    // An enemy craft: no controller drives it, so the port carries only what the test sends.
    static constexpr const char* kCraft = "enemy1";
};

} // namespace

TEST_F(HoverDrive, FloatsReachesTopSpeedTurnsAndKeepsToItOnTheDiagonal) {
    Load("demo.wld");
    HoverPhysics* physics = Craft();
    ASSERT_NE(physics, nullptr);
    GameObject* craft = Object(kCraft);
    const float top = physics->GetTuning().velocForward;
    const float turn = physics->GetTuning().omegaTurn;
    padStates = [](int frame) {
        if (HoverPhysics* p = Craft()) {
            const Controls c = At(frame);
            p->GetInputPort().Push(0, c.throttle);
            p->GetInputPort().Push(1, c.strafe);
            p->GetInputPort().Push(3, c.steer);
        }
    };

    // At rest: on its spring at the hover height, still.
    Run(120);
    EXPECT_NEAR(HeightAboveGround(craft), physics->GetSetAltitude(), 0.02f);
    EXPECT_LT(FlatSpeed(physics->GetVelocity()), 0.01f);
    EXPECT_EQ(physics->GetFlyRatio(), 0.0f);

    // Full throttle: up to the top speed, never past it.
    float fastest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        Run(1);
        fastest = std::fmax(fastest, FlatSpeed(physics->GetVelocity()));
    }
    EXPECT_NEAR(FlatSpeed(physics->GetVelocity()), top, 0.02f * top);
    EXPECT_LE(fastest, top * 1.01f);
    EXPECT_NEAR(HeightAboveGround(craft), physics->GetSetAltitude(), 0.25f);

    // Full steer at full throttle: after a second to settle, the craft spins at the turn rate. Its
    // heading follows at that rate less what the body's step loses to the table sine of its
    // quarter-angle (2.6 % at this rate and step).
    Run(60);
    const float start = PhysicsManager::Get()->GetWreckTime();
    float turned = 0.0f;
    for (int i = 0; i < 120; ++i) {
        const float before = Yaw(craft);
        Run(1);
        turned += std::remainder(Yaw(craft) - before, 2.0f * 3.14159265f);
        EXPECT_NEAR(std::fabs(physics->GetOmega().y), turn, 0.01f * turn);
    }
    const float seconds = PhysicsManager::Get()->GetWreckTime() - start;
    ASSERT_GT(seconds, 1.9f);
    EXPECT_NEAR(std::fabs(turned) / seconds, turn, 0.04f * turn);

    // Throttle and strafe together: the commanded speed along the diagonal stays inside the top
    // speed.
    fastest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        fastest = std::fmax(fastest, FlatSpeed(physics->GetVelocity()));
    }
    EXPECT_LE(fastest, top * 1.01f);
}

TEST_F(HoverDrive, EnemyCraftCarryTheirTargetPoints) {
    Load("demo.wld");
    for (const char* name : {"enemy1", "enemy2"}) {
        GameObject* enemy = Object(name);
        ASSERT_NE(enemy, nullptr) << name;
        EXPECT_EQ(enemy->GetTeam(), 2);
        ASSERT_NE(enemy->aiData, nullptr) << name;
        EXPECT_EQ(enemy->aiData->targetCount, 2) << name;
    }
    GameObject* player = Object("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlayerIndex(), 0);
    EXPECT_NE(KedoCast<HoverPhysics>(player->GetTransform()), nullptr);
}
