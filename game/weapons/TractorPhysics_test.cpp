// Tractor beams pinning what they touch where they caught it, letting go when the beam leaves,
// holding nothing at full range and spending ammunition per second.
#include "game/weapons/TractorPhysics.h"

#include <gtest/gtest.h>

#include "game/weapons/explosions/BeamFixture_test.h"

using namespace beamtest;

namespace {

class TractorTest : public BeamTest {
protected:
    TractorPhysics* Tractor(const std::string& keys, GameObject* unit,
                            std::vector<float> firePoints = {0.0f}) {
        TractorClass* cls = Kind(gTractor, "tractor", "weaponRange = 50\n" + keys);
        return cls ? Mount<TractorPhysics>(*cls, unit, std::move(firePoints)) : nullptr;
    }
    static void Step(TractorPhysics* t, bool on, float dt = kStep) {
        Trigger(t, on);
        t->ApplyDynamics(dt);
    }
};

} // namespace

TEST_F(TractorTest, PinsWhatItCatchesUntilTheBeamLeaves) {
    GameObject* unit = Owner();
    GameObject* target = Add("driver", {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -8.0f},
                             physicstest::Shape{PhysicsManager::kShapeSphere, 1.0f, 1.0f});
    TractorPhysics* t = Tractor("", unit);
    Step(t, true);
    EXPECT_EQ(t->GetHeld(0), target);
    EXPECT_EQ(target->GetTransform()->GetVelocity().z, 0.0f);
    // Its own drive moves it on a little: the beam sets it back where it was caught.
    target->SetPosition(KedoVector3(0.3f, 0.0f, 9.0f));
    target->GetTransform()->SetVelocity(KedoVector3(0.0f, 0.0f, -8.0f));
    Step(t, true);
    EXPECT_EQ(target->GetPosition().z, 10.0f);
    EXPECT_EQ(target->GetPosition().x, 0.0f);
    EXPECT_EQ(target->GetTransform()->GetVelocity().z, 0.0f);
    // Trigger off: nothing is held any more and the unit moves freely.
    Step(t, false);
    EXPECT_EQ(t->GetHeld(0), nullptr);
    target->SetPosition(KedoVector3(0.0f, 0.0f, 9.0f));
    t->ApplyDynamics(kStep);
    EXPECT_EQ(target->GetPosition().z, 9.0f);
}

TEST_F(TractorTest, EachFirePointHoldsWhatItsOwnBeamMeets) {
    GameObject* unit = Owner();
    GameObject* target = Target({0.0f, 0.0f, 10.0f});
    // One beam on the target, one passing it at full range.
    TractorPhysics* t = Tractor("", unit, {0.0f, 5.0f});
    Step(t, true);
    EXPECT_EQ(t->GetHeld(0), target);
    EXPECT_EQ(t->GetHeld(1), nullptr);
    EXPECT_EQ(t->GetHeldPosition(0).z, 10.0f);
    // Two beams on one object both pin it at the place they caught it.
    GameObject* other = Target({100.0f, 0.0f, 20.0f});
    TractorPhysics* both = Tractor("", unit, {99.6f, 100.4f});
    Step(both, true);
    EXPECT_EQ(both->GetHeld(0), other);
    EXPECT_EQ(both->GetHeld(1), other);
    other->SetPosition(KedoVector3(100.0f, 0.0f, 19.0f));
    Step(both, true);
    EXPECT_EQ(other->GetPosition().z, 20.0f);
}

TEST_F(TractorTest, SpendsPerSecondAndStopsWhenShort) {
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f}) {
        GameObject* unit = Owner();
        TractorPhysics* t = Tractor("ammoCost = 4\n", unit);
        const int steps = int(std::lround(1.0f / dt));
        for (int i = 0; i < steps; ++i) Step(t, true, dt);
        EXPECT_NEAR(StatusData::Get(unit)->ammo[0], 96.0f, 1e-3f) << dt;
    }
    GameObject* poor = Owner(0.01f);
    TractorPhysics* t = Tractor("ammoCost = 4\n", poor);
    Target({0.0f, 0.0f, 10.0f});
    Step(t, true);
    EXPECT_FALSE(t->GetTriggerHeld());
    EXPECT_EQ(t->GetHeld(0), nullptr);
}
