// Craft classes: the keys of a unit's class file over the craft defaults, and the parts a unit is
// built with.
#include "game/objects/units/CraftClass.h"

#include "game/ai/AiData.h"
#include "game/app/Controller.h"
#include "game/environment/Antenna.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/AnimTurretPhysics.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/objects/units/CraftPhysics.h"
#include "game/weapons/RecoilPhysics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

unsigned int Crc(const char* name) {
    return CalcStrCRC(name, 0);
}

// Stands in for the player's controller factory (or is passed over when the real one is linked).
class PlayerFactory : public ControllerWrapper {
public:
    PlayerFactory() : ControllerWrapper(CraftClass::kPlayerControllerName) {}
    Controller* Build(GameObject* unit, const CraftAiParams*) override { return new (true) Controller(unit); }
};

// The unit of the class driven by player 0, with the stand-in player controller; null without a class.
GameObject* PlayersUnit(CraftClass* cls) {
    static PlayerFactory factory;
    if (!cls) return nullptr;
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.playerIndex = 0;
    return cls->Build(desc);
}

void ExpectPlane(const KedoPlane& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-6f);
    EXPECT_NEAR(p.y, y, 1e-6f);
    EXPECT_NEAR(p.z, z, 1e-6f);
    EXPECT_EQ(p.d, 0.0f);
}

} // namespace

TEST_F(CraftTest, ALabelOnlyClassHasTheCraftDefaults) {
    // Class files name the prototype by its label.
    EXPECT_EQ(ClassLoader::GetLoader()->KedoBaseCache<GameObjectClass>::FindItem("_craft"), &gCraftClass);
    EXPECT_EQ(gCraftClass.GetCategory(), 1);
    const unsigned int flags = OBJECT_FLAG_IMPORTANT | OBJECT_FLAG_APPLYLEVELING | OBJECT_FLAG_WAITFORTURRET;
    EXPECT_EQ(gCraftClass.GetObjectFlags() & flags, flags);

    CraftClass* cls = Craft("");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->eyePoint, CraftClass::kDefaultEyePoint);
    EXPECT_EQ(cls->statusDesc.maxHull, FLT_MAX);
    EXPECT_EQ(cls->statusDesc.impactScale, 1.0f);
    EXPECT_EQ(cls->collisionScale, 0.0025f);
    EXPECT_EQ(cls->groundEffectValue, 10.0f);
    const auto* camera = static_cast<const CameraInfo*>(cls->GetCameraInfo());
    EXPECT_EQ(camera->offsetY, 4.0f);
    EXPECT_EQ(camera->distance, 20.0f);
    EXPECT_EQ(camera->yawTension, 3.0f);
    EXPECT_EQ(camera->pitchTension, 10.0f);
    EXPECT_EQ(cls->GetLockRange(false), 300.0f);
    EXPECT_EQ(cls->GetLockRange(true), 600.0f);
    EXPECT_EQ(cls->GetZoomFactor(), 4.0f);
    EXPECT_EQ(cls->aiParams.engageRange, 800);
    EXPECT_EQ(cls->aiParams.maxPrimaryFiringRange, 400);
    EXPECT_EQ(cls->aiParams.attackPatternNames[0], Crc("kamikaze"));
    EXPECT_EQ(cls->aiParams.attackPatternValues[0], -1.0f);
    EXPECT_EQ(cls->aiProcess, 0u);
    EXPECT_EQ(cls->GetUnitIcon(), nullptr);
    // Both lock volumes from the angles 0.2, 0.2, 1.0, 1.0.
    for (bool zoomed : {false, true}) {
        const auto* planes = static_cast<const KedoPlane*>(cls->GetLockVolume(zoomed));
        ExpectPlane(planes[0], std::cos(0.2f), 0.0f, -std::sin(0.2f));
        ExpectPlane(planes[1], -std::cos(0.2f), 0.0f, std::sin(0.2f));
        ExpectPlane(planes[2], 0.0f, -std::cos(1.0f), -std::sin(1.0f));
        ExpectPlane(planes[3], 0.0f, std::cos(1.0f), std::sin(1.0f));
    }
    // The template drives a craft physics and carries AI data; an empty destruction record is made.
    EXPECT_NE(KedoCast<CraftPhysics>(cls->GetMesh()->GetTransform()), nullptr);
    EXPECT_NE(gGetAiData(cls->GetMesh()), nullptr);
    EXPECT_NE(cls->destructionData, nullptr);
}

TEST_F(CraftTest, StatusKeysFillTheirKindsAndStartValues) {
    struct Case {
        const char* keys;
        float secondaryStart, specialStart, impactScale;
    } cases[] = {
        // "startAmmo" without "startAmmoSecondary" starts the secondary kind at that value.
        {"maxAmmoSecondary = 50\nstartAmmo = 20\n", 20.0f, 0.0f, 1.0f},
        // Neither: the secondary maximum, here given by the kind-less key.
        {"maxAmmo = 30\n", 30.0f, 0.0f, 1.0f},
        // "startAmmo" is read after "startAmmoSecondary" and wins.
        {"maxAmmo = 30\nstartAmmoSecondary = 5\nstartAmmo = 7\n", 7.0f, 0.0f, 1.0f},
        // Boost is the special kind; its start is preset to its maximum.
        {"maxBoost = 12\n", 0.0f, 12.0f, 1.0f},
        {"maxForce = 9\nstartForce = 3\n", 0.0f, 3.0f, 1.0f},
        // An impact maximum of (almost) 0 counts as 1.
        {"impactMaxDamage = 0\n", 0.0f, 0.0f, 1.0f},
        {"impactMaxDamage = 0.00005\n", 0.0f, 0.0f, 1.0f},
        {"impactMaxDamage = 4\n", 0.0f, 0.0f, 0.25f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "status" + std::to_string(n++);
        CraftClass* cls = Craft(std::string("[Status]\n") + c.keys, name.c_str());
        ASSERT_NE(cls, nullptr) << c.keys;
        EXPECT_EQ(cls->statusDesc.startAmmo[1], c.secondaryStart) << c.keys;
        EXPECT_EQ(cls->statusDesc.startAmmo[2], c.specialStart) << c.keys;
        EXPECT_EQ(cls->statusDesc.impactScale, c.impactScale) << c.keys;
    }
}

TEST_F(CraftTest, CameraPlayerAndAiKeys) {
    CraftClass* cls =
        Craft("[Camera]\nturnTension = 5\npitchTension = 8\ndistance = 12\n"
              "[Player]\nzoomFactor = 2\nlockRangeZoomed = 900\nlockAngleNormal = 0.5 0.25 0 1.5\n"
              "[AI]\nmaxPrimaryFiringRange = 150\nfiringRange = 220\nexplicitSecondary = 1\n"
              "attackPattern2 = \"circle\" 2.5 3\n"
              "[GameObjectClass]\neyePoint = \"cabin\"\n"
              "[Physics]\ncollisionScale = 2\npainThreshold = 5\n"
              "[Interface]\nsecondaryWeaponType = 0x3\n");
    ASSERT_NE(cls, nullptr);
    const auto* camera = static_cast<const CameraInfo*>(cls->GetCameraInfo());
    EXPECT_EQ(camera->yawTension, 5.0f);
    EXPECT_EQ(camera->pitchTension, 8.0f);
    EXPECT_EQ(camera->distance, 12.0f);
    EXPECT_EQ(cls->GetZoomFactor(), 2.0f);
    EXPECT_EQ(cls->GetLockRange(true), 900.0f);
    const auto* normal = static_cast<const KedoPlane*>(cls->GetLockVolume(false));
    ExpectPlane(normal[0], std::cos(0.5f), 0.0f, -std::sin(0.5f));
    ExpectPlane(normal[2], 0.0f, -1.0f, 0.0f);
    ExpectPlane(normal[3], 0.0f, std::cos(1.5f), std::sin(1.5f));
    // The zoomed set keeps the defaults.
    ExpectPlane(static_cast<const KedoPlane*>(cls->GetLockVolume(true))[0], std::cos(0.2f), 0.0f,
                -std::sin(0.2f));
    EXPECT_EQ(cls->aiParams.maxPrimaryFiringRange, 220);
    EXPECT_EQ(cls->aiParams.explicitSecondary, 1);
    EXPECT_EQ(cls->aiParams.attackPatternNames[1], Crc("circle"));
    EXPECT_EQ(cls->aiParams.attackPatternValues[1], 2.5f);
    EXPECT_EQ(cls->aiParams.attackPatternCounts[1], 3);
    EXPECT_EQ(cls->aiParams.attackPatternNames[0], Crc("kamikaze")); // untouched slots keep the prototype's
    EXPECT_EQ(cls->eyePoint, Crc("cabin"));
    EXPECT_EQ(cls->collisionScale, 2.0f * 0.0025f);
    EXPECT_EQ(cls->painThreshold, 5.0f);
    EXPECT_EQ(cls->painDelay, FLT_MAX);
    EXPECT_EQ(cls->GetSecondaryWeaponType(), 3);
    EXPECT_EQ(cls->GetSpecialWeaponType(), 0);
}

TEST_F(CraftTest, WeaponEntriesListTheirFirePointsAndAnimations) {
    CraftClass* cls =
        Craft("[Weapons]\n"
              "weaponObj1 = \"hp_gun\" \"nosuchweapon\" 1 2 1 \"\" \"\" \"\"\n"
              "weaponObj3 = \"hp_gun\" \"nosuchweapon\" 2 0 0 \"a b\" \"n1\" \"fire recoil\"\n");
    ASSERT_NE(cls, nullptr);
    // An empty fire-point list fires from the hardpoint.
    EXPECT_EQ(cls->GetHardpointName(0), Crc("hp_gun"));
    EXPECT_EQ(cls->weaponFirePoints[0][0], Crc("hp_gun"));
    EXPECT_EQ(cls->weaponFirePoints[0][1], 0u);
    EXPECT_EQ(cls->weaponTriggerGroups[0], 1);
    EXPECT_EQ(cls->weaponCycleCounts[0], 2);
    EXPECT_EQ(cls->weaponCycleIndexes[0], 1);
    // A weapon class that cannot be found is none.
    EXPECT_EQ(cls->GetWeaponClass(0), nullptr);
    // A list replaces the hardpoint in the first slot.
    EXPECT_EQ(cls->weaponFirePoints[2][0], Crc("a"));
    EXPECT_EQ(cls->weaponFirePoints[2][1], Crc("b"));
    EXPECT_EQ(cls->weaponFirePoints[2][2], 0u);
    EXPECT_EQ(cls->weaponAnimNodes[2][0], Crc("n1"));
    EXPECT_EQ(cls->weaponAnims[2][1], Crc("recoil"));
    EXPECT_EQ(cls->GetHardpointName(1), 0u);

    // The unit mounts nothing for either entry and is otherwise whole.
    GameObject* unit = Build(cls);
    ASSERT_NE(unit, nullptr);
    KedoObject* gun = Node(unit, "hp_gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetChild(), nullptr);
    unit->Release();
}

TEST_F(CraftTest, TurretHeadAndGroundSpeedEntriesTakeSlotsInTurn) {
    CraftClass* cls = Craft("[Turrets]\n"
                            "turretObj1 = \"cabin\" 1 2 3 4 5 6 \"\" \"\" \"\"\n"
                            "headObj1 = \"hp_gun\" 7 8 9 10 11 12 \"\" \"\" \"\"\n"
                            "groundSpeedTurretObj1 = \"hp_light\" 21 22 23 24 25 26 \"\" \"\" \"\"\n"
                            "turretObj2 = \"nosuchnode\" 0 0 0 0 0 0 \"\" \"\" \"\"\n");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->turretNodes[0], Crc("cabin"));
    EXPECT_EQ(cls->turretNodes[1], Crc("nosuchnode"));
    EXPECT_EQ(cls->turretNodes[2], Crc("hp_gun"));
    EXPECT_EQ(cls->turretNodes[3], Crc("hp_light"));
    EXPECT_EQ(cls->turretNodes[4], 0u);
    const TurretDesc& turret = cls->turretDescs[0];
    EXPECT_EQ(turret.values[5], 6.0f);
    EXPECT_EQ(turret.head, 0);
    EXPECT_EQ(turret.notHead, 1);
    const TurretDesc& head = cls->turretDescs[2];
    EXPECT_EQ(head.values[0], 7.0f);
    EXPECT_EQ(head.head, 1);
    EXPECT_EQ(head.notHead, 0);
    const TurretDesc& ground = cls->turretDescs[3];
    // The six numbers go to the first, second, fourth and fifth values and the two ground values.
    EXPECT_EQ(ground.values[0], 21.0f);
    EXPECT_EQ(ground.values[1], 22.0f);
    EXPECT_EQ(ground.values[2], 0.0f);
    EXPECT_EQ(ground.values[3], 23.0f);
    EXPECT_EQ(ground.values[4], 24.0f);
    EXPECT_EQ(ground.values[5], 0.0f);
    EXPECT_EQ(ground.groundSpeedValues[0], 25.0f);
    EXPECT_EQ(ground.groundSpeedValues[1], 26.0f);
    EXPECT_EQ(ground.groundSpeed, 1);
    EXPECT_EQ(ground.notHead, 1);
}

// Entries naming nodes the mesh lacks make nothing for their slot; the others are built.
TEST_F(CraftTest, PartsOnMissingNodesAreLeftOut) {
    CraftClass* cls = Craft("[Turrets]\n"
                            "turretObj1 = \"nosuchnode\" 0 0 0 0 0 0 \"\" \"\" \"\"\n"
                            "turretObj2 = \"cabin\" 0 0 0 0 0 0 \"\" \"\" \"\"\n"
                            "recoilObj1 = \"nosuchnode\" 1 2\n"
                            "recoilObj2 = \"hp_exhaust\" 0.5 3\n"
                            "controlObj1 = \"nosuchnode\" 1 2 3 4 5\n"
                            "controlObj2 = \"wheel_fl\" 1 2 3 4 5\n"
                            "[Physics]\nantenna1 = \"nosuchnode\" 2\nantenna2 = \"hp_light\" 1.5\n");
    ASSERT_NE(cls, nullptr);
    GameObject* unit = Build(cls);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Node(unit, "nosuchnode"), nullptr);

    auto* turret = KedoCast<TurretPhysics>(Node(unit, "cabin")->GetTransform());
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->ownerUnit, unit);
    EXPECT_TRUE(turret->leveling); // crafts apply leveling
    EXPECT_EQ(KedoCast<AnimTurretPhysics>(turret), nullptr);
    EXPECT_EQ(turret->GetInputPort().GetType(), PORT_TURRET);

    auto* recoil = KedoCast<RecoilPhysics>(Node(unit, "hp_exhaust")->GetTransform());
    ASSERT_NE(recoil, nullptr);
    EXPECT_EQ(recoil->GetDesc().distance, 0.5f);
    EXPECT_EQ(recoil->GetDesc().recovery, 3.0f);
    EXPECT_EQ(recoil->GetInputPort().GetType(), PORT_RECOIL);

    // The controlled node is now an entity in the same place carrying the turret controller.
    KedoObject* wheel = Node(unit, "wheel_fl");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetParent(), Node(unit, "body"));
    auto* control = KedoCast<TurretController>(wheel->GetUserData(Controller::kUserDataId));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->index, -1);
    EXPECT_EQ(control->desc.values[4], 5.0f);

    auto* antenna = KedoCast<Antenna>(Node(unit, "hp_light"));
    ASSERT_NE(antenna, nullptr);
    EXPECT_EQ(antenna->GetLength(), 1.5f);
    EXPECT_EQ(antenna->GetParent(), Node(unit, "body"));
    unit->Release();
}

TEST_F(CraftTest, OnlyTargetPointsNumberedWithoutAGapAreRegistered) {
    // The crate has no target points of its own.
    CraftClass* cls = Craft("", "box", "crate.msh");
    ASSERT_NE(cls, nullptr);
    AddNode(cls, "hp_target_1");
    AddNode(cls, "lid");
    AddNode(cls, "hp_target_3", "lid");
    GameObject* unit = Build(cls);
    ASSERT_NE(unit, nullptr);
    Rv_AiData* ai = gGetAiData(unit);
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai, gGetAiData(cls->GetMesh())); // each unit has its own record
    EXPECT_EQ(unit->aiData, ai);
    ASSERT_EQ(ai->targetCount, 1);
    EXPECT_EQ(ai->targets[0], Node(unit, "hp_target_1"));
    unit->Release();

    // Filling the gap registers all three, in order.
    AddNode(cls, "hp_target_2");
    unit = Build(cls);
    ai = gGetAiData(unit);
    ASSERT_EQ(ai->targetCount, 3);
    EXPECT_EQ(ai->targets[1], Node(unit, "hp_target_2"));
    EXPECT_EQ(ai->targets[2], Node(unit, "hp_target_3"));
    unit->Release();
}

// The parts the unit's controller drives are its children in the physics world; when the unit
// explodes they leave that list (and lose their behaviour), so nothing steps them any more.
TEST_F(CraftTest, AnExplodingUnitLetsGoOfItsTurrets) {
    GameObject* unit =
        PlayersUnit(Craft("[Turrets]\nturretObj1 = \"cabin\" 1 2 3 4 5 6 \"\" \"\" \"\"\n", "turreted"));
    ASSERT_NE(unit, nullptr);
    KedoObject* cabin = Node(unit, "cabin");
    ASSERT_NE(cabin, nullptr);
    ASSERT_NE(KedoCast<TurretPhysics>(cabin->GetTransform()), nullptr);
    auto isChild = [&] {
        const PhysicsManagerObject* record = PhysicsManager::Get()->Find(unit);
        EXPECT_NE(record, nullptr);
        if (!record) return false;
        for (auto* n = record->children.GetFirst(); n; n = n->GetNext())
            if (n->GetValue() == cabin) return true;
        return false;
    };
    ASSERT_TRUE(isChild());
    StatusData::Get(unit)->Explode();
    EXPECT_FALSE(isChild());
    EXPECT_EQ(cabin->GetTransform(), nullptr);
    gameSimWorld->SetPlayer(nullptr, 0);
    unit->Release();
}

TEST_F(CraftTest, APlayersUnitGetsStatusThePlayerControllerAndItsEyeNode) {
    GameObject* unit =
        PlayersUnit(Craft("[GameObjectClass]\neyePoint = \"cabin\"\n[Status]\nmaxHull = 250\n"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(gameSimWorld->GetPlayer(0), unit);
    StatusData* status = StatusData::Get(unit);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->hull, 250.0f);
    auto* controller = KedoCast<Controller>(unit->GetUserData(Controller::kUserDataId));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetOutputPort(0), &unit->GetPhysics()->GetInputPort());
    EXPECT_EQ(unit->GetEyeNode(), Node(unit, "cabin"));
    gameSimWorld->SetPlayer(nullptr, 0);
    unit->Release();

    // Without an eye node of that name the unit looks from itself; no player, no controller.
    CraftClass* blind = Craft("[GameObjectClass]\neyePoint = \"nosuchnode\"\n", "blind");
    ASSERT_NE(blind, nullptr);
    GameObject* other = Build(blind);
    EXPECT_EQ(other->GetEyeNode(), other);
    EXPECT_EQ(other->GetUserData(Controller::kUserDataId), nullptr);
    other->Release();
}
