/*
 * Checks that a zone hands over one landing and frees its slot, and that the effect is held from
 * Initialize to Release. The fixture gives player 0 a unit whose controller records landings, and
 * fills table slots directly with markers it keeps a reference to. Tests move no unit: they place
 * zones at chosen distances and call Update.
 */
#include "game/missions/LandingZoneManager.h"

#include "engine/core/KedoRef.h"
#include "game/ai/world/LandingController.h"
#include "game/app/Controller.h"
#include "game/missions/MissionWorld_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace missiontest;

namespace {

using Z = LandingZoneManager;

class Marker : public KedoRef {};

// Keeps the landings handed to its unit.
class LandingRecorder : public Controller {
public:
    using Controller::Controller;
    // Copies the values instead of keeping the pointer, so a record does not depend on how long
    // the landing object lives.
    void SetLandingController(LandingController* landing) override {
        landings.push_back(
            {landing->GetLandingMatrix().position, landing->GetApproachHeight(), landing->GetStayTime()});
    }
    struct Landing {
        KedoVector3 at;
        float height, stay;
    };
    std::vector<Landing> landings;
};

class LandingZoneTest : public MissionWorldTest {
protected:
    void PutFiles() override {
        MissionWorldTest::PutFiles();
        // The name Initialize asks for; without the file the effect test would have nothing to
        // load.
        Put("LandingZoneEffect.pse", "ParticleEmitter(\"LandingZoneEffect\")\n{\n}\n");
    }
    void TearDown() override {
        // The zone table is static, so slots a failed test left filled are freed before the world
        // goes down.
        Z::Release();
        MissionWorldTest::TearDown();
    }
    // Player 0 drives a unit at the position.
    GameObject* Player(const KedoVector3& at) {
        GameObject* unit = Object(Unit("tank", at));
        recorder = new (true) LandingRecorder(unit);
        unit->AttachUserData(recorder);
        // The unit's attachment keeps the recorder from here on; the member is a plain pointer,
        // usable while the unit holds it.
        recorder->Release();
        gameSimWorld->SetPlayer(unit, 0);
        return unit;
    }
    LandingRecorder* recorder = nullptr;
    // The marker ends up with two references, the zone's and the test's, so a count of 1 later
    // shows that the zone let go.
    static Marker* Place(int slot, const KedoVector3& at) {
        auto* marker = new (true) Marker;
        Z::mLandingZones[slot].marker = marker;
        Z::mLandingZones[slot].position = at;
        Z::mLandingZones[slot].tag = 7;
        marker->AddRef(); // the test's own, to see the zone let go
        return marker;
    }
};

} // namespace

TEST_F(LandingZoneTest, AZoneFiresOnceWithinEightHundredUnits) {
    Player({0, 0, 0});
    Z::Update(0.05f); // an empty table fires nothing
    EXPECT_TRUE(recorder->landings.empty());

    // Exactly 800 units gives 640000, which is not below the limit, while the second zone gives
    // 10000 + 490000 = 500000 and fires.
    Marker* far = Place(0, {0, 0, 800});
    Marker* near = Place(3, {100, 0, 700});
    Z::Update(0.05f);
    EXPECT_EQ(Z::mLandingZones[3].marker, nullptr);
    EXPECT_EQ(Z::mLandingZones[3].tag, 0u);
    EXPECT_FALSE(near->IsLive());
    EXPECT_EQ(near->GetRefCount(), 1);
    ASSERT_EQ(recorder->landings.size(), 1u);
    EXPECT_EQ(recorder->landings[0].at.x, 100.0f);
    EXPECT_EQ(recorder->landings[0].height, 80.0f);
    EXPECT_EQ(recorder->landings[0].stay, 2.0f);
    EXPECT_EQ(Z::mLandingZones[0].marker, far) << "800 units away is not within reach";
    EXPECT_TRUE(far->IsLive());
    Z::Update(0.05f);
    EXPECT_EQ(recorder->landings.size(), 1u) << "a zone fires once";
    Z::Release();
    EXPECT_EQ(Z::mLandingZones[0].marker, nullptr);
    // Release also kills the marker of a zone that never fired.
    EXPECT_FALSE(far->IsLive());
    near->Release();
    far->Release();
    gameSimWorld->SetPlayer(nullptr, 0);
}

TEST_F(LandingZoneTest, EffectHeldFromLoadToEndOfMission) {
    Z::Initialize();
    ASSERT_NE(Z::mLandingZoneEffect, nullptr);
    Z::Release();
    EXPECT_EQ(Z::mLandingZoneEffect, nullptr);
}
