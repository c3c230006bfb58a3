// Tests only: a mission world for the script API: craft classes on the demo meshes (a soldier kind
// set on the ground with a height offset, a flying kind, a crate to stand on), units built from them
// with handles, teams and designer paths.
#pragma once

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/PathFileFixture_test.h"
#include "game/app/Team.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/CraftFixture_test.h"

#include <string>

namespace missiontest {

// A person's class: set on the ground raised by its height offset.
class PersonClass : public CraftClass {
public:
    KEDO_TYPE(PersonClass, CraftClass)
    static constexpr float kHeightOffset = 0.75f;
    explicit PersonClass(const char* label) : CraftClass(label) {}
    PersonClass(const char* name, const PersonClass& parent, const KedoFile& file)
        : CraftClass(name, parent, file) {}
    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override {
        return new PersonClass(name, *this, file);
    }
    float GetHeightOffset() const override { return kHeightOffset; }
};

// The kind the script API knows as flying: created where it is asked to be.
class FlyerClass : public CraftClass {
public:
    KEDO_TYPE(FlyerClass, CraftClass)
    explicit FlyerClass(const char* label) : CraftClass(label) {}
    FlyerClass(const char* name, const FlyerClass& parent, const KedoFile& file)
        : CraftClass(name, parent, file) {}
    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override {
        return new FlyerClass(name, *this, file);
    }
};

inline unsigned int PersonClass::rtti = CalcLowerCRC("PersonClass", 0);
inline unsigned int FlyerClass::rtti = CalcLowerCRC("FlyerClass", 0);
inline PersonClass gPersonClass("testperson");
inline FlyerClass gFlyerClass("testflyer");

class MissionWorldTest : public CraftTest {
protected:
    void PutFiles() override {
        const std::string status = "[Status]\nmaxHull = 100\nmaxAmmoPrimary = 200\n";
        Put("soldier.odf",
            "[GameObjectClass]\nclassLabel = \"testperson\"\ngeometryName = \"figure.msh\"\n" + status);
        Put("drone.odf",
            "[GameObjectClass]\nclassLabel = \"testflyer\"\ngeometryName = \"buggy.msh\"\n" + status);
        Put("tank.odf", "[GameObjectClass]\nclassLabel = \"craft\"\ngeometryName = \"buggy.msh\"\n" + status);
        Put("ghost.odf", "[GameObjectClass]\nclassLabel = \"craft\"\n" + status);
        Put("inert.odf", "[GameObjectClass]\nclassLabel = \"craft\"\ngeometryName = \"buggy.msh\"\n"
                         "[Physics]\ncollisionGenerator = 0\ncollisionRecipient = 0\n");
        Put("crate.odf", "[GameObjectClass]\nclassLabel = \"craft\"\ngeometryName = \"crate.msh\"\n"
                         "collisionName = \"crate.col\"\n");
    }
    void SetUp() override {
        CraftTest::SetUp();
        gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
        ASSERT_NE(gameSimWorld->GetTeamControllerManager(), nullptr);
    }
    void TearDown() override {
        MissionUtility::SetQueueFlag(false);
        CraftTest::TearDown();
    }
    // A unit of the class with its origin at the position and a new handle.
    static int Unit(const char* config, const KedoVector3& p = {0.0f, 0.0f, 0.0f}, int team = 1) {
        GameObjectDescriptor desc(config);
        desc.cls = GameObjectClass::Find(config);
        if (!desc.cls) return 0;
        desc.position = p;
        desc.team = team;
        desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
        GameObject* object = desc.cls->Build(desc);
        if (!object) return 0;
        object->Release();
        return int(desc.seqNo);
    }
    static GameObject* Object(int handle) { return MissionUtility::GetPointer(handle); }
    // A team of the units, registered under a new number.
    static int MakeTeam(std::initializer_list<int> members) {
        auto* team = new (true) Team("flock");
        for (int h : members) team->AddMember(Object(h));
        gameSimWorld->GetTeamControllerManager()->AddTeam(team);
        const int number = team->GetTeamNumber();
        team->Release();
        return number;
    }
    static Team* TeamOf(int number) { return MissionUtility::GetTeamPointer(number); }
    // Loads designer paths written with the writer into the world.
    static void Paths(const PathFileWriter& writer) {
        ASSERT_TRUE(gameSimWorld->GetPathList().LoadBytes(writer.Data(), writer.Size(), "test.pth"));
    }
};

} // namespace missiontest
