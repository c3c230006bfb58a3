// The script's flocks and squads: which teams are made and registered, who joins, leaves or leaves
// the world, what the members are told and the squad-order display.
#include "game/missions/utility/MissionUtility.h"

#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/ai/world/formations/Group.h"
#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/app/SquadCommandSounds.h"
#include "game/app/Team.h"
#include "game/missions/MissionWorld_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/player/hud/BarHandler.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace missiontest;

namespace {

// A unit controller that keeps the codes of the orders it is given.
class OrderLog : public Controller {
public:
    explicit OrderLog(KedoObject* object) : Controller(object) {}
    // Only the code is kept, and the order is not passed on to Controller, so a logged unit does
    // not act on it. The list holds the orders in the sequence they came.
    void SetCommand(const CmdInfo& cmd) override { codes.push_back(cmd.command); }
    std::vector<int> codes;
};

// Fixture for the squad calls. Tests that run a table of cases call TearDown and SetUp themselves
// between cases, so both must work when repeated within one test, and handles or pointers from one
// case must not be used in the next.
class SquadScriptTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        // The bar handler is reached through a static Instance rather than the mission world, so a
        // display left on by an earlier test could still be on here. It is switched off on the way
        // in and again on the way out.
        BarHandler::Instance(0)->DisableSquadInterface();
    }
    void TearDown() override {
        BarHandler::Instance(0)->DisableSquadInterface();
        // The player slot is emptied while the world still exists, so that it does not point at a
        // unit the base class is about to take down.
        if (gameSimWorld->GetPlayer(0)) gameSimWorld->SetPlayer(nullptr, 0);
        MissionWorldTest::TearDown();
    }
    // Gives the unit a controller that logs its orders. Release drops the reference held by the
    // creating code, which leaves the unit's attachment to keep the log alive. The returned
    // pointer therefore owns nothing and must be read before the world is torn down.
    static OrderLog* Log(int handle) {
        auto* log = new (true) OrderLog(Object(handle));
        Object(handle)->AttachUserData(log);
        log->Release();
        return log;
    }
    static bool InWorld(int handle) { return MissionUtility::IsAlive(handle); }
    // Tests compare this count before and after a call instead of expecting a fixed number, so
    // teams that the world already holds do not matter.
    static int Registered() { return gameSimWorld->GetTeamControllerManager()->GetTeamCount(); }
};

} // namespace

// Each row makes one team around a fresh leader and checks its class, its controller and the
// display. The tail covers the calls that must make nothing and the overload that takes no leader.
TEST_F(SquadScriptTest, CreatingCallsMakeTheTeamTheKindAsks) {
    struct Case {
        const char* what;
        bool squad;
        Formation kind;
        bool formation; // a formation flock rather than a group
        bool player;    // driven by the player's squad controller
    };
    const Case cases[] = {
        {"flock of kind 0", false, FORMATION_NONE, false, false},
        {"wedge flock", false, FORMATION_WEDGE, true, false},
        {"offsets flock", false, FORMATION_OFFSETS, true, false},
        {"line squad", true, FORMATION_LINE, true, true},
        {"offsets squad", true, FORMATION_OFFSETS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int leader = Unit("tank");
        const int before = Registered();
        const int number = c.squad ? MissionUtility::CreateSquad(leader, c.kind)
                                   : MissionUtility::CreateFlock(leader, c.kind);
        ASSERT_NE(number, 0);
        EXPECT_EQ(Registered(), before + 1);
        Team* team = MissionUtility::GetTeamPointer(number);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(team->GetMember(0), Object(leader));
        // The leader counts as a member, so a new team starts at one and not at zero.
        EXPECT_EQ(MissionUtility::GetFlockCount(number), 1);
        const auto* flock = KedoCast<FormationFlock>(team);
        EXPECT_EQ(flock != nullptr, c.formation);
        EXPECT_EQ(KedoCast<Group>(team) != nullptr, !c.formation);
        if (flock) {
            EXPECT_EQ(flock->GetFormationController()->GetFormation(), c.kind);
            EXPECT_EQ(flock->IsOffsetMode(), c.kind == FORMATION_OFFSETS);
            // In offsets mode the leader already takes up one offset entry, while the other
            // formations keep none.
            EXPECT_EQ(flock->GetOffsetCount(), c.kind == FORMATION_OFFSETS ? 1 : 0);
            // The controller's type is checked by the CRC of its name, so the test needs no header
            // for that class.
            EXPECT_EQ(team->GetController()->IsTypeID(CalcLowerCRC("PlayerFormationCtrl", 0)), c.player);
        }
        // Only a squad turns the squad-order display on, showing regroup.
        EXPECT_EQ(BarHandler::Instance(0)->GetSquadOrder(), c.squad ? 2 : -1);
        // Every row gets a new world, with the display off again; otherwise a squad row would
        // leave its order showing for the row after it.
        TearDown();
        SetUp();
    }
    // Without a leader nothing is made.
    const int before = Registered();
    EXPECT_EQ(MissionUtility::CreateFlock(0, FORMATION_WEDGE), 0);
    EXPECT_EQ(MissionUtility::CreateSquad(0, FORMATION_WEDGE), 0);
    // A handle that names no unit is refused like handle 0, and here on the group kind, since the
    // two calls above only try a formation.
    EXPECT_EQ(MissionUtility::CreateFlock(99999, FORMATION_NONE), 0);
    EXPECT_EQ(Registered(), before);
    // A refused CreateSquad must not switch the display on either.
    EXPECT_FALSE(BarHandler::Instance(0)->SquadInterfaceEnabled());
    // An empty group.
    const int empty = MissionUtility::CreateFlock();
    ASSERT_NE(empty, 0);
    EXPECT_NE(KedoCast<Group>(MissionUtility::GetTeamPointer(empty)), nullptr);
    EXPECT_EQ(MissionUtility::GetFlockCount(empty), 0);
}

// Both runs build the same team, the player's unit and three others, and differ only in the squad
// or flock calls. The squad run must leave the player's unit in the world, the flock run must take
// it out with the rest.
TEST_F(SquadScriptTest, RemovingASquadSparesThePlayersUnitAndRemovingAFlockDoesNot) {
    for (bool squad : {true, false}) {
        SCOPED_TRACE(squad ? "squad" : "flock");
        const int player = Unit("tank");
        // The unit becomes player 0 in the flock run as well, so the different outcome comes from
        // the call used and not from who leads.
        gameSimWorld->SetPlayer(Object(player), 0);
        const int number = squad ? MissionUtility::CreateSquad(player, FORMATION_WEDGE)
                                 : MissionUtility::CreateFlock(player, FORMATION_WEDGE);
        std::vector<int> troopers;
        for (int i = 0; i < 3; ++i) {
            troopers.push_back(Unit("tank", {float(i + 1) * 10.0f, 0, 0}));
            if (squad)
                MissionUtility::AddSquadMember(number, troopers.back());
            else
                MissionUtility::AddFlockMember(number, troopers.back());
        }
        // The player's unit plus three troopers. This is asserted first because a trooper that
        // never joined would make the checks after the removal meaningless.
        ASSERT_EQ(MissionUtility::GetFlockCount(number), 4);
        if (squad)
            MissionUtility::RemoveSquad(number);
        else
            MissionUtility::RemoveFlock(number, true);
        // Expected true for the squad and false for the flock, which is just the value of the loop
        // variable.
        EXPECT_EQ(InWorld(player), squad);
        for (int t : troopers) EXPECT_FALSE(InWorld(t));
        EXPECT_EQ(MissionUtility::GetTeamPointer(number), nullptr);
        // In the squad run the display was on since CreateSquad, so this shows that RemoveSquad
        // turns it off. In the flock run it was never on.
        EXPECT_FALSE(BarHandler::Instance(0)->SquadInterfaceEnabled());
        TearDown();
        SetUp();
    }
}

// Follows one team number through three states: members gone but the team kept, a new member taken
// in, and finally the team itself gone.
TEST_F(SquadScriptTest, AFlockRemovedWithoutItsTeamLeavesAnEmptyTeamThatStillTakesMembers) {
    const int a = Unit("tank"), b = Unit("tank", {10, 0, 0});
    const int number = MissionUtility::CreateFlock(a, FORMATION_NONE);
    MissionUtility::AddFlockMember(number, b);
    // With false as second argument the members still leave the world, but the number goes on
    // naming a team, now with no members.
    MissionUtility::RemoveFlock(number, false);
    EXPECT_FALSE(InWorld(a));
    EXPECT_FALSE(InWorld(b));
    ASSERT_NE(MissionUtility::GetTeamPointer(number), nullptr);
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 0);
    const int c = Unit("tank", {20, 0, 0});
    MissionUtility::AddFlockMember(number, c);
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 1);
    // Disbanding the flock keeps its members in the world, without a team.
    MissionUtility::DisbandFlock(number);
    EXPECT_EQ(MissionUtility::GetTeamPointer(number), nullptr);
    EXPECT_TRUE(InWorld(c));
    // Asking for the count of a number that no longer names a team gives 0, the same answer as for
    // an empty team, so GetTeamPointer is what tells the two apart.
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 0);
}

// Runs three cases through the flock call and again through the squad call, six in all. Leaving
// must work without a controller, and a unit that never joined must be told nothing.
TEST_F(SquadScriptTest, DisbandingAMemberTellsItToWaitAndLeavesItInTheWorld) {
    struct Case {
        const char* what;
        bool member;
        bool controller;
        // The exact codes the unit's log must hold after the call, so an extra or repeated order
        // fails the test too.
        std::vector<int> told;
    };
    const Case cases[] = {
        {"a member", true, true, {CmdInfo::kWait}},
        {"not a member", false, true, {}},
        {"a member without a controller", true, false, {}},
    };
    for (bool squad : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(squad ? "squad: " : "flock: ") + c.what);
            const int leader = Unit("tank");
            const int number = squad ? MissionUtility::CreateSquad(leader, FORMATION_COLUMN)
                                     : MissionUtility::CreateFlock(leader, FORMATION_COLUMN);
            const int unit = Unit("tank", {10, 0, 0});
            // The log is attached before the unit joins. Expecting a single kWait afterwards
            // therefore also states that joining sends no order.
            OrderLog* log = c.controller ? Log(unit) : nullptr;
            if (c.member) MissionUtility::AddFlockMember(number, unit);
            const int count = MissionUtility::GetFlockCount(number);
            if (squad)
                MissionUtility::DisbandSquadMember(number, unit);
            else
                MissionUtility::DisbandFlockMember(number, unit);
            // A member takes the count from 2 to 1; for an outsider the leader's count of 1 must
            // stay as it was.
            EXPECT_EQ(MissionUtility::GetFlockCount(number), c.member ? count - 1 : count);
            if (log) {
                EXPECT_EQ(log->codes, c.told);
            }
            EXPECT_TRUE(InWorld(unit));
            TearDown();
            SetUp();
        }
    }
}

// Walks one squad through joining, removal and disbanding. Removal needs a squad that exists but
// does not need the unit to belong to it.
TEST_F(SquadScriptTest, SquadMembersAreImportantAndRemovedOnesLeaveTheWorldEitherWay) {
    const int leader = Unit("tank");
    const int number = MissionUtility::CreateSquad(leader, FORMATION_LINE);
    const int mate = Unit("tank", {10, 0, 0}), stray = Unit("tank", {20, 0, 0});
    MissionUtility::AddSquadMember(number, mate);
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 2);
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(mate)));
    // A team number that names no team: still marked important, joins nothing.
    MissionUtility::AddSquadMember(number + 1000, stray);
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(stray)));
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 2);
    MissionUtility::RemoveSquadMember(number, mate);
    EXPECT_FALSE(InWorld(mate));
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 1);
    // The stray never joined, yet it is taken out of the world because the number names a living
    // squad. The count stays at 1, the leader alone.
    MissionUtility::RemoveSquadMember(number, stray); // not a member
    EXPECT_FALSE(InWorld(stray));
    EXPECT_EQ(MissionUtility::GetFlockCount(number), 1);
    MissionUtility::DisbandSquad(number);
    EXPECT_EQ(MissionUtility::GetTeamPointer(number), nullptr);
    EXPECT_TRUE(InWorld(leader));
    // A squad that is gone, or never was, takes nobody out of the world.
    MissionUtility::RemoveSquadMember(number, leader);
    MissionUtility::RemoveSquadMember(0, leader);
    EXPECT_TRUE(InWorld(leader));
    EXPECT_FALSE(BarHandler::Instance(0)->SquadInterfaceEnabled());
}

// The wedge's controller is watched throughout, first for the factor that must reach it and then
// for calls on other numbers that must not.
TEST_F(SquadScriptTest, TheSpacingFactorReachesFormationFlocksOnly) {
    const int leader = Unit("tank");
    const int flock = MissionUtility::CreateFlock(leader, FORMATION_WEDGE);
    FormationFlockCtrl* ctrl =
        KedoCast<FormationFlock>(MissionUtility::GetTeamPointer(flock))->GetFormationController();
    const float spacing = ctrl->GetFormationSeparation();
    // Doubling a spacing of 0 would give 0 again and prove nothing, so a positive start is
    // required.
    ASSERT_GT(spacing, 0.0f);
    MissionUtility::SetFlockSeparation(flock, 2.0f);
    EXPECT_FLOAT_EQ(ctrl->GetFormationSeparation(), 2.0f * spacing);
    // A group has no spacing, and an unknown number names nothing: both are ignored.
    const int group = MissionUtility::CreateFlock(Unit("tank", {30, 0, 0}), FORMATION_NONE);
    MissionUtility::SetFlockSeparation(group, 3.0f);
    MissionUtility::SetFlockSeparation(99999, 3.0f);
    // Still twice the starting value: neither factor of 3 leaked into the wedge.
    EXPECT_FLOAT_EQ(ctrl->GetFormationSeparation(), 2.0f * spacing);
}

// Fills the sound slots one by one, in rising order, and tries an unknown name on each after a
// known one.
TEST_F(SquadScriptTest, SquadSoundsReplaceOnlyWithSoundsThatExist) {
    soundtest::freeVoices = 16;
    soundtest::StartTestEngine({{"yes", 1.0f}, {"no", 1.0f}});
    SquadCommandSounds::Create();
    // The position in this table is the slot number the setter must write, so the order has to
    // follow the slots of SquadCommandSounds, and the table needs an entry for every slot up to
    // kSlots.
    void (*setters[])(const char*) = {MissionUtility::SetSquadAttackSound, MissionUtility::SetSquadBreakSound,
                                      MissionUtility::SetSquadHoldSound, MissionUtility::SetSquadRegroupSound,
                                      MissionUtility::SetSquadInvalidSound};
    for (int slot = 0; slot < SquadCommandSounds::kSlots; ++slot) {
        SCOPED_TRACE(slot);
        setters[slot]("yes");
        Sound* set = SquadCommandSounds::Get()->GetSound(slot);
        ASSERT_NE(set, nullptr);
        setters[slot]("nosuchsound");
        // The same pointer as before: an unknown name neither clears the slot nor replaces its
        // sound.
        EXPECT_EQ(SquadCommandSounds::Get()->GetSound(slot), set);
        // Later slots must still be empty, which shows that each setter writes its own slot. This
        // works only because the slots are filled in rising order.
        for (int other = slot + 1; other < SquadCommandSounds::kSlots; ++other)
            EXPECT_EQ(SquadCommandSounds::Get()->GetSound(other), nullptr);
    }
    // Taken down in the reverse order of creation, so the sounds held in the slots go before the
    // engine they came from.
    SquadCommandSounds::Destroy();
    soundtest::StopTestEngine();
}
