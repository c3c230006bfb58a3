#include "game/environment/terrain/GameTerrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/AppTestFixture_test.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/EnvironmentSceneHooks.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"

namespace {

// The flight physics as far as a type test sees it.
class FlyerPhysics : public KedoTransform {
public:
    KEDO_TYPE(FlyerPhysics, KedoTransform)
    explicit FlyerPhysics(KedoObject* owner) : KedoTransform(owner) {}
};
KEDO_TYPE_DEFINE(FlyerPhysics);

// A prototype whose unit category a test chooses.
class CategoryClass : public GameObjectClass {
public:
    CategoryClass() : GameObjectClass("terrainlighttest") {}
    using GameObjectClass::SetCategory;
};

// A 31 x 31 grid on the 1024-cell world, 2 m cells and 0.5 m steps; sample (x, z) holds
// x + 100 z, so a height names the sample it came from.
terraintest::TerrainFile LandFile() {
    terraintest::TerrainFile f;
    f.worldSize = 1024;
    f.extents[0] = -15; // min x, max x, min z, max z
    f.extents[1] = 15;
    f.extents[2] = -15;
    f.extents[3] = 15;
    f.height = [](int32_t x, int32_t z) { return int16_t(x + 100 * z); };
    f.Node(0, 30, 0, 30, 0xF);
    f.Leaf(0, 0);
    f.Leaf(15, 0);
    f.Leaf(0, 15);
    f.Leaf(15, 15);
    return f;
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class GameTerrainTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ResetWorldGrid();
    }
    void TearDown() override {
        if (terrain) terrain->Release();
        terrain = nullptr;
        PhysicsManager::Get()->RemoveAll();
        AppTest::TearDown();
        ResetWorldGrid();
    }
    // Builds the terrain through the prototype, as the world file's terrain entry does.
    GameTerrain* Build(const char* name) {
        GameObjectClass* cls = GameObjectClass::Find("_gterrain");
        EXPECT_EQ(cls, &gameTerrainClass);
        GameObjectDescriptor desc(name);
        desc.cls = cls;
        terrain = static_cast<GameTerrain*>(cls->Build(desc));
        return terrain;
    }

    // Lets go of the terrain everywhere the build filed it: the simulation world, the scene and
    // physics.
    void DropTerrain() {
        terrain->Release();
        terrain = nullptr;
        gameSimWorld->Flush();
        gameVisWorld->GetSceneManager()->RemoveAll();
        PhysicsManager::Get()->RemoveAll();
    }

    GameTerrain* terrain = nullptr;
};

} // namespace

TEST_F(GameTerrainTest, BuildLoadsTheFileNamedByTheRecord) {
    Put("land.gxw", Text(LandFile().Bytes()));
    StartWorlds();
    ASSERT_NE(Build("land.ter"), nullptr);
    EXPECT_EQ(g_GameTerrain, terrain);
    EXPECT_TRUE(GameTerrain::IsTerrain(terrain));
    EXPECT_EQ(gameSimWorld->terrain, terrain);
    EXPECT_NE(gameVisWorld->GetSceneManager()->Find(terrain), nullptr);
    EXPECT_EQ(terrain->GetCategory(), 5);
    EXPECT_EQ(terrain->GetClass(), &gameTerrainClass);
    EXPECT_TRUE(PhysicsManager::Get()->Contains(terrain));
    ASSERT_NE(terrain->GetRendererTerrain(), nullptr);
    // The grid constants come from the file.
    EXPECT_EQ(WORLD_SIZE, 1024);
    EXPECT_EQ(WORLD_OFFSET, 512);
    EXPECT_EQ(WORLD_CLUSTERS, 256);
    EXPECT_FLOAT_EQ(METERS_PER_GRID, 2.0f);
    EXPECT_FLOAT_EQ(GRIDS_PER_METER, 0.5f);
    EXPECT_FLOAT_EQ(HEIGHT_GRANULARITY, 0.5f);
    EXPECT_FLOAT_EQ(REV_HEIGHT_GRANULARITY, 2.0f);
    EXPECT_FLOAT_EQ(GRIDS_PER_HEIGHT, 0.25f);
    EXPECT_FLOAT_EQ(METERS_PER_CLUSTER, 8.0f);
    EXPECT_FLOAT_EQ(CLUSTERS_PER_METER, 0.125f);
    // Bounds min x + 512 and max x + 511; extents widened to whole clusters.
    EXPECT_EQ(terrain->GetLowBound(), 497);
    EXPECT_EQ(terrain->GetHighBound(), 526);
    EXPECT_EQ(terrain->GetGridExtents()[0], -16);
    EXPECT_EQ(terrain->GetGridExtents()[1], 16);
    EXPECT_FLOAT_EQ(terrain->GetMeterExtents()[3], 32.0f);
    // The zones went to the restriction map and were released.
    EXPECT_FALSE(terrain->HasZones());
    EXPECT_EQ(terrain->GetHidden(0, 0), 0);
}

TEST_F(GameTerrainTest, StoredHeightsWrapThenClamp) {
    Put("land.gxw", Text(LandFile().Bytes()));
    StartWorlds();
    ASSERT_NE(Build("land.ter"), nullptr);
    // Grid coordinate g is array index g + 512, clamped to 497 .. 526, which is sample index - 497.
    struct Case {
        int x, z, sx, sz;
    } cases[] = {
        {0, 0, 15, 15},     {-15, 14, 0, 29},
        {-513, 0, 29, 15},  // wraps to 1023, then clamps to the highest bound
        {-20, 3, 0, 18},    // below the lowest bound
        {511, -512, 29, 0}, // 1023 and 0
        {1000, 0, 0, 15},   // wraps to 488, below the lowest bound
        {15, 15, 29, 29},   // the last sample (30) is beyond the highest bound
    };
    for (const Case& c : cases) EXPECT_EQ(terrain->GetTerY(c.x, c.z), c.sx + 100 * c.sz) << c.x << " " << c.z;
    // Metres: 2 m cells, 0.5 m steps.
    float h = 0.0f;
    KedoVector3 n;
    terrain->GetHeightAndNormal(0.0f, 0.0f, h, n);
    EXPECT_FLOAT_EQ(h, 0.5f * 1515.0f);
    terrain->GetHeightAndNormal(1.0f, 0.0f, h, n); // halfway to the next sample in x
    EXPECT_FLOAT_EQ(h, 0.5f * 1515.5f);
    // Nothing of the game terrain is hidden: a ray down meets the ground there.
    EXPECT_NEAR(terrain->GetCollision()->RayHit({1.0f, 1000.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, n),
                (1000.0f - 0.5f * 1515.5f) / 1000.0f, 1e-5f);
}

TEST_F(GameTerrainTest, AMissingTerrainFileLeavesFlatDefaultGround) {
    StartWorlds();
    testing::internal::CaptureStderr();
    ASSERT_NE(Build("nowhere.ter"), nullptr);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("'nowhere.ter'"), std::string::npos) << report;
    EXPECT_EQ(terrain->GetRendererTerrain(), nullptr);
    EXPECT_EQ(terrain->GetTerY(0, 0), 0);
    EXPECT_EQ(terrain->GetTerY(-513, 700), 0);
    EXPECT_EQ(terrain->GetColor(KedoVector3(1.0f, 2.0f, 3.0f)).r, 255);
    EXPECT_EQ(terrain->GetColor(KedoVector3(1.0f, 2.0f, 3.0f)).b, 255);
    float h = 1.0f;
    KedoVector3 n;
    terrain->GetHeightAndNormal(-700.0f, 123.0f, h, n);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    // Still the world terrain, in the scene and the simulation world.
    EXPECT_EQ(g_GameTerrain, terrain);
    EXPECT_EQ(gameSimWorld->terrain, terrain);
    EXPECT_EQ(WORLD_SIZE, 1024);
    EXPECT_FLOAT_EQ(METERS_PER_GRID, 8.0f);
}

TEST_F(GameTerrainTest, UnreadableOrInconsistentFilesAreNotLoaded) {
    const std::vector<uint8_t> good = LandFile().Bytes();
    terraintest::TerrainFile wide = LandFile();
    wide.extents[1] = 40; // max x beyond the 31 samples
    terraintest::TerrainFile odd = LandFile();
    odd.worldSize = 1000;
    terraintest::TerrainFile flat = LandFile();
    flat.metersPerGrid = 0.0f;
    // Extents near the top of 32 bits, where the bounds would wrap round.
    terraintest::TerrainFile far = LandFile();
    far.extents[0] = INT32_MAX - 7;
    far.extents[1] = INT32_MAX - 7;
    terraintest::TerrainFile top = LandFile();
    top.extents[0] = INT32_MAX - 520;
    top.extents[1] = INT32_MAX;
    Put("short.gxw", Text(std::vector<uint8_t>(good.begin(), good.begin() + 2000)));
    Put("wide.gxw", Text(wide.Bytes()));
    Put("odd.gxw", Text(odd.Bytes()));
    Put("flat.gxw", Text(flat.Bytes()));
    Put("far.gxw", Text(far.Bytes()));
    Put("top.gxw", Text(top.Bytes()));
    Folder("folder.gxw");
    StartWorlds();
    for (const char* name :
         {"short.ter", "wide.ter", "odd.ter", "flat.ter", "far.ter", "top.ter", "folder.ter"}) {
        ResetWorldGrid();
        ASSERT_NE(Build(name), nullptr) << name;
        EXPECT_EQ(terrain->GetRendererTerrain(), nullptr) << name;
        EXPECT_EQ(terrain->GetTerY(14, 14), 0) << name;
        EXPECT_EQ(terrain->GetLowBound(), GameTerrain::kDefaultLowBound) << name;
        EXPECT_FLOAT_EQ(METERS_PER_GRID, 8.0f) << name; // the grid is left as it was
        DropTerrain();
    }
}

// A file may make a metre any number of cells: heights and rays far out in cells answer from the
// edge instead of converting out of the integers' range.
TEST_F(GameTerrainTest, AGridFinerThanTheIntegersReachStillAnswers) {
    terraintest::TerrainFile fine = LandFile();
    fine.metersPerGrid = 1e-20f;
    Put("fine.gxw", Text(fine.Bytes()));
    StartWorlds();
    ASSERT_NE(Build("fine.ter"), nullptr);
    ASSERT_NE(terrain->GetRendererTerrain(), nullptr);
    // The heights themselves are whatever such a scale makes of them; the sanitizers check the rest.
    float height = 0.0f;
    KedoVector3 normal;
    for (float x : {-5000.0f, 3.0f, 5000.0f, std::nanf("")})
        terrain->GetHeightAndNormal(x, -x * 0.5f, height, normal);
    terrain->GetCollision()->RayHit({-300.0f, 500.0f, 200.0f}, {300.0f, -500.0f, -100.0f}, normal);
}

TEST_F(GameTerrainTest, ALoadFailureAfterALoadForgetsTheOldHeights) {
    Put("land.gxw", Text(LandFile().Bytes()));
    StartWorlds();
    ASSERT_NE(Build("land.ter"), nullptr);
    ASSERT_NE(terrain->GetTerY(0, 0), 0);
    EXPECT_FALSE(terrain->LoadMesh("gone.ter"));
    EXPECT_EQ(terrain->GetRendererTerrain(), nullptr);
    EXPECT_EQ(terrain->GetTerY(0, 0), 0);
}

TEST_F(GameTerrainTest, TheWorldTerrainIsForgottenWithItsObject) {
    StartWorlds();
    ASSERT_NE(Build("nowhere.ter"), nullptr);
    DropTerrain();
    EXPECT_EQ(g_GameTerrain, nullptr);
    ShadowRenderHack(nullptr, nullptr, nullptr, nullptr); // no world terrain: nothing
}

TEST_F(GameTerrainTest, TheInstalledHooksAnswerFromTheWorldTerrain) {
    Put("land.gxw", Text(LandFile().Bytes()));
    StartWorlds();
    ASSERT_NE(Build("land.ter"), nullptr);
    InstallEnvironmentSceneHooks();
    EXPECT_TRUE(GetSceneGameHooks().IsTerrain(terrain));
    ASSERT_NE(GameObject::sTerrainColour, nullptr);
    ASSERT_NE(PhysicsContacts::sGround, nullptr);
    // A body whose sphere (radius 2, so its lowest point 1 below it) reaches below the ground at
    // the origin (757.5 m: sample 1515 of 0.5 m) touches the terrain and is put back 0.01 above it;
    // one above the ground does not touch it.
    auto* body = new (true) GameObject;
    auto* shape = new (true) KedoSphereCollision(body);
    shape->SetName("sphere");
    KedoSphere sphere;
    sphere.radius = 2.0f;
    shape->SetSphere(sphere);
    body->AttachCollision(shape);
    shape->Release();
    struct Case {
        float y;
        bool touches;
    } cases[] = {{700.0f, true}, {758.4f, true}, {758.6f, false}, {800.0f, false}};
    for (const Case& c : cases) {
        body->SetPosition(KedoVector3(0.0f, c.y, 0.0f));
        EXPECT_EQ(PhysicsContacts::CheckCollision(body, terrain, KedoVector3(0.0f, c.y, 0.0f)), c.touches)
            << c.y;
        if (c.touches) {
            EXPECT_NEAR(PhysicsContacts::mSafePoint.y, 758.51f, 1e-3f) << c.y;
        }
    }
    body->Release();
    SetSceneGameHooks(nullptr);
    GameObject::sTerrainColour = nullptr;
    PhysicsContacts::sGround = nullptr;
}

TEST(GameTerrainLight, TerrainLightAndShadowTruthTable) {
    KedoStartup::InitEngine();
    constexpr unsigned kLight = OBJECT_FLAG_RCV_TERRAIN_LIGHT, kShadow = OBJECT_FLAG_RCV_TERRAIN_SHADOW;
    struct Case {
        const char* what;
        int category; // -1: no class
        unsigned flags;
        bool flyer;
        bool light, shadow;
    } cases[] = {
        {"hover craft", 1, kLight | kShadow, false, true, true},
        {"walker", 2, kLight | kShadow, false, true, true},
        {"person", 3, kLight | kShadow, false, false, true},
        {"building", 4, kLight | kShadow, false, false, true},
        {"no class", -1, kLight | kShadow, false, false, true},
        {"static", 1, kLight | kShadow | OBJECT_FLAG_STATIC, false, false, false},
        {"flier", 1, kLight | kShadow, true, false, false},
        {"no flags", 1, 0, false, false, false},
        {"light only", 2, kLight, false, true, false},
        {"shadow only", 1, kShadow, false, false, true},
    };
    CategoryClass cls;
    for (const Case& c : cases) {
        auto* object = new (true) GameObject;
        if (c.category >= 0) {
            cls.SetCategory(c.category);
            object->SetClass(&cls);
        }
        object->SetObjectFlags(c.flags);
        if (c.flyer) {
            auto* physics = new (true) FlyerPhysics(object);
            object->AttachTransform(physics);
            physics->Release();
        }
        EXPECT_EQ(GameTerrain::ReceiveTerrainLight(object), c.light) << c.what;
        EXPECT_EQ(GameTerrain::ReceiveTerrainShadow(object), c.shadow) << c.what;
        object->Release();
    }
    // Only game objects take either.
    auto* plain = new (true) KedoObject("plain");
    EXPECT_FALSE(GameTerrain::ReceiveTerrainLight(plain));
    EXPECT_FALSE(GameTerrain::ReceiveTerrainShadow(plain));
    EXPECT_FALSE(GameTerrain::IsTerrain(plain));
    plain->Release();
    EXPECT_FALSE(GameTerrain::ReceiveTerrainLight(nullptr));
}
