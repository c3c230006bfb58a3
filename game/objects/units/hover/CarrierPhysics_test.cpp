// Carriers holding cargo: where the cargo hangs, setting it down on landing and on death, cargo that
// dies while carried, and the carrier's rest heights while it carries.
#include "game/objects/units/hover/CarrierPhysics.h"

#include <gtest/gtest.h>

#include "game/objects/model/StatusData.h"
#include "game/objects/units/hover/FlyerFixture_test.h"

using namespace flyertest;

namespace {

// The fixture gives each test a fresh carrier class and a plain flyer class for cargo. Tests set a
// carrier's starting state by its height: at 30 it is in the air, at 0.5 it starts landed.
class CarrierTest : public FlyerPhysicsTest {
protected:
    void SetUp() override {
        FlyerPhysicsTest::SetUp();
        carrierClass = CarrierKind("[Physics]\nmaxAltitude = 40\n");
        cargoClass = Class("");
    }
    // A cargo flyer high up, with status data when hull is not negative.
    TestFlyer* Cargo(float x, float hull = -1.0f) {
        // Callers pass an x away from the carrier's 0, and the height of 100 differs from the
        // carrier's too, so cargo found at the carrier's position must have been moved there.
        TestFlyer* cargo = Flyer(cargoClass, {x, 100.0f, 0.0f});
        if (hull >= 0.0f) {
            auto* status = new (true) StatusData(cargo->GetOwner());
            status->hull = hull;
            status->maxHull = 100.0f;
            cargo->GetOwner()->AttachUserData(status);
            // The creating reference is given up only after attaching; from then on the tests
            // reach the status through the owner with StatusData::Get.
            status->Release();
        }
        return cargo;
    }
    static GameObject* ObjectOf(Physics* p) { return static_cast<GameObject*>(p->GetOwner()); }
    bool Frozen(Physics* p) const { return manager->GetFrozenFlag(p->GetOwner()); }

    CarrierClass* carrierClass = nullptr;
    FlyerClass* cargoClass = nullptr;
};

} // namespace

TEST_F(CarrierTest, CargoHangsUnderTheCarrierAndRaisesItsRestHeights) {
    TestCarrier* carrier = Carrier(carrierClass, {0.0f, 30.0f, 0.0f});
    TestFlyer* cargo = Cargo(50.0f);
    // Read before attaching, because this is the value the carrier must put aside as its saved
    // rest height when the cargo raises the current one.
    const float terrainRest = carrier->GetTerrainRestHeight();
    carrier->AttachCargo(nullptr, ObjectOf(cargo), nullptr, false);
    EXPECT_EQ(carrier->GetCargoCount(), 1);
    EXPECT_TRUE(Frozen(cargo));
    EXPECT_EQ(cargo->GetFlags() & KedoTransform::kCollidable, 0u);
    // Held at the carrier's own origin: the cargo's dimensions (y 0.5) below it at least.
    EXPECT_GE(carrier->GetTerrainRestHeight(), max(terrainRest, 0.5f));
    EXPECT_EQ(carrier->GetSavedTerrainRestHeight(), terrainRest);
    // Attaching is checked first, the position only after a kinematics step. The cargo starts at
    // (50, 100) and is compared with the carrier's position after the step, so the check holds
    // even if the carrier itself moved.
    carrier->ApplyKinematics(kStep);
    EXPECT_NEAR(cargo->GetOwner()->GetPosition().x, carrier->GetOwner()->GetPosition().x, 1e-4f);
    EXPECT_NEAR(cargo->GetOwner()->GetPosition().y, carrier->GetOwner()->GetPosition().y, 1e-4f);
}

TEST_F(CarrierTest, CargoOnALandedCarrierDropsOnTheNextStep) {
    TestCarrier* carrier = Carrier(carrierClass, {0.0f, 0.5f, 0.0f});
    // The rest of the test depends on a landed start: the drop is expected from the very first
    // dynamics step, with no descent before it.
    ASSERT_EQ(carrier->GetDeployState(), FlyerDynamics::kLanded);
    carrier->RecordDropoff(&sounds);
    TestFlyer* cargo = Cargo(50.0f);
    carrier->AttachCargo(nullptr, ObjectOf(cargo), nullptr, false);
    carrier->ApplyDynamics(kStep);
    EXPECT_EQ(carrier->GetCargoCount(), 0);
    EXPECT_FALSE(Frozen(cargo));
    EXPECT_NE(cargo->GetFlags() & KedoTransform::kCollidable, 0u);
    // With the hold empty the raised rest height must fall back to the saved one, or the carrier
    // would go on resting as if still loaded.
    EXPECT_EQ(carrier->GetTerrainRestHeight(), carrier->GetSavedTerrainRestHeight());
    EXPECT_EQ(sounds, std::vector<std::string>{"dropoff play"});
    // The dropped flyer was told to land: it lands instead of falling.
    cargo->ApplyDynamics(kStep);
    EXPECT_TRUE(cargo->GetLandFlag());
    EXPECT_EQ(cargo->GetDeployState(), FlyerDynamics::kLanding);
}

TEST_F(CarrierTest, CargoThatDiesIsLetGoQuietly) {
    TestCarrier* carrier = Carrier(carrierClass, {0.0f, 30.0f, 0.0f});
    carrier->RecordDropoff(&sounds);
    TestFlyer* a = Cargo(50.0f);
    TestFlyer* b = Cargo(60.0f);
    carrier->AttachCargo(nullptr, ObjectOf(a), nullptr, false);
    carrier->AttachCargo(nullptr, ObjectOf(b), nullptr, false);
    ObjectOf(a)->Kill();
    carrier->ApplyKinematics(kStep);
    // This has to stop the test on failure, since the next line reads entry 0. The survivor b was
    // attached second and is expected to have moved up from index 1 to 0.
    ASSERT_EQ(carrier->GetCargoCount(), 1);
    EXPECT_EQ(carrier->GetCargo(0).cargo, ObjectOf(b));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(CarrierTest, DyingCarrierDropsAllAndDestroysTheMarkedCargo) {
    struct Case {
        bool markedHasStatus;
    } const cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        // Both cases log into the same list; without clearing it the second case would see four
        // entries instead of two.
        sounds.clear();
        TestCarrier* carrier = Carrier(carrierClass, {0.0f, 30.0f, 0.0f});
        carrier->RecordDropoff(&sounds);
        // The marked cargo is attached with true as the last argument, the kept one with false. A
        // hull of -1 here means no status data at all, so that case has no hull to check
        // afterwards.
        TestFlyer* marked = Cargo(50.0f, c.markedHasStatus ? 100.0f : -1.0f);
        TestFlyer* kept = Cargo(60.0f, 100.0f);
        carrier->AttachCargo(nullptr, ObjectOf(marked), nullptr, true);
        carrier->AttachCargo(nullptr, ObjectOf(kept), nullptr, false);
        carrier->Kill();
        if (c.markedHasStatus) {
            // Destruction shows as the hull going from 100 to -1, while the unmarked cargo must
            // keep its 100.
            EXPECT_EQ(StatusData::Get(marked->GetOwner())->GetHull(), -1.0f);
        }
        EXPECT_EQ(StatusData::Get(kept->GetOwner())->GetHull(), 100.0f);
        // Both are set down, each with the sound; the one without status data too.
        EXPECT_EQ(carrier->GetCargoCount(), 0) << c.markedHasStatus;
        EXPECT_EQ(sounds, (std::vector<std::string>{"dropoff play", "dropoff play"})) << c.markedHasStatus;
        EXPECT_FALSE(Frozen(kept));
        EXPECT_FALSE(Frozen(marked));
        EXPECT_EQ(carrier->GetTerrainRestHeight(), carrier->GetSavedTerrainRestHeight());
    }
}

TEST_F(CarrierTest, CargoIsSetDownInAttachOrder) {
    TestCarrier* carrier = Carrier(carrierClass, {0.0f, 0.5f, 0.0f});
    LoggedSound* sound = carrier->RecordDropoff(&sounds);
    std::vector<const GameObject*> order;
    // The sound plays once per drop, while the cargo being set down is still entry 0, so reading
    // that entry on each play records the order.
    sound->onPlay = [&] { order.push_back(carrier->GetCargo(0).cargo); };
    // The x values 70, 50, 60 are deliberately unsorted: an order by position would give second,
    // third, first and fail the comparison.
    TestFlyer* first = Cargo(70.0f);
    TestFlyer* second = Cargo(50.0f);
    TestFlyer* third = Cargo(60.0f);
    for (TestFlyer* cargo : {first, second, third})
        carrier->AttachCargo(nullptr, ObjectOf(cargo), nullptr, false);
    carrier->ApplyDynamics(kStep);
    const std::vector<const GameObject*> expected = {ObjectOf(first), ObjectOf(second), ObjectOf(third)};
    EXPECT_EQ(order, expected);
}

TEST_F(CarrierTest, ClonesCarryNothing) {
    TestCarrier* carrier = Carrier(carrierClass, {0.0f, 30.0f, 0.0f});
    // The source must be loaded when it is cloned, otherwise an empty copy would prove nothing.
    carrier->AttachCargo(nullptr, ObjectOf(Cargo(50.0f)), nullptr, false);
    auto* o = new (true) GameObject;
    o->SetPosition(KedoVector3(0.0f, 50.0f, 0.0f));
    flyers.push_back(o);
    auto* copy = static_cast<CarrierPhysics*>(carrier->CreateClone(o, false));
    EXPECT_EQ(copy->GetCargoCount(), 0);
    // Equal heights show that the copy did not take over a rest height raised by the source's
    // cargo.
    EXPECT_EQ(copy->GetSavedTerrainRestHeight(), copy->GetTerrainRestHeight());
    copy->Release();
}
