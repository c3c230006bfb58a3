// Weapon classes and the state every mounted weapon shares: costs, sounds, the weapon port, the
// power-up timer, copies and mounting on a unit.
#include "game/weapons/WeaponPhysics.h"

#include "game/app/Controller.h"
#include "game/weapons/RecoilPhysics.h"
#include "game/weapons/WeaponsFixture_test.h"

#include <gtest/gtest.h>

namespace {

// The player's controller as a bare controller, so a unit built for a player gets one.
class PlayerFactory : public ControllerWrapper {
public:
    PlayerFactory() : ControllerWrapper(CraftClass::kPlayerControllerName) {}
    Controller* Build(GameObject* unit, const CraftAiParams*) override { return new (true) Controller(unit); }
};

} // namespace

class WeaponTest : public WeaponsTest {
protected:
    // Makes a weapon class from class-file text, with the keys placed under [Physics]; null when
    // the class made is no WeaponClass.
    static WeaponClass* Weapon(const std::string& keys, const char* name = "arm") {
        return KedoCast<WeaponClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"weapon\"\n[Physics]\n" + keys, gWeapon));
    }
};

// forceCost wins over ammoCost in either order: 2 and 5 give 5 both ways, ammoCost alone gives 2
// and no key gives 0.
TEST_F(WeaponTest, TheForceCostFillsTheAmmunitionCostWhateverTheOrder) {
    struct Case {
        const char* keys;
        float cost;
    } cases[] = {
        {"ammoCost = 2\nforceCost = 5\n", 5.0f},
        {"forceCost = 5\nammoCost = 2\n", 5.0f},
        {"ammoCost = 2\n", 2.0f},
        {"", 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WeaponClass* cls = Weapon(c.keys, ("arm" + std::to_string(n++)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetAmmoCost(), c.cost);
        EXPECT_EQ(cls->GetCategory(), 6);
        EXPECT_TRUE(cls->GetObjectFlags() & OBJECT_FLAG_IMPORTANT);
    }
}

// The fire range override of 50 stands without a fire sound, and the empty sound names one that
// does not exist, so both entries keep -1. The weapon range does not depend on sounds and is still
// read as 80.
TEST_F(WeaponTest, AClassWithoutSoundsIsSilentAndItsOverridesAreNotRead) {
    WeaponClass* cls = Weapon("fireSoundRangeOverride = 50\nemptySound = \"nosuchsound\"\n"
                              "emptySoundVolumeOverride = 0.5\nweaponRange = 80\n");
    ASSERT_NE(cls, nullptr);
    for (int i = 0; i < WeaponClass::SOUND_COUNT; ++i) {
        EXPECT_EQ(cls->GetSoundEntry(i).sound, nullptr);
        EXPECT_EQ(cls->GetSoundEntry(i).rangeOverride, -1.0f);
        EXPECT_EQ(cls->GetSoundEntry(i).volumeOverride, -1.0f);
    }
    EXPECT_EQ(cls->GetWeaponRange(), 80.0f);
    // The base answers of the aiming queries.
    const KedoVector3 target(1.0f, 2.0f, 3.0f);
    // The base ignores velocity: the lead for a target at x 1 moving at 5 is still x 1.
    EXPECT_EQ(cls->GetLeadPosition({0, 0, 0}, target, {5, 5, 5}).x, 1.0f);
    EXPECT_TRUE(cls->AbleToHit(nullptr, nullptr, {0, 0, 0}, target));
    EXPECT_TRUE(cls->IsLinedUp(target, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(cls->IsChargeWeapon());
    EXPECT_FALSE(cls->IsIndirect());

    // A copy has the class's entries, no fire points and nothing playing; its step is quiet.
    auto* body = KedoCast<WeaponPhysics>(cls->GetMesh()->GetTransform());
    ASSERT_NE(body, nullptr);
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.ownerSeq = 3;
    GameObject* copy = cls->Build(desc);
    ASSERT_NE(copy, nullptr);
    auto* weapon = KedoCast<WeaponPhysics>(copy->GetTransform());
    ASSERT_NE(weapon, nullptr);
    // The copy needs a behaviour of its own, or every weapon of the class would share one port,
    // target and power-up timer.
    EXPECT_NE(weapon, body);
    EXPECT_EQ(weapon->GetOwnerSeq(), 3u);
    EXPECT_EQ(weapon->GetFirePointCount(), 0);
    EXPECT_EQ(weapon->GetOwningUnit(), nullptr);
    EXPECT_EQ(weapon->GetInputPort().GetType(), PORT_WEAPON);
    weapon->ApplyDynamics(0.1f);
    for (int i = 0; i < WeaponPhysics::PLAY_COUNT; ++i) EXPECT_EQ(weapon->GetPlaying(i), nullptr);
    // Weapons join neither physics nor the object list on their own.
    EXPECT_FALSE(PhysicsManager::Get()->Contains(copy));
    copy->Release();
}

// Tries each of the three trigger channels on each of the three groups, nine pairs in all; the
// trigger may be held only where the channel equals 5 plus the group.
TEST_F(WeaponTest, ThePortGivesEachWeaponTheTriggerOfItsGroupTheTargetAndTheAim) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\n"), nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    GameObject* target = Build(Craft("", "other"), {0.0f, 0.0f, 20.0f}, 2, 11);
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        cannon->triggerGroup = group;
        for (unsigned int channel = 5; channel <= 7; ++channel) {
            cannon->GetInputPort().Push(channel, MessagePort::Value(1), false);
            cannon->GetInputPort().PushObj(WeaponPhysics::CHANNEL_TARGET, target);
            // Casting -16384 to 16 bits first gives 0xC000, so after the shift the lower half is
            // free for the pitch of 8192.
            cannon->GetInputPort().Push(WeaponPhysics::CHANNEL_AIM,
                                        MessagePort::Value((uint32_t(uint16_t(-16384)) << 16) | 8192u),
                                        false);
            cannon->ApplyDynamics(0.0f);
            EXPECT_EQ(cannon->GetTriggerHeld(), channel == 5u + unsigned(group)) << channel;
            EXPECT_EQ(cannon->GetTarget(), target);
            EXPECT_EQ(cannon->GetAimYawFactor(), -16384);
            EXPECT_EQ(cannon->GetAimPitchFactor(), 8192);
            // Lets the trigger go, so the next channel starts from a released one; in group 0, a
            // trigger still held from channel 5 would fail the check for channel 6.
            cannon->GetInputPort().Push(5u + unsigned(group), MessagePort::Value(0), false);
            cannon->ApplyDynamics(0.0f);
        }
    }
    // A target that dies is dropped on the next read.
    target->Kill();
    // No target message is sent here, so the live check at the end of ReadPort is what lets go.
    // The test's own reference keeps the killed object valid until the Release below.
    cannon->ApplyDynamics(0.0f);
    EXPECT_EQ(cannon->GetTarget(), nullptr);
    target->Release();
}

// Controllers name the same target step after step: the weapon holds it with one reference
// however often it is named, gives it back when another or none is named, and takes the next one.
TEST_F(WeaponTest, ATargetNamedAgainAndAgainIsHeldOnce) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\n"), nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    GameObject* first = Build(Craft("", "first"), {0.0f, 0.0f, 20.0f}, 2, 11);
    GameObject* second = Build(Craft("", "second"), {0.0f, 0.0f, 30.0f}, 2, 12);
    // Counted before any message is sent, so the checks below see only what naming a target adds.
    const int firstAlone = first->GetRefCount(), secondAlone = second->GetRefCount();
    // Queues the same target several times and then steps once, so repeats are met within one read
    // as well as across steps.
    auto name = [&](GameObject* target, int times) {
        for (int i = 0; i < times; ++i) cannon->GetInputPort().PushObj(WeaponPhysics::CHANNEL_TARGET, target);
        cannon->ApplyDynamics(0.0f);
    };
    for (int step = 0; step < 4; ++step) {
        name(first, 1 + step % 2);
        EXPECT_EQ(cannon->GetTarget(), first);
        EXPECT_EQ(first->GetRefCount(), firstAlone + 1) << step;
    }
    // The first message swaps the target and the second finds it already held, so the count rises
    // by 1, not 2.
    name(second, 2);
    EXPECT_EQ(cannon->GetTarget(), second);
    EXPECT_EQ(first->GetRefCount(), firstAlone);
    EXPECT_EQ(second->GetRefCount(), secondAlone + 1);
    // Null differs from the held pointer, so the message reaches TakeTarget and clears the target.
    name(nullptr, 1);
    EXPECT_EQ(cannon->GetTarget(), nullptr);
    EXPECT_EQ(second->GetRefCount(), secondAlone);
    first->Release();
    second->Release();
}

TEST_F(WeaponTest, PowerUpsAddUpOnPrimaryWeaponsOnly) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\n"), nullptr);
    // The number after the class name is the trigger group: 0 for the gun at hp_gun, 1 for the one
    // at hp_gun2.
    CannonPhysics* primary = Armed(10.0f, "weaponObj1 = \"hp_gun\" \"gun\" 0 1 0 \"hp_gun\" \"\" \"\"\n"
                                          "weaponObj2 = \"hp_gun2\" \"gun\" 1 1 0 \"hp_gun2\" \"\" \"\"\n");
    ASSERT_NE(primary, nullptr);
    CannonPhysics* secondary = Mounted(mUnit, "hp_gun2");
    ASSERT_NE(secondary, nullptr);
    float timer = 0.0f;
    EXPECT_TRUE(mUnit->PowerupWeapon(10.0f, timer));
    // Leaves 10 - 4 = 6 on the primary, which the second power-up raises to 16. The secondary has
    // nothing to lose and stays at 0.
    primary->ApplyDynamics(4.0f);
    secondary->ApplyDynamics(4.0f);
    EXPECT_TRUE(mUnit->PowerupWeapon(10.0f, timer));
    EXPECT_EQ(primary->powerupTimer, 16.0f);
    EXPECT_EQ(secondary->powerupTimer, 0.0f);
    // It runs out at 0, never below.
    primary->ApplyDynamics(20.0f);
    // 16 less 20 would be -4, which the step raises to 0.
    EXPECT_EQ(primary->powerupTimer, 0.0f);
}

TEST_F(WeaponTest, MountingWiresFirePointsRecoilTheControllerGroupAndCycle) {
    static PlayerFactory factory;
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nfireDelay = 0.5\n"), nullptr);
    // After the class name come the trigger group, the cycle count and the cycle index, then the
    // list of fire points. The first gun names one point the model lacks, and the second gives an
    // empty list.
    CraftClass* cls = Craft("[Weapons]\n"
                            "weaponObj1 = \"hp_gun\" \"gun\" 0 2 1 \"hp_gun hp_gun2 nosuchpoint\" \"\" \"\"\n"
                            "weaponObj2 = \"hp_light\" \"gun\" 1 1 0 \"\" \"\" \"\"\n"
                            "[Turrets]\nrecoilObj1 = \"hp_gun\" 0.2 1\n");
    ASSERT_NE(cls, nullptr);
    GameObjectDescriptor desc;
    desc.cls = cls;
    // A player index gets the unit the player's controller, made by the factory above; without a
    // controller the weapons would have nothing to bind to.
    desc.playerIndex = 0;
    desc.seqNo = 5;
    GameObject* unit = cls->Build(desc);
    ASSERT_NE(unit, nullptr);
    CannonPhysics* first = Mounted(unit, "hp_gun");
    CannonPhysics* second = Mounted(unit, "hp_light");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetOwningUnit(), unit);
    EXPECT_EQ(first->GetOwnerSeq(), 5u);
    EXPECT_EQ(first->triggerGroup, 0);
    EXPECT_EQ(second->triggerGroup, 1);
    EXPECT_EQ(first->cycleCount, 2);
    EXPECT_EQ(first->cycleIndex, 1);
    // The class's delay of 0.5 shared over a cycle of 2 gives 0.25.
    EXPECT_EQ(first->cycleFireDelay, 0.25f);
    // Missing fire points are passed over; an empty list fires from the hardpoint.
    ASSERT_EQ(first->GetFirePointCount(), 2);
    EXPECT_EQ(first->GetFirePoint(0), Node(unit, "hp_gun"));
    EXPECT_EQ(first->GetFirePoint(1), Node(unit, "hp_gun2"));
    EXPECT_EQ(second->GetFirePoint(0), Node(unit, "hp_light"));
    // The recoil part above the first fire point takes its kicks.
    auto* recoil = KedoCast<RecoilPhysics>(Node(unit, "hp_gun")->GetTransform());
    ASSERT_NE(recoil, nullptr);
    EXPECT_EQ(first->GetRecoilPort(0), &recoil->GetInputPort());
    // hp_gun2 has no recoil entry under [Turrets], so the second slot stays without a port.
    EXPECT_EQ(first->GetRecoilPort(1), nullptr);
    // The unit's controller drives its physics first, then the weapons in build order.
    auto* controller = static_cast<Controller*>(unit->GetUserData(Controller::kUserDataId));
    ASSERT_NE(controller, nullptr);
    // One output for the unit's own physics and one for each of the two weapons.
    ASSERT_EQ(controller->GetOutputCount(), 3);
    EXPECT_EQ(controller->GetOutputPort(0), &unit->GetPhysics()->GetInputPort());
    EXPECT_EQ(controller->GetOutputPort(1), &first->GetInputPort());
    EXPECT_EQ(controller->GetOutputPort(2), &second->GetInputPort());
    unit->Release();
}

// This unit has no controller, so the climb from hp_gun through its parents runs out at the root
// and binds nothing.
TEST_F(WeaponTest, AWeaponWithNoControllerAboveItIsBoundNowhere) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\n"), nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(mUnit->GetUserData(Controller::kUserDataId), nullptr);
    EXPECT_FALSE(cannon->BindController(Node(mUnit, "hp_gun")));
}
