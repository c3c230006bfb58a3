// The animated death: only craft classes with a skeleton and death animations take it (other units
// die the ordinary way), its explosion and debris come at its start, and when its one play ends it
// leaves only its wreck.
#include "game/objects/units/DeathAnimationPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/CraftFixture_test.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> gPlaced;

int Place(const char* classFile, const KedoObject*, const char*, int, int) {
    gPlaced.push_back(classFile);
    return 0;
}

class DeathAnimationTest : public CraftTest {
protected:
    void PutFiles() override {
        Put("buggy.anm", Demo("Meshes/buggy.anm"));
        Put("piece1.gcm", Demo("Meshes/crate.gcm"));
        Put("blast.odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\ngeometryName = \"crate.msh\"\n");
    }
    void SetUp() override {
        CraftTest::SetUp();
        gPlaced.clear();
        DestructionData::sCreateObjectWithOffset = Place;
        // The craft classes' animated death, as the game registers it at start-up.
        DestructionData::sAnimatedDeath = {DeathAnimationPhysics::CanTake, DeathAnimationPhysics::Start};
    }
    void TearDown() override {
        for (GameObject* o : units) o->Release();
        PhysicsManager::Get()->RemoveAll();
        DestructionData::sCreateObjectWithOffset = nullptr;
        DestructionData::sAnimatedDeath = {};
        CraftTest::TearDown();
    }
    GameObject* Unit(CraftClass* cls) {
        GameObject* unit = Build(cls, {0.0f, 20.0f, 0.0f}, 2, 0);
        units.push_back(unit);
        return unit;
    }
    static constexpr const char* kDeathKeys =
        "[Physics]\nanimatedDeath = 100\ndeathExplosion = \"blast\"\nanimatedDeathHulk = \"remains\"\n"
        "chunkModel1 = \"piece1.msh\"\n";
    std::vector<GameObject*> units;
};

TEST_F(DeathAnimationTest, OnlyCraftWithDeathAnimationsTakeIt) {
    CraftClass* animated =
        Craft(std::string(kDeathKeys) + "[Animations]\nanimDeath1 = \"hover_move\"\n", "dying");
    CraftClass* plain = Craft(kDeathKeys, "plain");
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(animated->skeleton, nullptr);
    ASSERT_EQ(animated->deathAnimCount, 1);
    EXPECT_TRUE(DeathAnimationPhysics::CanTake(Unit(animated)));
    // No "animDeath" line: the ordinary death instead of an empty list's first entry.
    EXPECT_FALSE(DeathAnimationPhysics::CanTake(Unit(plain)));
    GameObject* unit = Unit(plain);
    DestructionData::Get(unit)->StartDeath(unit);
    EXPECT_FALSE(unit->IsLive());
    EXPECT_EQ(KedoCast<DeathAnimationPhysics>(unit->GetTransform()), nullptr);
}

TEST_F(DeathAnimationTest, ExplosionAndDebrisComeAtTheStartAndOnlyTheWreckAtTheEnd) {
    CraftClass* cls = Craft(std::string(kDeathKeys) + "[Animations]\nanimDeath1 = \"hover_move\"\n", "dying");
    GameObject* unit = Unit(cls);
    const int objects = PhysicsManager::Get()->GetCount();
    const int clusters = PhysicsManager::Get()->GetChunkClusters().GetCount();
    DestructionData::Get(unit)->StartDeath(unit);
    auto* death = KedoCast<DeathAnimationPhysics>(unit->GetTransform());
    ASSERT_NE(death, nullptr);
    EXPECT_TRUE(unit->IsLive());
    EXPECT_FALSE(death->IsCollidable());
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), objects + 1);
    EXPECT_EQ(PhysicsManager::Get()->GetChunkClusters().GetCount(), clusters + 1);
    // The animation plays once (under a second) and the wreck is all that follows.
    int steps = 0;
    for (; steps < 600 && unit->IsLive(); ++steps) death->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_LT(steps, 120);
    EXPECT_FALSE(unit->IsLive());
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), objects + 1);
    EXPECT_EQ(PhysicsManager::Get()->GetChunkClusters().GetCount(), clusters + 1);
    ASSERT_EQ(gPlaced.size(), 1u);
    EXPECT_EQ(gPlaced[0], "remains");
}

// Alive, the unit fades out between its far distance and 1.15 times it and is not drawn beyond;
// dying, it draws its full model at full alpha wherever the camera stands.
TEST_F(DeathAnimationTest, ADyingUnitDrawsItsFullModelAtFullAlpha) {
    // A far distance of 100 m, kept because a far model takes over beyond it.
    auto* cls = KedoCast<CraftClass>(classtest::MakeClass(
        "faraway",
        std::string("[GameObjectClass]\nclassLabel = \"craft\"\ngeometryName = \"buggy.msh\" 100\n"
                    "geometryLOD = \"crate.msh\"\n") +
            kDeathKeys + "[Animations]\nanimDeath1 = \"hover_move\"\n",
        gCraftClass));
    ASSERT_NE(cls, nullptr);
    ASSERT_FLOAT_EQ(cls->GetFarDistance(), 100.0f);
    GameObject* unit = Unit(cls);
    std::vector<std::pair<const RecordingGeometry*, float>> log;
    auto* model = new (false) RecordingGeometry(&log);
    unit->GetChild()->AttachGeometry(model);
    model->Release();
    auto* camera = new (false) KedoCamera(640, 480, 1.0f, 5000.0f, 1.0f, 1.0f);
    // The model's alpha seen from d metres away, -1 when it is not drawn.
    auto alphaFrom = [&](float d) {
        log.clear();
        camera->SetPosition(unit->GetWorldPosition() + KedoVector3(0.0f, 50.0f, -d));
        unit->RenderAll(camera, unit->GetWorldMatrix(), 0);
        for (const auto& [drawn, alpha] : log)
            if (drawn == model) return alpha;
        return -1.0f;
    };
    EXPECT_NEAR(alphaFrom(107.5f), 0.5f, 1e-4f);
    EXPECT_EQ(alphaFrom(200.0f), -1.0f);
    DestructionData::Get(unit)->StartDeath(unit);
    ASSERT_NE(KedoCast<DeathAnimationPhysics>(unit->GetTransform()), nullptr);
    for (float d : {50.0f, 107.5f, 200.0f, 4000.0f}) EXPECT_EQ(alphaFrom(d), 1.0f) << d;
    camera->Release();
}

} // namespace
