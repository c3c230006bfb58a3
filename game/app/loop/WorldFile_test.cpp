#include "game/app/loop/WorldFile.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/gc/gcVideo.h"
#include "game/ai/Region.h"
#include "game/ai/paths/PathFileFixture_test.h"
#include "game/ai/paths/PathList.h"
#include "game/app/Team.h"
#include "game/app/loop/LoadBar.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/app/loop/MissionHandler.h"
#include "game/environment/sky/Sky.h"
#include "game/missions/ItemManager.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/WaveManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/multiplayer/ZoneManager.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class WorldFileTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        version = 0;
    }
    void TearDown() override {
        WaveManager::Release();
        version = 0;
        LoopTest::TearDown();
    }
    GameObject* Seq(unsigned seq) { return gameSimWorld->GetObjectList().FindSequence(seq); }
};

const char* kObjects = R"(
NextSequence(3);
Object("first", "wftank") { Position(1.0, 2.0, 3.0); Team(2); }
Object("seven", "wftank") { seqNo(7); }
Object("two", "wftank") { seqNo(2); }
Object("nobody", "missing.odf") { seqNo(50); }
)";

} // namespace

TEST_F(WorldFileTest, ObjectSequenceNumbers) {
    Put("wftank.odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\n");
    Put("objects.wld", kObjects);
    StartWorlds();
    ASSERT_TRUE(LoadGame("objects.wld"));
    ObjectList& list = gameSimWorld->GetObjectList();
    // 0 takes the next number (3); 7 moves the next number to 8; 2 leaves it there; the object of
    // an unknown class is skipped and takes nothing.
    ASSERT_NE(Seq(3), nullptr);
    EXPECT_EQ(Seq(3)->GetNameCRC(), CalcStrID("first", 0));
    EXPECT_EQ(Seq(3)->GetTeam(), 2);
    EXPECT_FLOAT_EQ(Seq(3)->GetPosition().z, 3.0f);
    EXPECT_NE(Seq(7), nullptr);
    EXPECT_NE(Seq(2), nullptr);
    EXPECT_EQ(Seq(50), nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetNextSequence(), 8u);
}

TEST_F(WorldFileTest, ObjectsOfAWaveWaitForTheirWave) {
    Put("wftank.odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\n");
    Put("waves.wld", R"(
Object("early", "wftank") { seqNo(4); wave_cbccccbbcbbcbccbccbcbbcbcbbcbccbbbbbbbbb("Reinforcements"); }
Object("late", "wftank") { wave_cbccccbbcbbcbccbccbcbbcbcbbcbccbbbbbbbbb("reinforcements"); }
Object("now", "wftank") { }
)");
    StartWorlds();
    ASSERT_TRUE(LoadGame("waves.wld"));
    // Held back under their handles (the second takes the next number), the others built.
    EXPECT_EQ(Seq(4), nullptr);
    EXPECT_EQ(Seq(5), nullptr);
    EXPECT_NE(Seq(6), nullptr);
    EXPECT_TRUE(WaveManager::Exists(CalcStrCRC("REINFORCEMENTS", 0)));
    WaveManager::BeginWave(CalcStrCRC("reinforcements", 0));
    WaveManager::Update(0.05f);
    EXPECT_NE(Seq(4), nullptr);
    EXPECT_NE(Seq(5), nullptr);
    EXPECT_FALSE(WaveManager::Exists(CalcStrCRC("reinforcements", 0)));
}

TEST_F(WorldFileTest, RelativePlacementAttachesByVersion) {
    Put("wfturret.odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\n");

    const char* body = R"(
Object("t", "wfturret") { seqNo(11); RelPos_cbcccbcbcbccccbbccbbcbbcccccccbcbbbbbbbb(1.0, 2.0, 3.0); }
)";
    Put("v1.wld", std::string("Version(1);") + body);
    Put("v2.wld", std::string("Version(2);") + body);
    StartWorlds();
    // The class's template object, whose children relative placements attach to.
    GameObjectClass* cls = GameObjectClass::Find("wfturret");
    ASSERT_NE(cls, nullptr);
    KedoObject* proto = cls->GetMesh();
    auto* firstChild = new (true) KedoObject("first");
    auto* lastChild = new (true) KedoObject("last");
    firstChild->SetPosition(KedoVector3(10.0f, 0.0f, 0.0f));
    lastChild->SetPosition(KedoVector3(0.0f, 0.0f, 5.0f));
    firstChild->Attach(proto);
    lastChild->Attach(proto);
    firstChild->Release();
    lastChild->Release();
    ASSERT_TRUE(LoadGame("v1.wld"));
    ASSERT_NE(Seq(11), nullptr);
    // inverse of a translation by (10, 0, 0), then the relative position: (1 - 10, 2, 3).
    EXPECT_FLOAT_EQ(Seq(11)->GetPosition().x, -9.0f);
    EXPECT_FLOAT_EQ(Seq(11)->GetPosition().z, 3.0f);
    gameSimWorld->Flush();
    ASSERT_TRUE(LoadGame("v2.wld"));
    ASSERT_NE(Seq(11), nullptr);
    EXPECT_FLOAT_EQ(Seq(11)->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(Seq(11)->GetPosition().z, -2.0f);
}

TEST_F(WorldFileTest, TopLevelEntries) {
    Put("all.wld", R"(
Version(2);
saveType(4);
NextSequence(100);
TeamControllerManager("StandardTeamCtrlMgr");
skyName("night.sky");
script_bbbbbccbcbbbbcbcccbcbbbcccbbbcbbbbbbbbbb("demo");
bounds_bbbccbcbbcbbbcbbcbcbbbcbbcccbbcbbbbbbbbb() { min(-1.0, -2.0, -3.0); }
Light("sun") { Type(2); Position(0.0, 10.0, 0.0); }
Camera() { fov_bbccbccbbbccccbcccccccbbccbbcbbcbbbbbbbb(90.0); zoomFactor(2.0); Position(1.0, 2.0, 3.0); }
ControllerManager();
UnknownThing(1, 2, 3);
)");
    // The sky keeps the name of a sky file it could read; its visibility range is the camera's far
    // distance, which the camera entry below leaves as it is.
    Put("night.sky", "SkyInfo() { VisibilityRange(1000.0); }");
    StartWorlds();
    gameSimWorld->boundsMax[0] = 77.0f;
    ASSERT_TRUE(LoadGame("all.wld"));
    EXPECT_EQ(version, 2);
    EXPECT_EQ(saveType, 4);
    EXPECT_EQ(gameSimWorld->GetObjectList().GetNextSequence(), 100u);
    EXPECT_NE(gameSimWorld->GetTeamControllerManager(), nullptr);
    EXPECT_STREQ(CurrentSkyName(), "night.sky");
    EXPECT_STREQ(ScriptFeature::strName, "demo");
    EXPECT_FLOAT_EQ(gameSimWorld->boundsMin[2], -3.0f);
    EXPECT_FLOAT_EQ(gameSimWorld->boundsMax[0], 77.0f); // an absent key keeps its bound
    KedoCamera* cam = gameVisWorld->GetCurrentCamera();
    EXPECT_NEAR(cam->GetFov(), 90.0f * 0.0174533f, 1e-5f);
    EXPECT_FLOAT_EQ(cam->GetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(cam->GetFarPlane(), 1000.0f); // not given: kept
    EXPECT_FLOAT_EQ(cam->GetPosition().y, 2.0f);
    EXPECT_STREQ(msn_filename, "all.wld");
}

TEST_F(WorldFileTest, RegionsTakeTheirShapeSizeAndPlace) {
    Put("regions.wld", R"(
Region("box", 0) { Size(1.0, 2.0, 3.0); Position(4.0, 5.0, 6.0); Rotation(0.0, 1.0, 0.0, 0.0); }
Region("ball", 1) { Size(7.0, 7.0, 7.0); }
Region("odd", 2) { }
Region("BOX", 1) { Size(1.0, 0.0, 0.0); Position(40.0, 0.0, 0.0); }
)");
    StartWorlds();
    Region::RemoveAll();
    ASSERT_TRUE(LoadGame("regions.wld"));
    ASSERT_EQ(Region::Count(), 3);
    const Region* box = Region::Get(0);
    EXPECT_EQ(box, Region::GetRegion("box"));
    EXPECT_EQ(box->shape, Region::kBox);
    EXPECT_FLOAT_EQ(box->size.z, 3.0f);
    EXPECT_FLOAT_EQ(box->centre.y, 5.0f);
    EXPECT_FLOAT_EQ(box->orientation.x, 1.0f); // read as w, x, y, z
    EXPECT_FLOAT_EQ(box->orientation.w, 0.0f);
    EXPECT_EQ(box->typeMask, 0u);
    // The second entry of the name is chained to the first.
    ASSERT_NE(box->next, nullptr);
    EXPECT_EQ(box->next->shape, Region::kSphere);
    EXPECT_TRUE(box->Inside(KedoVector3(40.5f, 0.0f, 0.0f)));
    EXPECT_EQ(Region::Get(1)->shape, Region::kSphere);
    EXPECT_EQ(Region::Get(2)->shape, Region::kBox); // shape 2 keeps the box
    ASSERT_TRUE(LoadGame("regions.wld"));
    EXPECT_EQ(Region::Count(), 3); // each load starts from an empty list
    Region::RemoveAll();
}

TEST_F(WorldFileTest, TheWorldsPathFileIsRead) {
    PathFileWriter paths(1, 1);
    paths.Path("route", 1).Point(1.0f, 2.0f, 3.0f);
    Put("paths.PTH", paths.Bytes());
    Put("paths.wld", "Version(2);\n");
    StartWorlds();
    ASSERT_TRUE(LoadGame("paths.wld"));
    ASSERT_NE(gameSimWorld->GetPathList().Find("Route"), nullptr);
    EXPECT_EQ(gameSimWorld->GetPathList().GetCount(), 1);
    // Another world without a path file leaves none.
    Put("bare.wld", "Version(2);\n");
    ASSERT_TRUE(LoadGame("bare.wld"));
    EXPECT_EQ(gameSimWorld->GetPathList().GetCount(), 0);
}

namespace {

// A terrain class whose object is a 20 x 10 x 40 box turned a quarter round y at x = 100.
class TerrainClass : public GameObjectClass {
public:
    TerrainClass() : GameObjectClass("gterrain") {}
    GameObject* Build(const GameObjectDescriptor& desc) const override {
        auto* obj = new (true) GameObject;
        obj->SetDimensions(KedoVector4(10.0f, 5.0f, 20.0f, 0.0f));
        obj->SetRotation(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
        obj->SetPosition(KedoVector3(100.0f, 0.0f, 0.0f));
        built = desc.classFileCrc;
        return obj;
    }
    mutable unsigned int built = 0;
};

// Takes the game's own terrain prototype, when the program has one, out of the class loader while
// a test's class stands in for it under the same label; files it again afterwards.
class PrototypeStandIn {
public:
    explicit PrototypeStandIn(const char* key) : mReal(ClassLoader::GetLoader()->FindItem(key)) {
        if (mReal) ClassLoader::Forget(mReal);
    }
    ~PrototypeStandIn() {
        if (mReal) ClassLoader::GetLoader()->Register(mReal);
    }
    PrototypeStandIn(const PrototypeStandIn&) = delete;
    PrototypeStandIn& operator=(const PrototypeStandIn&) = delete;

private:
    GameObjectClass* mReal;
};

} // namespace

TEST_F(WorldFileTest, TerrainBoxGivesTheBounds) {
    PrototypeStandIn standIn("_gterrain");
    TerrainClass terrain;
    Put("t.wld", "terrain_ccccccccccccbcbcbbbbccbcbbcbcbcbbbbbbbbb(\"land.ter\");");
    StartWorlds();
    ASSERT_TRUE(LoadGame("t.wld"));
    EXPECT_EQ(terrain.built, CalcStrCRC("land.ter", 0));
    // Turned a quarter round y, the box's x and z half sizes swap.
    EXPECT_NEAR(gameSimWorld->boundsMin[0], 80.0f, 1e-3f);
    EXPECT_NEAR(gameSimWorld->boundsMax[0], 120.0f, 1e-3f);
    EXPECT_NEAR(gameSimWorld->boundsMin[1], -5.0f, 1e-3f);
    EXPECT_NEAR(gameSimWorld->boundsMax[2], 10.0f, 1e-3f);
}

TEST_F(WorldFileTest, AMissingWorldFileKeepsTheFallback) {
    Put("lost_world.sky", "SunInfo() { Color(1, 2, 3); }");
    StartWorlds();
    ASSERT_TRUE(LoadGame("missions\\lost_world.wld"));
    EXPECT_NE(gameSimWorld->GetTeamControllerManager(), nullptr);
    EXPECT_STREQ(skyName, "lost_world.sky");
    EXPECT_STREQ(CurrentSkyName(), "lost_world.sky");
    EXPECT_STREQ(msn_filename, "lost_world.wld");
}

TEST_F(WorldFileTest, GarbageStillLoadsWhatParses) {
    Put("bad.wld", "Version(3);\n}}}{{ \"unterminated\nNextSequence(9);\x01\x02\xff");
    StartWorlds();
    EXPECT_TRUE(LoadGame("bad.wld"));
    EXPECT_EQ(version, 3);
}

TEST_F(WorldFileTest, NoEntriesStartsTheBarWithNothing) {
    Put("empty.wld", "");
    StartWorlds();
    EXPECT_TRUE(LoadGame("empty.wld"));
    EXPECT_EQ(LoadBar::GetMaximum(), 0);
}

TEST_F(WorldFileTest, NobodyHomeReadsNoWorldFile) {
    Put("x.wld", "Version(9);");
    StartWorlds();
    NobodyHome = 1;
    EXPECT_TRUE(LoadGame("x.wld"));
    EXPECT_EQ(version, 0);
    EXPECT_STREQ(skyName, "x.sky");
    EXPECT_NE(gameSimWorld->GetTeamControllerManager(), nullptr);
}

TEST_F(WorldFileTest, NoPromptLoadNamesTheNextMission) {
    EXPECT_TRUE(NoPromptLoadGame("next.wld"));
    EXPECT_STREQ(loadFilename, "next.wld");
    EXPECT_FALSE(PromptLoadGame());
}

namespace {

// Item kinds as a multiplayer map's loader reads them, each shown with the demo disc's crate.
const char* kItemKinds = R"(
ItemDesc("Powerup") { Model("crate.msh"); Type(3); Field("Respawntime", 0, 30.0); Field("Score", 0, 5.0); }
ItemDesc("Powerup") { Model("crate.msh"); Type(4); Field("Score", 0, 7.0); }
ItemDesc("Spawnpoint") { Model("crate.msh"); Type(0); }
ItemDesc("Zone") { Model("crate.msh"); Type(2); Field("Score", 0, 3.0); Field("Id", 0, 4.0);
    Field("Base1Path", 1, ""); Field("Radius", 0, 15.0); }
ItemDesc("Zone") { Model("crate.msh"); Type(5); }
ItemDesc("Turret") { Model("crate.msh"); Type(1); Field("Owner", 0, 0.0); }
ItemDesc("Base") { Model("crate.msh"); Type(0); Field("Team", 0, 0.0); }
)";

class WorldItemsTest : public WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        std::ifstream in(std::string(KEDO_DEMO_DISC) + "/Meshes/crate.gcm", std::ios::binary);
        std::ostringstream mesh;
        mesh << in.rdbuf();
        Put("crate.gcm", mesh.str());
        Put("itemdesc.cfg", kItemKinds);
    }
    void TearDown() override {
        // What the mission's end would release.
        PowerupManager::Release();
        MultiplayerManager::Release();
        ZoneManager::Release();
        ItemManager::ClearItemLists();
        WorldFileTest::TearDown();
    }
};

} // namespace

TEST_F(WorldItemsTest, TheWorldsItemsBecomePickUpsSpawnPointsZonesTurretsAndBases) {
    std::string world = R"(
Item("Powerup") { Type(3); Position(1.0, 2.0, 3.0); Respawntime(45.0); }
Item("Powerup") { Type(4); Score(9.0); }
Item("Spawnpoint") { Type(0); Position(10.0, 1.0, 20.0); }
Item("Zone") { Type(2); Score(11.0); Id(12.0); Base1Path("north_route"); radius(25.0); }
Item("Zone") { Type(5); }
Item("Turret") { Type(1); Position(0.0, 0.0, 7.0); Owner(3.0e9); }
Item("Base") { Type(0); Position(-4.0, 0.0, 4.0); Team(2.0); }
Item("Base") { Type(0); Team(9.0); }
)";
    // More power-ups than the loader reads.
    for (int i = 0; i < 53; ++i) world += "Item(\"Powerup\") { Type(4); }\n";
    Put("items.wld", world);
    StartWorlds();
    ASSERT_TRUE(LoadGame("items.wld"));

    // Power-ups: the respawn time, else the score; at most 50 of the 55.
    ASSERT_EQ(PowerupManager::GetCount(), 50);
    const PowerupManager::Record& first = PowerupManager::Get(0);
    EXPECT_EQ(int(first.type), 3);
    EXPECT_FLOAT_EQ(first.respawn, 45.0f);
    EXPECT_FLOAT_EQ(first.position.z, 3.0f);
    EXPECT_EQ(first.path, nullptr);
    EXPECT_FLOAT_EQ(first.value, 1.0f);
    EXPECT_TRUE(PowerupManager::IsAlive(first.handle));
    EXPECT_FLOAT_EQ(PowerupManager::Get(1).respawn, 9.0f);
    EXPECT_FLOAT_EQ(PowerupManager::Get(2).respawn, 7.0f); // the config's default score

    // A spawn point without a team field is for every team (-1), raised by 5.
    ASSERT_EQ(MultiplayerManager::GetNumSpawnPoints(), 1);
    EXPECT_EQ(MultiplayerManager::GetSpawnPoint(0).team, -1);
    EXPECT_FLOAT_EQ(MultiplayerManager::GetSpawnPoint(0).position.y, 6.0f);

    // Zones: "Id" wins over "Score"; without either the number is 10, the radius 10 and no paths.
    ASSERT_EQ(ZoneManager::GetZoneCount(), 2);
    const ZoneManager::Zone& zone = ZoneManager::GetZone(0);
    EXPECT_EQ(int(zone.type), 2);
    EXPECT_EQ(zone.id, 12);
    EXPECT_FLOAT_EQ(zone.radius, 25.0f);
    EXPECT_STREQ(zone.base1Path, "north_route");
    EXPECT_STREQ(zone.base2Path, "");
    EXPECT_EQ(ZoneManager::GetZone(1).id, 10);
    EXPECT_FLOAT_EQ(ZoneManager::GetZone(1).radius, 10.0f);

    // A turret's owner beyond the whole numbers is held at the largest.
    ASSERT_EQ(ZoneManager::GetTurretCount(), 1);
    EXPECT_EQ(ZoneManager::GetTurret(0).type, 1);
    EXPECT_EQ(ZoneManager::GetTurret(0).owner, INT_MAX);
    EXPECT_FLOAT_EQ(ZoneManager::GetTurret(0).matrix.position.z, 7.0f);

    // The base of team 2; team 9 has none.
    EXPECT_TRUE(MultiplayerManager::GetBase(2).present);
    EXPECT_FLOAT_EQ(MultiplayerManager::GetBase(2).position.x, -4.0f);
    for (int team : {1, 3, 4}) EXPECT_FALSE(MultiplayerManager::GetBase(team).present) << team;

    // The end of the mission forgets them all.
    const unsigned int handle = first.handle;
    PowerupManager::Release();
    MultiplayerManager::Release();
    ZoneManager::Release();
    EXPECT_FALSE(PowerupManager::IsAlive(handle));
    EXPECT_EQ(MultiplayerManager::GetNumSpawnPoints(), 0);
    EXPECT_EQ(ZoneManager::GetZoneCount(), 0);
    EXPECT_FALSE(MultiplayerManager::GetBase(2).present);
}

TEST_F(WorldItemsTest, AWorldThatCannotBeReadPlacesNoItems) {
    StartWorlds();
    ASSERT_TRUE(LoadGame("nowhere.wld"));
    EXPECT_EQ(PowerupManager::GetCount(), 0);
    EXPECT_EQ(MultiplayerManager::GetNumSpawnPoints(), 0);
}
