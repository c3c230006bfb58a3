#include "game/app/loop/WorldFile.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/gc/gcVideo.h"
#include "game/ai/PathFileFixture_test.h"
#include "game/ai/PathList.h"
#include "game/ai/Region.h"
#include "game/app/Team.h"
#include "game/app/loop/LoadBar.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/app/loop/MissionHandler.h"
#include "game/environment/Sky.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/WaveManager.h"
#include "game/objects/ClassLoader.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectClass.h"
#include "game/objects/GameObjectDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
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
