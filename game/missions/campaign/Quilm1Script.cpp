#include "game/missions/campaign/Quilm1Script.h"

#include <cstdio>
#include <initializer_list>

#include "game/missions/campaign/Stanzas.h"

using MU = MissionUtility;
using stanza::FireOnce;
using stanza::Voice;

namespace {

// An attack order with the flags every attack of this mission uses.
void Attack(int unit, int target) {
    MU::AttackTarget(unit, target, true, true, false, false);
}

// Attack orders joined to the unit's list, one per target in order.
void QueuedAttacks(int unit, std::initializer_list<int> targets) {
    // The queue flag is shared state of MissionUtility, not an argument of the order. It has to be
    // switched off again after the last order, or the next order given to some other unit would be
    // queued too.
    MU::SetQueueFlag(true);
    for (int target : targets) Attack(unit, target);
    MU::SetQueueFlag(false);
}

// Meant to follow an immediate order such as TakeOff or a first Goto, so that this path is taken
// once that order is done instead of replacing it.
void QueuedGoto(int unit, const char* path, bool fromStart) {
    MU::SetQueueFlag(true);
    MU::Goto(unit, path, fromStart);
    MU::SetQueueFlag(false);
}

void QueuedLand(int unit) {
    MU::SetQueueFlag(true);
    // The cast gives the null a definite type, const char*, which selects the same form of Land
    // that elsewhere takes a spot's name.
    MU::Land(unit, static_cast<const char*>(nullptr), 0, 80.0f);
    MU::SetQueueFlag(false);
}

// A unit made at point n of a path, facing the identity rotation.
int CreateAt(const char* config, const char* path, int n, const char* label, int team) {
    return MU::CreateObject(config, path, n, label, team, -1, Quat(), -1);
}

// A flyer held still or set moving: neutral, maximum and minimum flight speed, in that order.
void NeutralMaxMin(int unit, float neutral, float maximum, float minimum) {
    // Giving all three the same value pins the speed: 0, 0, 0 holds a flyer in place and 300, 300,
    // 300 leaves it no other speed. A minimum of 0 with a higher maximum lets it slow down for a
    // landing.
    MU::SetVelocNeutralFly(unit, neutral);
    MU::SetVelocMaximumFly(unit, maximum);
    MU::SetVelocMinimumFly(unit, minimum);
}

// The sixteen background armies, each renewed at its own interval, the old one removed first.
struct BackgroundArmy {
    // An index into T, not a time. FirstTurn starts these slots and KnightsReturn stops them as
    // the range 13 to 28.
    int timer;
    float threshold;
    // An index into H. The sixteen rows fill 205 to 220, the range that FirstTurn sets to -1 and
    // KnightsReturn clears.
    int handle;
    const char* path;
    // The point of the path where the army is made. Eight paths serve sixteen rows, once from
    // point 0 and once from point 1.
    int point;
};
constexpr BackgroundArmy kArmies[16] = {
    {13, 1000.0f, 205, "vrokarmy1goto", 0}, {14, 900.0f, 206, "vrokarmy2goto", 0},
    {15, 910.0f, 207, "vrokarmy3goto", 0},  {16, 930.0f, 208, "vrokarmy4goto", 0},
    {17, 940.0f, 209, "vrokarmy5goto", 0},  {18, 950.0f, 210, "vrokarmy6goto", 0},
    {19, 900.0f, 211, "vrokarmy7goto", 0},  {20, 903.0f, 212, "vrokarmy8goto", 0},
    {21, 920.0f, 213, "vrokarmy1goto", 1},  {22, 923.0f, 214, "vrokarmy2goto", 1},
    {23, 952.0f, 215, "vrokarmy3goto", 1},  {24, 879.0f, 216, "vrokarmy4goto", 1},
    {25, 843.0f, 217, "vrokarmy5goto", 1},  {26, 898.0f, 218, "vrokarmy6goto", 1},
    {27, 912.0f, 219, "vrokarmy7goto", 1},  {28, 935.0f, 220, "vrokarmy8goto", 1},
};

// The fighters of team 6 that hunt the player or guard the spawner craft, each renewed once dead.
struct Fighter {
    // Indices into H and T. Several rows share a timer, so renewing one fighter also puts off the
    // others on that timer.
    int handle, timer;
    float threshold;
    const char* spot;
    const char* label;
    const char* patrol; // null: a hunter, made at the spot's first point and sent at the player
};
// Row order decides who comes back first. If the four guards on T7 are all dead, 44 returns after
// 1 second and restarts the timer, 46 a second later, then 45 after 3 more seconds and 47 after
// another 3.
constexpr Fighter kFighters[6] = {
    {42, 6, 3.0f, "spawnflyerspot1", "spawnflyer1", nullptr},
    {43, 6, 3.0f, "spawnflyerspot2", "spawnflyer2", nullptr},
    {44, 7, 1.0f, "spawner1spot", "guardflyer1", "spawner1patrol"},
    {45, 7, 3.0f, "spawner1spot", "guardflyer2", "spawner1patrol"},
    {46, 7, 1.0f, "spawner2spot", "guardflyer3", "spawner2patrol"},
    {47, 7, 3.0f, "spawner2spot", "guardflyer4", "spawner2patrol"},
};

// The carriers' slots, watched by the standing loss count in this order.
constexpr int kCarrierSlots[6][2] = {{139, 34}, {140, 35}, {184, 36}, {185, 37}, {186, 38}, {187, 39}};

// The four carriers of the bombardment with their three mortar tanks each.
struct BaseCarrier {
    // An index into H, which must be the same as the slot's entry in kCarrierSlots, or its losses
    // would not be counted.
    int handle;
    const char* path;
    const char* label;
    // cargoFlag and slotFlag are indices into B: the first is set while the tanks still wait for
    // their orders, the second from the first carrier on, so that Bonuses counts the slot.
    // firstTank is an index into H, with the other two tanks in the next two slots.
    int cargoFlag, slotFlag, firstTank;
    const char* tanks[3];
    const char* spots[3];
};
// The firstTank values run 188, 191, 194, 197, which gives twelve tanks in a row without gaps.
// CarrierSystem relies on this when it turns a tank's slot into a row of kFiringOrders by
// subtracting 188.
constexpr BaseCarrier kBaseCarriers[4] = {
    {184,
     "enemycarrier1path",
     "enemycarrier1",
     64,
     36,
     188,
     {"mortartank1", "mortartank2", "mortartank3"},
     {"mortar1spot", "mortar2spot", "mortar3spot"}},
    {185,
     "enemycarrier2path",
     "enemycarrier2",
     65,
     37,
     191,
     {"mortartank4", "mortartank5", "mortartank6"},
     {"mortar4spot", "mortar5spot", "mortar6spot"}},
    {186,
     "enemycarrier3path",
     "enemycarrier3",
     66,
     38,
     194,
     {"mortartank7", "mortartank8", "mortartank9"},
     {"mortar7spot", "mortar8spot", "mortar9spot"}},
    {187,
     "enemycarrier4path",
     "enemycarrier4",
     67,
     39,
     197,
     {"mortartank10", "mortartank11", "mortartank12"},
     {"mortar10spot", "mortar11spot", "mortar12spot"}},
};
// The links of the bombardment carriers, entry n holding tank n. The convoy's carriers use the set
// below, though both are built from the same config.
constexpr const char* kCarrierLinks[3] = {"hp_link_1", "hp_link_7", "hp_link_11"};
constexpr const char* kConvoyCarrierLinks[3] = {"hp_link_1", "hp_link_11", "hp_link_18"};

// The base buildings each mortar tank shells, in order, by the tank's handle (0 ends a list).
constexpr int kFiringOrders[12][20] = {
    {95, 96, 97, 98, 100, 89, 107, 101, 103, 94, 90, 91, 92, 93, 104, 105, 106, 108, 109, 110},
    {98, 97, 96, 95, 100, 89, 107, 101, 103, 94, 90, 91, 92, 93, 105, 106, 104, 108, 109, 110},
    {96, 97, 98, 95, 100, 89, 107, 101, 103, 94, 90, 91, 92, 93, 106, 105, 104, 108, 109, 110},
    {89, 107, 103, 100, 94, 96, 97, 104, 105, 106, 95, 98, 101, 90, 91, 92, 93, 108, 109, 110},
    {89, 107, 103, 100, 94, 96, 97, 104, 105, 106, 95, 98, 101, 90, 91, 92, 93, 108, 109, 110},
    {89, 107, 103, 100, 94, 96, 97, 104, 105, 106, 95, 98, 101, 90, 91, 92, 93, 108, 109, 110},
    {110, 109, 108},
    {109, 110, 108},
    {108, 109, 110},
    {110, 109, 108},
    {109, 110, 108},
    {108, 109, 110},
};

// Column p of a wave takes entry p here and entry p of kWavePaths, so the two tables must keep the
// same order.
constexpr const char* kWaveConfigs[4] = {"QOR_tank_mortar", "QOR_tank_fighter", "QOR_tank_assault",
                                         "QOR_tank_mortar"};
constexpr const char* kWavePaths[4] = {"OpenCinEnemyPath1", "OpenCinEnemyPath2", "OpenCinEnemyPath3",
                                       "OpenCinEnemyPath4"};
// One suffix per wave keeps the labels apart: the third wave's first tank is OpenCinEnemy1b. The
// seven entries match the limit on I12 in Opening.
constexpr const char* kWaveSuffixes[7] = {"", "a", "b", "c", "d", "e", "f"};

} // namespace

// Collects the handles of objects the world already holds and preloads configs; orders, alliances
// and health are left to FirstTurn, which B0 arms.
void Quilm1Script::Setup() {
    B(0) = true;
    H(260) = MU::GetPlayerHandle(0);
    H(202) = MU::GetHandle("rescuespot1");
    H(203) = MU::GetHandle("rescuespot2");
    H(204) = MU::GetHandle("dropoffpad");
    H(94) = MU::GetHandle("yovbasestorage1");
    char label[32];
    // Writes into the one shared buffer and returns it, so the result is good only until the next
    // call. The uses below pass it straight to GetHandle. snprintf cuts a name at 31 characters
    // instead of running over the buffer.
    const auto numbered = [&label](const char* stem, int n) {
        std::snprintf(label, sizeof label, "%s%d", stem, n);
        return label;
    };
    // The base number is one below the first slot because the names count from 1: hangar 1 goes to
    // H89 and hangar 5 to H93. The loops below work the same way.
    for (int n = 1; n <= 5; ++n) H(88 + n) = MU::GetHandle(numbered("yovbasehangar", n));
    for (int n = 1; n <= 3; ++n) H(103 + n) = MU::GetHandle(numbered("yovbasebarracks", n));
    for (int n = 1; n <= 4; ++n) H(94 + n) = MU::GetHandle(numbered("yovbasefactory", n));
    for (int n = 1; n <= 4; ++n) H(106 + n) = MU::GetHandle(numbered("yovbaselpad", n));
    for (int n = 1; n <= 5; ++n) H(98 + n) = MU::GetHandle(numbered("yovbasecomm", n));
    // These names start at 4, so yovcomm4 lands in H117 and yovcomm7 in H120. They are the four
    // buildings the outpost attackers are sent against at the end of the opening.
    for (int n = 4; n <= 7; ++n) H(113 + n) = MU::GetHandle(numbered("yovcomm", n));
    // Attackers 6 to 10 are in the world from the start, in H83 to H87. Numbers 1 to 5 are built
    // by Opening into H78 to H82.
    for (int n = 6; n <= 10; ++n) H(77 + n) = MU::GetHandle(numbered("baseattacker", n));
    for (int n = 1; n <= 3; ++n) H(110 + n) = MU::GetHandle(numbered("yovtransport", n));
    for (int n = 1; n <= 3; ++n) H(113 + n) = MU::GetHandle(numbered("trans", n));
    H(173) = MU::GetHandle("fakegunship");
    H(172) = MU::GetHandle("tobrencinship");
    H(171) = MU::GetHandle("ferrowcinship");
    H(168) = MU::GetHandle("gunship1");
    for (int n = 1; n <= 8; ++n) H(173 + n) = MU::GetHandle(numbered("cingunship", n));
    H(182) = MU::GetHandle("qorspawner1");
    H(183) = MU::GetHandle("qorspawner2");
    // These configs are first needed in the middle of play. The Tobren, Ferrow and Vael ones are
    // evicted again once their scenes are over.
    for (const char* config :
         {"QOR_tank_wheeled", "QOR_tank_fighter", "QOR_tank_assault", "QOR_tank_mortar", "yov_inf_tobren_cin",
          "yov_inf_ferrow_cin", "yov_inf_vael_multi", "qor_fly_vcarrier", "qor_fly_fighter_combat"})
        MU::PreloadConfig(config);
    for (int n = 1; n <= 5; ++n) H(316 + n) = MU::GetHandle(numbered("OpenCinScout", n));
    H(322) = MU::GetHandle("OpenCinScoutShip");
    H(323) = MU::GetHandle("OpenCinBase");
    T(33) = 0.0f;
    I(12) = 0;
    // The tally of carriers shot down. It is carried through the checkpoint and decides the bonus
    // held in I10.
    I(13) = 0;
    I(0) = 0;
}

void Quilm1Script::Execute() {
    // The five soldiers are looked up by label again in each turn, because they leave the world
    // when they board and DropOff waits until these names stand for living soldiers again. The
    // objects Opening creates must therefore keep exactly these labels.
    H(12) = MU::GetHandle("rescueguy1");
    H(13) = MU::GetHandle("rescueguy2");
    H(14) = MU::GetHandle("rescueguy3");
    H(15) = MU::GetHandle("rescueguy4");
    H(16) = MU::GetHandle("rescueguy5");
    // Has to come before everything that follows, since it sets I0 for the switch and winds up the
    // army timers that BackgroundArmies reads in the same turn.
    FirstTurn();
    // Stages 3 to 6 and 8 make no spawner tanks. In stage 5 the two spawner craft themselves take
    // off for the base, and the tanks start again in stage 7.
    if (I(0) == 0 || I(0) == 1 || I(0) == 2 || I(0) == 7) MortarSpawners();
    Fighters();
    BackgroundArmies();
    Bonuses();
    // One stage runs per turn. A stage that writes I0 is followed by the next one in the following
    // turn, after the standing systems have run once more.
    switch (I(0)) {
    case 0:
        Opening();
        break;
    case 1:
        DropOff();
        break;
    case 2:
        Convoy();
        break;
    case 3:
        SaveCheckpoint();
        break;
    case 4:
        RestoreCheckpoint();
        break;
    case 5:
        SecondRescue();
        break;
    case 6:
        KnightsReturn();
        break;
    case 7:
        Departure();
        break;
    case 8:
        Victory();
        break;
    default:
        break;
    }
    // Comes last so that it sees the flags and scene handles the stage has just set.
    Outcome();
}

void Quilm1Script::FirstTurn() {
    // B0 is set by Setup and cleared at the end of this method, so the body runs in the first turn
    // alone.
    if (!B(0)) return;
    MU::SetMusicLooping(true);
    // The three loads that the base's transports later carry off; with this much health, ordinary
    // fire cannot destroy them before they are attached in Departure.
    for (int h : {114, 115, 116}) MU::SetCurHealth(H(h), 9999999.0f);
    MU::StartAmbiences("AmbPellis_tundra_pl2", "AmbPellis_stinger_blizzard01", 10.0f, 30.0f);
    // I9 rewards bringing the first group in under 90 seconds, I11 a convoy with all five
    // transports left, and I10 ten carriers shot down. They are added for a restored game too,
    // where RestoreCheckpoint settles I9 and I11 from the saved flags.
    I(9) = MU::AddBonusObjective("missions.Quilm1.bonus.str0005");
    I(11) = MU::AddBonusObjective("missions.Quilm1.bonus.str0001");
    I(10) = MU::AddBonusObjective("missions.Quilm1.bonus.str0007");
    B(9) = true;
    MU::AddPitchRegion("topregion");
    // Replaces the 0 from Setup. A game saved by SaveCheckpoint carries the number 4, which is the
    // stage that restores it.
    I(0) = MU::MidMissionGetSavePoint();
    // Two groups of four gunships circle as scenery on two paths, H174 to H177 on the first and
    // H178 to H181 on the second, with health high enough to outlast the battle.
    for (int h = 174; h <= 177; ++h) {
        MU::Goto(H(h), "flyer1", true);
        MU::SetCurHealth(H(h), 100000000.0f);
    }
    for (int h = 178; h <= 181; ++h) {
        MU::Goto(H(h), "flyer2", true);
        MU::SetCurHealth(H(h), 100000000.0f);
    }
    // The communications building H102 keeps the health the world gave it.
    for (int h : {94, 95, 96, 97, 98, 99, 100, 101, 103, 104, 105, 106, 89, 90, 91, 92, 93})
        MU::SetCurHealth(H(h), 1500.0f);
    for (int h = 107; h <= 110; ++h) MU::SetCurHealth(H(h), 3000.0f);
    MU::SetCurHealth(H(204), 18000.0f);
    // The alliance between 1 and 3 is declared from both sides. Team 1 is the player's ship and
    // its friends, 3 the soldiers to be rescued, 4 the spawners' mortar tanks and 6 the renewed
    // fighters.
    MU::SetAlliance(1, 3);
    MU::SetAlliance(3, 1);
    MU::SetEnemies(1, 4);
    MU::SetEnemies(1, 6);
    MU::SetNeutral(2, 3);
    for (int h : {168, 173, 322, 111, 112, 113}) MU::Land(H(h), static_cast<const char*>(nullptr), 0, 80.0f);
    // -1 stands for no army yet, because BackgroundArmies passes the slot to RemoveArmy before it
    // fills it for the first time.
    for (int h = 205; h <= 220; ++h) H(h) = -1;
    // Past every renewal threshold, so that every background army is added in this same turn.
    for (int t = 13; t <= 28; ++t) T(t) = 9602.0f;
    B(0) = false;
}

// Each spawner craft lands a mortar tank every 20 seconds that drives in and shells the base in a
// fixed order; both stop while two or more of them stand at the base centre, until none is left.
void Quilm1Script::MortarSpawners() {
    if (!B(16)) {
        // No tank is made while the opening scene runs. Opening starts T4 and T5 when the scene is
        // over, so the first pair comes about 20 seconds into play.
        if (!MU::IsCinRunning(H(0)) && T(4) > 20.0f) {
            H(48) = MU::CreateObject("qor_tank_mortar", H(182), "hp_spawnpoint", "qorspawner1attacker1", 4,
                                     -1, -1);
            MU::Goto(H(48), "qorspawner1goto", true);
            // Queued behind the Goto, so the tank drives in first and then works through the list.
            // The handles are read now, while the order is given. H48 holds just the newest tank;
            // the script gives the earlier ones no further orders.
            QueuedAttacks(H(48), {H(89), H(100), H(96), H(97), H(107), H(103), H(94), H(105), H(106), H(104),
                                  H(108), H(109), H(110)});
            BeginTimer(T(4));
        }
    }
    if (!B(16)) {
        if (!MU::IsCinRunning(H(0)) && T(5) > 20.0f) {
            H(49) = MU::CreateObject("qor_tank_mortar", H(183), "hp_spawnpoint", "qorspawner2attacker1", 4,
                                     -1, -1);
            // The second craft's list starts with other buildings than the first's, so the two
            // streams of tanks spread the damage. Both end with the pads H108 to H110.
            MU::Goto(H(49), "qorspawner2goto", true);
            QueuedAttacks(H(49), {H(98), H(95), H(101), H(90), H(93), H(91), H(92), H(104), H(106), H(105),
                                  H(110), H(109), H(108)});
            BeginTimer(T(5));
        }
    }
    // B16 pauses both craft and B17 says the pause may be set. The two limits leave a gap on
    // purpose: with two tanks at the centre the pause starts, with one left neither test passes
    // and it holds, and with none it ends. A single limit would switch to and fro as one tank
    // comes and goes.
    if (MU::CountUnitsNearPoint("yovbasecenter", 0, 600.0f, 4, nullptr) > 1 && B(17)) {
        B(17) = false;
        B(16) = true;
    }
    if (MU::CountUnitsNearPoint("yovbasecenter", 0, 600.0f, 4, nullptr) < 1 && !B(17)) {
        B(17) = true;
        B(16) = false;
    }
}

void Quilm1Script::Fighters() {
    for (const Fighter& f : kFighters) {
        // A fighter is renewed when it is dead and its timer has run past the row's threshold. The
        // timer counts from the last renewal on that timer, not from the death, so a fighter lost
        // late can be replaced at once.
        if (MU::IsAlive(H(f.handle)) || !(T(f.timer) > f.threshold)) continue;
        // A reference, so that the new handle goes straight into the slot the next turn will test.
        int& unit = H(f.handle);
        if (!f.patrol) {
            unit = MU::CreateObject("qor_fly_fighter_combat", f.spot, f.label, 6, -1, -1);
            MU::TakeOff(unit);
            // Queued so that it does not cancel the take-off given just before. H260 is the
            // player's handle at this moment.
            QueuedAttacks(unit, {H(260)});
        } else {
            unit = MU::CreateObjectWithRotation("qor_fly_fighter_combat", f.spot, 0, f.label, 6, -1, -1);
            MU::TakeOff(unit);
            MU::SetQueueFlag(true);
            MU::Patrol(unit, f.patrol, 100.0f, false);
            MU::SetQueueFlag(false);
        }
        // Restarting the shared timer inside the loop makes later rows with the same timer fail
        // their test this turn, so fighters on one timer come back one at a time.
        BeginTimer(T(f.timer));
    }
}

void Quilm1Script::BackgroundArmies() {
    for (const BackgroundArmy& a : kArmies) {
        if (!(T(a.timer) > a.threshold)) continue;
        // The old army must go before its slot is overwritten, since the slot is the script's only
        // hold on it.
        MU::RemoveArmy(H(a.handle));
        H(a.handle) = MU::AddPropArmy(3, a.path, a.point, 50, 2.0f);
        MU::SetPropArmyWayPoints(H(a.handle), a.path, false);
        BeginTimer(T(a.timer));
    }
}

void Quilm1Script::Bonuses() {
    // B21 is set at the end of the opening together with T31. The timer is halted while the
    // soldiers board, so the 90 seconds leave that scene out.
    if (B(21) && T(31) > 90.0f) {
        MU::BonusObjectiveFailed(I(9));
        StopTimer(T(31));
        // B43 is the result that the checkpoint saves, and B50 says the bonus has been decided.
        B(43) = false;
        B(50) = true;
        B(21) = false;
    }
    // Passes from the tenth carrier on. The count is raised further down, so the tenth is
    // announced in the turn after it is counted. B53 keeps Victory from deciding the bonus again.
    if (!B(40) && I(13) > 9) {
        MU::BonusObjectiveComplete(I(10), true);
        B(40) = true;
        B(53) = true;
    }
    // Counted every turn: a slot whose carrier stays dead adds one in every turn; the stages that
    // renew carriers replace a dead one later in the same turn, so each one shot down adds one.
    for (const auto& [handle, flag] : kCarrierSlots)
        if (B(flag) && !MU::IsAlive(H(handle))) I(13) += 1;
}

// Stage 0: the opening cut-scene, then the first rescue.
void Quilm1Script::Opening() {
    // B9 comes from FirstTurn and is cleared here, so the scene is started once.
    if (B(9) && !B(5)) {
        H(0) = MU::RunCin("opencin", true, true);
        // The two flying ships are held still, without dynamics and at zero speed, until the scene
        // reports 3 and they are released on their paths.
        MU::SetApplyDynamics(H(172), false);
        MU::SetApplyDynamics(H(171), false);
        for (int h : {172, 171}) {
            MU::SetVelocNeutralFly(H(h), 0.0f);
            MU::SetVelocMaximumFly(H(h), 0.0f);
            MU::SetVelocMinimumFly(H(h), 0.0f);
        }
        // From here on, the end of scene H0 means the end of the opening. Without B10, a scene
        // that had not yet been started would look just like a finished one.
        B(10) = true;
        MU::PlayMusic("CU2_V1_T12_01", true);
        B(9) = false;
        B(77) = true;
        BeginTimer(T(33));
        MU::Goto(H(321), "OpenCinScout5Path", true);
        MU::Goto(H(319), H(318));
    }
    // Waves keep counting every 2 seconds while the cut-scene runs; only the first seven build tanks.
    if (!B(80) && B(77) && T(33) > 2.0f && MU::IsCinRunning(H(0))) {
        // Counts on past seven, where the bounds below keep the wave index inside the suffix table
        // and the handles inside 261 to 288.
        I(12) += 1;
        T(33) = 0.0f;
        if (I(12) >= 1 && I(12) <= 7) {
            const int wave = I(12) - 1;
            // Four slots per wave: wave index 0 fills H261 to H264 and index 6 fills H285 to H288.
            // The clean-up loops rely on that range.
            const int first = 261 + 4 * wave;
            char label[32];
            for (int p = 0; p < 4; ++p) {
                std::snprintf(label, sizeof label, "OpenCinEnemy%d%s", p + 1, kWaveSuffixes[wave]);
                H(first + p) = CreateAt(kWaveConfigs[p], kWavePaths[p], 0, label, 0);
            }
            // The fourth tank is quicker in the third wave alone; the others keep the same speed
            // in each wave.
            const float speeds[4] = {50.0f, 60.0f, 55.0f, wave == 2 ? 60.0f : 50.0f};
            for (int p = 0; p < 4; ++p) {
                if (wave == 0) MU::SetVelocForward(H(first + p), speeds[p]);
                MU::Goto(H(first + p), kWavePaths[p], true);
                if (wave != 0) MU::SetVelocForward(H(first + p), speeds[p]);
            }
        }
    }
    if (!B(80) && !B(1) && MU::IsCinRunning(H(0)) && MU::GetCinId(H(0)) == 3) {
        Voice("UZV06_01");
        Voice("FRV06_02");
        Voice("FRV06_03");
        // Clears the ground scene before the flight begins. Waves can still be built after this,
        // which is why the end of the opening clears the same range once more.
        for (int h = 261; h <= 288; ++h) MU::RemoveObject(H(h));
        for (int h = 317; h <= 322; ++h) MU::RemoveObject(H(h));
        MU::SetApplyDynamics(H(172), true);
        MU::SetApplyDynamics(H(171), true);
        NeutralMaxMin(H(172), 300.0f, 300.0f, 300.0f);
        NeutralMaxMin(H(171), 300.0f, 300.0f, 300.0f);
        MU::OverrideSoundRange(H(172), true);
        MU::OverrideSoundRange(H(171), true);
        MU::Goto(H(171), "OpenCinFerrowPath", true);
        MU::Goto(H(172), "OpenCinTobrenPath", true);
        B(1) = true;
        // The ships that will land are made now but kept hidden, without collision and motionless.
        // The scene's next part swaps them in for the flying pair, so the change needs no loading
        // at that moment.
        H(169) = MU::CreateObjectWithRotation("YOV_fly_fighter", "OpenCinTobrenLandPath", 0, "tobrenship", 0,
                                              -1, -1);
        H(170) = MU::CreateObjectWithRotation("YOV_fly_fighter", "OpenCinFerrowLandPath", 0, "ferrowship", 0,
                                              -1, -1);
        for (int h : {169, 170}) {
            MU::SetCollidable(H(h), false);
            MU::SetVisible(H(h), false);
        }
        MU::SetApplyDynamics(H(169), true);
        MU::SetApplyDynamics(H(170), true);
        NeutralMaxMin(H(169), 0.0f, 0.0f, 0.0f);
        NeutralMaxMin(H(170), 0.0f, 0.0f, 0.0f);
    }
    // The swap: the landing ships are shown and released, while the flying pair is hidden,
    // stripped of collision and then removed.
    if (!B(80) && !B(2) && MU::IsCinRunning(H(0)) && MU::GetCinId(H(0)) == 4) {
        MU::SetVisible(H(169), true);
        MU::SetVisible(H(170), true);
        for (int h : {172, 171, 169, 170}) MU::OverrideSoundRange(H(h), false);
        for (int h : {172, 171}) {
            MU::SetCollidable(H(h), false);
            MU::SetVisible(H(h), false);
        }
        NeutralMaxMin(H(169), 50.0f, 100.0f, 0.0f);
        NeutralMaxMin(H(170), 50.0f, 100.0f, 0.0f);
        // Fly the path first, then land: QueuedLand would have nothing to wait for if it came
        // before this order.
        MU::Goto(H(169), "OpenCinTobrenLandPath", false);
        QueuedLand(H(169));
        MU::Goto(H(170), "OpenCinFerrowLandPath", false);
        QueuedLand(H(170));
        BeginTimer(T(35));
        B(2) = true;
        MU::RemoveObject(H(171));
        MU::RemoveObject(H(172));
    }
    // This step and the next both wait for T35, so it is the second that closes the timer. Closing
    // it here would stop the other pilot from appearing.
    if (!B(80) && T(35) > 5.0f && !B(12)) {
        H(200) = MU::CreateObject("yov_inf_tobren_cin", "tobrengoto", "tobren", 1, -1, -1);
        MU::SetApplyDynamics(H(169), false);
        MU::Goto(H(200), "tobrengoto", false);
        MU::SetCollidable(H(200), false);
        B(12) = true;
    }
    if (!B(80) && T(35) > 5.0f && !B(13)) {
        H(201) = MU::CreateObject("yov_inf_ferrow_cin", "ferrowgoto", "ferrow", 1, -1, -1);
        MU::SetApplyDynamics(H(170), false);
        MU::Goto(H(201), "ferrowgoto", false);
        MU::SetCollidable(H(201), false);
        B(13) = true;
        FireOnce(T(35));
        BeginTimer(T(36));
    }
    // No flag guards this step. The FireOnce call on T36 is what keeps the two from being sent off
    // again in the next turn.
    if (!B(80) && T(36) > 9.0f) {
        FireOnce(T(36));
        MU::Goto(H(201), "ferrowgoto1", false);
        MU::Goto(H(200), "tobrengoto1", false);
    }
    // Also covers a scene that ended early: whatever steps above were not reached are shut off by
    // B80, and their actors are removed below.
    if (B(10) && !MU::IsCinRunning(H(0))) {
        B(80) = true;
        MU::EvictConfig("yov_inf_tobren_cin");
        MU::EvictConfig("yov_inf_ferrow_cin");
        // From now on Outcome treats the loss of H168 as the loss of the player.
        B(6) = true;
        // T31 times the bonus for the whole first rescue; T10 below times the flight to the
        // pick-up spot, with a failure after 90 seconds.
        BeginTimer(T(31));
        B(21) = true;
        BeginTimer(T(10));
        MU::PlayMusic("CU1_V1_T15", true);
        MU::SetAsPlayer(H(168), 0);
        // The player's handle from Setup is out of date once another ship is flown. Attack orders
        // and moves go through H260, so it must follow this change.
        H(260) = H(168);
        MU::TakeOff(H(168));
        MU::FlushSoundQueue();
        for (int h : {201, 200, 171, 172, 170, 169, 323, 322}) MU::RemoveObject(H(h));
        for (int h = 261; h <= 288; ++h) MU::RemoveObject(H(h));
        // Starts the clocks of the two spawner craft and the two groups of fighters together, so
        // none of them has a head start from the scene.
        for (int t : {4, 5, 6, 7}) BeginTimer(T(t));
        for (int h = 83; h <= 87; ++h) MU::Goto(H(h), "qorspawner1goto", false);
        MU::SetMapZoom(2000.0f, 10000.0f);
        char path[32], label[32];
        for (int n = 0; n < 5; ++n) {
            std::snprintf(path, sizeof path, "rescueguy%dspot", n + 1);
            std::snprintf(label, sizeof label, "rescueguy%d", n + 1);
            // The labels must match the names Execute looks up, or the handles would be lost in
            // the next turn.
            H(12 + n) = MU::CreateObject("yov_inf_trooper", path, label, 3, -1, -1);
        }
        for (int h = 12; h <= 16; ++h) MU::Cargo(H(h));
        for (int h = 12; h <= 16; ++h) MU::SetCurHealth(H(h), 9000.0f);
        I(1) = MU::AddObjective("missions.Quilm1.objective.str0008");
        MU::DisplayText("missions.Quilm1.text.str0008", 6.0f, -1.0f);
        MU::Objectify(H(202), "missions.Quilm1.marker.str0000", true, true, 1000.0f);
        MU::CreatePickUpRegion("rescuezone1");
        MU::CreateDropOffRegion("dropoffzone1");
        for (int n = 0; n < 5; ++n) {
            std::snprintf(label, sizeof label, "baseattacker%d", n + 1);
            H(78 + n) = CreateAt("qor_tank_fighter", "baseattackerspawn", n, label, 2);
        }
        // H78 founds the flock and the loop adds the other four. Orders then go to H121 and move
        // all five together.
        H(121) = MU::CreateFlock(H(78), Formation(1));
        for (int h = 79; h <= 82; ++h) MU::AddFlockMember(H(121), H(h));
        MU::Goto(H(121), "baseattackerspawn", 5);
        QueuedGoto(H(121), "baseattackerspawn", false);
        constexpr const char* kOutpost[12] = {"qor_tank_assault", "qor_tank_assault", "qor_tank_fighter",
                                              "qor_tank_assault", "qor_tank_fighter", "qor_tank_assault",
                                              "qor_tank_assault", "qor_tank_fighter", "qor_tank_assault",
                                              "qor_tank_mortar",  "qor_tank_assault", "qor_tank_assault"};
        for (int n = 0; n < 12; ++n) {
            std::snprintf(label, sizeof label, "outpost1attacker%d", n + 1);
            H(50 + n) = CreateAt(kOutpost[n], "outpost1attackers", n, label, 2);
        }
        for (int h : {117, 118, 119, 120, 202}) MU::SetTeamNum(H(h), 1);
        MU::SetCurHealth(H(117), 6000.0f);
        MU::SetCurHealth(H(118), 7000.0f);
        MU::SetCurHealth(H(119), 6000.0f);
        MU::SetCurHealth(H(120), 7000.0f);
        MU::SetCurHealth(H(202), 10000.0f);
        // Integer division gives three attackers to each building: n 0 to 2 go for H117, 3 to 5
        // for H118, and 9 to 11 for H120.
        for (int n = 0; n < 12; ++n) Attack(H(50 + n), H(117 + n / 3));
        B(10) = false;
        // B11 says that the soldiers exist and are to be fetched. Before they are made none of
        // them is alive either, and the boarding test would take that for a full ship.
        B(11) = true;
    }
    // A single reminder. Reaching the zone while enemies are still there sets B19 as well, so that
    // it is not spoken late.
    if (!B(19) && T(10) > 30.0f && !MU::IsInsideRegion(H(168), "rescuezone1")) {
        Voice("FRV06_11");
        B(19) = true;
    }
    // Reaching the zone stops T10, which closes the time limit, but the loss of the spot H202
    // still fails the mission afterwards.
    if (!B(20) && (T(10) > 90.0f || !MU::IsAlive(H(202)))) {
        Voice("FRV06_18");
        // Failure runs in two steps: T9 and B7 are set here beside the failure scene, and Outcome
        // reports the result after more than 4 seconds.
        BeginTimer(T(9));
        H(7) = MU::RunCin("failtopickup1cin", true, false);
        MU::PlayMusic("CU2_V1_T13_01", false);
        MU::BonusObjectiveFailed(I(1));
        MU::DamageObject(H(202), 5000.0f, 5000.0f);
        B(7) = true;
        B(20) = true;
    }
    // Two or more enemies within 500 units bring up the order to clear the spot, while the landing
    // below needs none. With exactly one left, neither test passes and the stage waits.
    if (!B(41) && MU::CountUnitsNearPoint("pickupspot1", 0, 500.0f, 2, nullptr) > 1 &&
        MU::IsInsideRegion(H(168), "rescuezone1")) {
        Voice("LTS21_01");
        MU::RemoveObject(H(173));
        StopTimer(T(10));
        MU::ObjectiveComplete(I(1));
        I(3) = MU::AddObjective("missions.Quilm1.objective.str0011");
        MU::DisplayText("missions.Quilm1.text.str0011", 6.0f, -1.0f);
        B(19) = true;
        B(41) = true;
    }
    if (!B(46) && MU::CountUnitsNearPoint("pickupspot1", 0, 500.0f, 2, nullptr) < 1 &&
        MU::IsInsideRegion(H(168), "rescuezone1")) {
        StopTimer(T(10));
        // Halts the bonus clock for the boarding scene. It is resumed, not restarted, at take-off:
        // 50 seconds used on the way out leave 40 for the way back.
        StopTimer(T(31));
        // Puts the ship at a fixed start point so that the landing looks the same from whatever
        // side the player came.
        MU::MoveObjectWithRotation(H(260), "pickupspot1start", 0, true);
        MU::Land(H(168), "pickupspot1", 0, 80.0f);
        MU::OverrideSoundRange(H(168), true);
        // Both hunters are sent off to the first spawner craft, so they do not chase the player
        // during the scene. The attack orders after take-off call them back.
        MU::Goto(H(42), H(182));
        MU::Goto(H(43), H(182));
        H(3) = MU::RunCin("pickupcin1", true, false);
        B(46) = true;
    }
    // The soldiers leave the world as they board.
    bool anyAboard = false;
    // True while one of the five is still out in the world, that is, not yet aboard.
    for (int h = 12; h <= 16; ++h) anyAboard = anyAboard || MU::IsAlive(H(h));
    if (B(11) && !anyAboard && MU::IsLanded(H(168)) && MU::IsInsideRegion(H(168), "rescuezone1")) {
        Voice("LTQ06_05");
        ResumeTimer(T(31));
        MU::StopCin(H(3));
        MU::OverrideSoundRange(H(168), false);
        MU::TakeOff(H(168));
        Attack(H(42), H(260));
        Attack(H(43), H(260));
        MU::SetTeamNum(H(168), 1);
        B(11) = false;
        // Tells DropOff to do its one-time start in the next turn.
        B(24) = true;
        I(0) = 1;
    }
}

// Stage 1: the first group carried to the base's pad.
void Quilm1Script::DropOff() {
    if (B(24)) {
        MU::ObjectiveComplete(I(3));
        I(2) = MU::AddObjective("missions.Quilm1.objective.str0001");
        MU::DisplayText("missions.Quilm1.text.str0001", 6.0f, -1.0f);
        MU::Objectify(H(204), "missions.Quilm1.marker.str0001", true, true, 0.0f);
        MU::RemoveObjectify(H(202));
        MU::AddFlyerAmmoBox("basepowerup", 0, 60.0f);
        B(24) = false;
    }
    if (!B(48) && MU::IsInsideRegion(H(168), "dropoffzone1")) {
        // Exactly 90 seconds decides nothing: the bonus stays open.
        if (!B(50)) StopTimer(T(31));
        if (T(31) > 90.0f) {
            MU::BonusObjectiveFailed(I(9));
            B(43) = false;
            B(50) = true;
        }
        if (T(31) < 90.0f) {
            B(43) = true;
            MU::BonusObjectiveComplete(I(9), true);
            B(50) = true;
        }
        MU::MoveObjectWithRotation(H(260), "dropoffspot1start", 0, true);
        MU::Goto(H(42), H(182));
        MU::Goto(H(43), H(182));
        MU::Land(H(168), "dropoffspot1", 0, 80.0f);
        MU::OverrideSoundRange(H(168), true);
        H(4) = MU::RunCin("dropoffcin1", true, false);
        B(48) = true;
    }
    // The five must be back in the world and alive, under the labels Execute looks up. H12 then
    // stands for the group in the region test.
    bool allBack = true;
    for (int h = 12; h <= 16; ++h) allBack = allBack && MU::IsAlive(H(h));
    if (allBack && MU::IsInsideRegion(H(12), "dropoffzone1")) {
        // They walk off along the path, and Convoy removes them near its point 5.
        for (int h = 12; h <= 16; ++h) MU::Goto(H(h), "rescueguyspath", true);
        MU::StopCin(H(4));
        MU::OverrideSoundRange(H(168), false);
        MU::TakeOff(H(168));
        Attack(H(42), H(260));
        Attack(H(43), H(260));
        MU::SetTeamNum(H(168), 1);
        Voice("FRV06_06");
        MU::ObjectiveComplete(I(2));
        I(5) = MU::AddObjective("missions.Quilm1.objective.str0002");
        MU::DisplayText("missions.Quilm1.text.str0002", 6.0f, -1.0f);
        MU::RemoveObjectify(H(204));
        I(0) = 2;
    }
}

// Stage 2: the convoy along its path, its attackers renewed while it lasts.
void Quilm1Script::Convoy() {
    // Takes away soldiers who have reached the end of their walk. The living test comes first so
    // that no distance is asked for a soldier who is gone.
    for (int h = 12; h <= 16; ++h)
        if (MU::IsAlive(H(h)) && MU::GetDistance(H(h), "rescueguyspath", 5) < 30.0f) MU::RemoveObject(H(h));
    char label[32];
    if (!B(27)) {
        // The first transport starts on the convoy's path and leads the flock; the others have
        // spots of their own and fill H124 to H127.
        H(123) = MU::CreateObjectWithRotation("yov_tank_gtrans", "convoypath", 0, "convoy1", 1, -1, -1);
        char path[32];
        for (int n = 2; n <= 5; ++n) {
            std::snprintf(path, sizeof path, "convoyspot%d", n);
            std::snprintf(label, sizeof label, "convoy%d", n);
            H(122 + n) = MU::CreateObjectWithRotation("yov_tank_gtrans", path, 0, label, 1, -1, -1);
        }
        H(141) = MU::CreateFlock(H(123), Formation(3));
        for (int h = 124; h <= 127; ++h) MU::AddFlockMember(H(141), H(h));
        MU::Goto(H(141), "convoypath", true);
        for (int h = 123; h <= 127; ++h)
            MU::Objectify(H(h), "missions.Quilm1.marker.str0002", true, true, 0.0f);
        for (int h = 123; h <= 127; ++h) MU::AddHealthBar(H(h), nullptr, 400.0f);
        MU::SetVelocForward(H(141), 30.0f);
        // Made empty on purpose. A count below 1 is what calls for new attackers, so the first
        // groups come through the same tests as their replacements, in this very turn.
        H(142) = MU::CreateFlock();
        H(143) = MU::CreateFlock();
        H(144) = MU::CreateFlock();
        BeginTimer(T(12));
        // B27 marks the set-up as done, B26 the convoy as still under way, and B28 keeps the count
        // of losses going.
        B(27) = B(26) = B(28) = true;
    }
    if (B(27)) {
        // A new group comes when the whole flock is gone, not one tank at a time.
        if (MU::GetFlockCount(H(142)) < 1) {
            for (int n = 0; n < 5; ++n) {
                std::snprintf(label, sizeof label, "convoyattacker%d", n + 1);
                H(128 + n) = CreateAt("qor_tank_fighter", "convoyattackerspawn", 0, label, 2);
                MU::AddFlockMember(H(142), H(128 + n));
            }
            Attack(H(142), H(141));
        }
        // The two carriers: made with their three tanks aboard, dropped near the convoy, flown out.
        const auto carrier = [&](int ship, int flock, int firstTank, int firstName, const char* config,
                                 const char* name, const char* path, int cargoFlag, int slotFlag) {
            // Captures by reference and takes slot numbers, so one body serves both carriers. The
            // tanks join their flock at once, but get no attack order until they have been
            // dropped.
            H(ship) = MU::CreateObjectWithRotation("qor_fly_vcarrier", path, 0, name, 2, -1, -1);
            for (int n = 0; n < 3; ++n) {
                std::snprintf(label, sizeof label, "convoyattacker%d", firstName + n);
                H(firstTank + n) = CreateAt(config, "convoyattackerspawn", 0, label, 2);
                MU::AddFlockMember(H(flock), H(firstTank + n));
            }
            for (int n = 0; n < 3; ++n)
                MU::CarrierAddCargo(H(ship), kConvoyCarrierLinks[n], H(firstTank + n), "hp_link_1", true);
            MU::Goto(H(ship), path, false);
            // The drop and the flight out are queued behind the approach. Given directly, the last
            // order would replace the ones before it.
            MU::SetQueueFlag(true);
            MU::CarrierDropoff(H(ship), nullptr, 0, 80.0f);
            MU::Goto(H(ship), "convoycarrierdelete", true);
            MU::SetQueueFlag(false);
            // cargoFlag asks for one attack order after the drop; slotFlag lets Bonuses start
            // counting this slot's losses.
            B(cargoFlag) = true;
            B(slotFlag) = true;
        };
        if (MU::GetFlockCount(H(143)) < 1 || !MU::IsAlive(H(139)))
            carrier(139, 143, 133, 6, "QOR_tank_assault", "convoycarrier1", "convoycarrier1path", 54, 34);
        // A carrier that gets away must not count as shot down. Removing it leaves the slot dead,
        // and Bonuses will add one for that next turn, so one is taken off beforehand: 3 becomes 2
        // here and 3 again there.
        if (MU::IsAlive(H(139)) && MU::GetDistance(H(139), "convoycarrierdelete", 0) < 30.0f) {
            I(13) -= 1;
            MU::RemoveObject(H(139));
        }
        // The first tank stands for all three. Clearing B54 gives the order once per delivery.
        if (B(54) && MU::IsDropped(H(133))) {
            QueuedAttacks(H(143), {H(141)});
            B(54) = false;
        }
        if (MU::GetFlockCount(H(144)) < 1 || !MU::IsAlive(H(140)))
            carrier(140, 144, 136, 9, "QOR_tank_wheeled", "convoycarrier2", "convoycarrier2path", 55, 35);
        if (B(55) && MU::IsDropped(H(136))) {
            QueuedAttacks(H(144), {H(141)});
            B(55) = false;
        }
        if (MU::IsAlive(H(140)) && MU::GetDistance(H(140), "convoycarrierdelete", 0) < 30.0f) {
            I(13) -= 1;
            MU::RemoveObject(H(140));
        }
        // Two pairs of fighters, once, a minute into the convoy. They go for the player's ship and
        // not for the transports.
        if (!B(56) && T(12) > 60.0f) {
            H(145) = CreateAt("qor_fly_fighter_combat", "badflyerspawn1", 0, "badflyer1", 2);
            H(146) = CreateAt("qor_fly_fighter_combat", "badflyerspawn1", 1, "badflyer2", 2);
            H(165) = MU::CreateFlock();
            MU::AddFlockMember(H(165), H(145));
            MU::AddFlockMember(H(165), H(146));
            Attack(H(165), H(168));
            H(150) = CreateAt("qor_fly_fighter_combat", "badflyerspawn2", 0, "badflyer6", 2);
            H(151) = CreateAt("qor_fly_fighter_combat", "badflyerspawn2", 1, "badflyer7", 2);
            H(166) = MU::CreateFlock();
            MU::AddFlockMember(H(166), H(150));
            MU::AddFlockMember(H(166), H(151));
            Attack(H(166), H(168));
            Voice("FRV06_12");
            B(56) = true;
        }
    }
    // Comes before the arrival test, so losses from this turn are already dealt with when the
    // convoy's bonus is decided.
    if (B(28)) ConvoyLosses();
    if (B(26) && MU::GetDistance(H(141), "convoystopspot") < 100.0f) {
        if (!B(52)) {
            // The flock's count is the number of transports left, so the bonus needs all five. B44
            // keeps the result for the checkpoint.
            if (MU::GetFlockCount(H(141)) > 4) {
                MU::BonusObjectiveComplete(I(11), true);
                B(44) = true;
                B(52) = true;
            }
            if (MU::GetFlockCount(H(141)) < 5) {
                MU::BonusObjectiveFailed(I(11));
                B(44) = false;
                B(52) = true;
            }
        }
        MU::ObjectiveComplete(I(5));
        B(26) = false;
        I(0) = 3;
    }
}

// Each line once, in order of the losses, even when several transports fall in one turn.
void Quilm1Script::ConvoyLosses() {
    // If the count drops from 5 to 2 in one turn, the tests for 5, 4 and 3 pass one after another
    // and three lines are given. A chain of else branches would lose two of them.
    if (MU::GetFlockCount(H(141)) < 5 && !B(30)) {
        Voice("LTQ06_06D");
        MU::BonusObjectiveFailed(I(11));
        B(30) = true;
    }
    if (MU::GetFlockCount(H(141)) < 4 && !B(31)) {
        Voice("LTQ06_06E");
        B(31) = true;
    }
    if (MU::GetFlockCount(H(141)) < 3 && !B(32)) {
        Voice("LTQ06_06D");
        B(32) = true;
    }
    if (MU::GetFlockCount(H(141)) < 2 && !B(33)) {
        Voice("LTQ06_06E");
        B(33) = true;
    }
    if (MU::GetFlockCount(H(141)) < 1) {
        H(333) =
            MU::CreateObjectWithRotation("yov_tank_gtrans", "ConvoyCinPath", 0, "ConvoyCinConvoy", 1, -1, -1);
        H(335) = MU::CreateObjectWithRotation("QOR_tank_wheeled", "ConvoyCinPath1", 0, "ConvoyCinWheel", 2,
                                              -1, -1);
        H(334) =
            MU::CreateObjectWithRotation("QOR_tank_fighter", "ConvoyCinPath2", 0, "ConvoyCinTank", 2, -1, -1);
        MU::SetCurHealth(H(333), 100.0f);
        MU::SetCurShield(H(333), 10.0f);
        Attack(H(335), H(333));
        Attack(H(334), H(333));
        for (int h : {333, 335, 334}) MU::OverrideSoundRange(H(h), true);
        Voice("FRV06_06F");
        // Ends the calls to this method, which is what keeps the scene from being built again;
        // this last case has no flag of its own.
        B(28) = false;
        BeginTimer(T(9));
        H(10) = MU::RunCin("convoydeadcin", true, false);
        MU::BonusObjectiveFailed(I(5));
        B(7) = true;
    }
}

void Quilm1Script::SaveCheckpoint() {
    // The 4 is the stage a reloaded game starts in, RestoreCheckpoint. This game goes on with
    // stage 5 directly.
    MU::MidMissionSavePlayer(4);
    // The values are saved without names, so RestoreCheckpoint must load them in the same order:
    // B43, B44, I13.
    MU::MidMissionSave(B(43));
    MU::MidMissionSave(B(44));
    MU::MidMissionSave(I(13));
    I(0) = 5;
}

// The checkpoint's world: the stages before it shown done, without announcement.
void Quilm1Script::RestoreCheckpoint() {
    MU::MidMissionLoadPlayer();
    MU::MidMissionLoad(B(43));
    MU::MidMissionLoad(B(44));
    MU::MidMissionLoad(I(13));
    // Objective ids belong to one run, so the finished objectives are added again and marked done
    // at once. The false leaves out the announcement.
    I(1) = MU::AddObjective("missions.Quilm1.objective.str0008");
    MU::BonusObjectiveComplete(I(1), false);
    I(3) = MU::AddObjective("missions.Quilm1.objective.str0006");
    MU::BonusObjectiveComplete(I(3), false);
    I(2) = MU::AddObjective("missions.Quilm1.objective.str0001");
    MU::BonusObjectiveComplete(I(2), false);
    I(5) = MU::AddObjective("missions.Quilm1.objective.str0002");
    MU::BonusObjectiveComplete(I(5), false);
    // The opening is not played in a restored game, so its actors and the two configs Setup
    // preloaded for it are cleared away here.
    for (int h : {323, 322, 317, 318, 319, 320, 321}) MU::RemoveObject(H(h));
    MU::EvictConfig("yov_inf_tobren_cin");
    MU::EvictConfig("yov_inf_ferrow_cin");
    B(5) = true;
    // The carrier bonus is not settled here. The loaded I13 goes on counting, and Bonuses and
    // Victory decide it.
    if (B(43))
        MU::BonusObjectiveComplete(I(9), false);
    else
        MU::BonusObjectiveFailed(I(9));
    if (B(44))
        MU::BonusObjectiveComplete(I(11), false);
    else
        MU::BonusObjectiveFailed(I(11));
    I(0) = 5;
}

// Stage 5: the temple cut-scene at the base, then the knights' rescue.
void Quilm1Script::SecondRescue() {
    // Both the straight run and a restored game enter here, so the player's ship, H260 and B6 are
    // set even though Opening may have done so already.
    if (!B(57)) {
        MU::RemoveObject(H(173));
        B(6) = true;
        MU::SetAsPlayer(H(168), 0);
        H(260) = H(168);
        // What is left of the convoy's attackers has lost its target and is turned on the player.
        for (int h : {142, 143, 144}) QueuedAttacks(H(h), {H(260)});
        MU::MoveObjectWithRotation(H(168), "dropoffspot1start", 0, true);
        MU::Goto(H(42), H(182));
        MU::Goto(H(43), H(182));
        MU::EvictConfig("qor_walk_assault");
        MU::Land(H(168), "dropoffspot1", 0, 80.0f);
        MU::OverrideSoundRange(H(168), true);
        MU::AddFlyerAmmoBox("basepowerup", 0, -1.0f);
        MU::AddFlyerHealthBox("basepowerup", 0, -1.0f);
        H(9) = MU::RunCin("vaeltemplecin", true, false);
        Voice("FRV06_07");
        // T29 times the temple scene. The pick-up, its guards and its own clock are set up after
        // 14 seconds.
        BeginTimer(T(29));
        MU::SetTeamNum(H(168), 1);
        for (int h = 123; h <= 127; ++h) MU::RemoveObjectify(H(h));
        MU::CreatePickUpRegion("rescuezone2");
        MU::ObjectiveComplete(I(5));
        B(57) = true;
    }
    char label[32];
    if (!B(69) && T(29) > 14.0f) {
        MU::PlayMusic("CU1_V1_T05", true);
        MU::RemoveFlock(H(141), false);
        constexpr const char* kGuards[7] = {"qor_tank_wheeled", "qor_tank_wheeled", "qor_tank_fighter",
                                            "qor_tank_assault", "qor_tank_wheeled", "qor_tank_assault",
                                            "qor_tank_assault"};
        for (int n = 0; n < 7; ++n) {
            std::snprintf(label, sizeof label, "outpost2attacker%d", n + 1);
            H(62 + n) = CreateAt(kGuards[n], "outpost2attackers", n, label, 2);
        }
        // One flock for the seven ground guards and one below for the five fighters, so a single
        // patrol order serves each group.
        H(77) = MU::CreateFlock();
        for (int h = 62; h <= 68; ++h) MU::AddFlockMember(H(77), H(h));
        MU::Patrol(H(77), "pickupspot2", 700.0f, true);
        for (int n = 0; n < 5; ++n) {
            std::snprintf(label, sizeof label, "badflyer%d", 11 + n);
            H(155 + n) = CreateAt("qor_fly_fighter_combat", "badflyerspawn3", n, label, 2);
        }
        H(167) = MU::CreateFlock();
        for (int h = 155; h <= 159; ++h) MU::AddFlockMember(H(167), H(h));
        MU::Patrol(H(167), "badflyerflock3patrol", 600.0f, true);
        MU::SetTeamNum(H(203), 1);
        MU::SetCurHealth(H(203), 12000.0f);
        I(6) = MU::AddObjective("missions.Quilm1.objective.str0012");
        MU::DisplayText("missions.Quilm1.text.str0012", 6.0f, -1.0f);
        MU::Objectify(H(203), "missions.Quilm1.marker.str0003", true, true, 1000.0f);
        // Started when the objective is shown, not when the stage begins, so the scene costs the
        // player no time.
        BeginTimer(T(11));
        // H4 names whichever cut-scene is current: the temple's if it still runs.
        MU::StopCin(H(4));
        MU::OverrideSoundRange(H(168), false);
        MU::TakeOff(H(168));
        Attack(H(42), H(260));
        Attack(H(43), H(260));
        B(69) = true;
    }
    if (!B(22) && T(11) > 60.0f && !MU::IsInsideRegion(H(168), "rescuezone2")) {
        Voice("FRV06_11");
        B(22) = true;
    }
    // The same two-step failure as in the first rescue, with 120 seconds allowed and H203 as the
    // spot to protect.
    if (!B(23) && (T(11) > 120.0f || !MU::IsAlive(H(203)))) {
        Voice("FRV06_19");
        BeginTimer(T(9));
        H(8) = MU::RunCin("failtopickup2cin", true, false);
        MU::BonusObjectiveFailed(I(6));
        MU::DamageObject(H(203), 10000.0f, 10000.0f);
        B(7) = true;
        B(23) = true;
    }
    if (!B(42) && MU::CountUnitsNearPoint("pickupspot2", 0, 500.0f, 2, nullptr) > 1 &&
        MU::IsInsideRegion(H(168), "rescuezone2")) {
        Voice("LTS21_02");
        B(22) = true;
        MU::ObjectiveComplete(I(6));
        I(4) = MU::AddObjective("missions.Quilm1.objective.str0007");
        MU::DisplayText("missions.Quilm1.text.str0007", 6.0f, -1.0f);
        StopTimer(T(11));
        B(42) = true;
    }
    if (!B(47) && MU::CountUnitsNearPoint("pickupspot2", 0, 500.0f, 2, nullptr) < 1 &&
        MU::IsInsideRegion(H(168), "rescuezone2")) {
        // The knights are made once the spot is clear, so they cannot be lost in the fighting
        // before it.
        for (int n = 0; n < 5; ++n) {
            std::snprintf(label, sizeof label, "rescueguy%d", 6 + n);
            H(17 + n) = CreateAt("yov_inf_vael_multi", "rescueguys2spot", n, label, 3);
        }
        for (int h = 17; h <= 21; ++h) MU::SetCurHealth(H(h), 9000.0f);
        for (int h = 17; h <= 21; ++h) MU::Goto(H(h), "vaelpath", true);
        // Boarding is queued behind the walk along vaelpath; otherwise it would replace that
        // order.
        MU::SetQueueFlag(true);
        for (int h = 17; h <= 21; ++h) MU::Cargo(H(h));
        MU::SetQueueFlag(false);
        BeginTimer(T(30));
        StopTimer(T(11));
        MU::MoveObjectWithRotation(H(260), "pickupspot2start", 0, true);
        MU::Land(H(168), "pickupspot2", 0, 80.0f);
        MU::OverrideSoundRange(H(168), true);
        MU::Goto(H(42), H(182));
        MU::Goto(H(43), H(182));
        MU::SetApplyDynamics(H(182), true);
        MU::SetApplyDynamics(H(183), true);
        // Both spawner craft leave for the base while the pick-up scene runs, with the flight
        // queued behind the take-off.
        MU::TakeOff(H(182));
        QueuedGoto(H(182), "qorspawner1attack", true);
        MU::TakeOff(H(183));
        QueuedGoto(H(183), "qorspawner2attack", true);
        QueuedLand(H(183));
        H(5) = MU::RunCin("pickupcin2", true, false);
        B(47) = true;
    }
    bool anyLeft = false;
    for (int h = 17; h <= 21; ++h) anyLeft = anyLeft || MU::IsAlive(H(h));
    // T30 is begun when the knights are made. Without it, empty slots H17 to H21 before that
    // moment would pass for knights already aboard.
    if (T(30) > 5.0f && !B(58) && !anyLeft && MU::IsLanded(H(168)) &&
        MU::IsInsideRegion(H(168), "rescuezone2")) {
        Voice("LTQ06_05");
        MU::StopCin(H(5));
        // The override stays on through the flight back; the knights' unloading switches it off.
        MU::OverrideSoundRange(H(168), true);
        MU::TakeOff(H(168));
        Attack(H(42), H(260));
        Attack(H(43), H(260));
        MU::SetTeamNum(H(168), 1);
        MU::ObjectiveComplete(I(4));
        I(7) = MU::AddObjective("missions.Quilm1.objective.str0004");
        MU::DisplayText("missions.Quilm1.text.str0004", 6.0f, -1.0f);
        MU::Objectify(H(204), "missions.Quilm1.marker.str0004", true, true, 0.0f);
        MU::RemoveObjectify(H(203));
        B(58) = true;
        I(0) = 6;
    }
}

// Four carriers kept in the air: a slot whose carrier is gone gets a new one with three new tanks.
void Quilm1Script::CarrierSystem() {
    for (const BaseCarrier& c : kBaseCarriers) {
        // Covers both the first delivery and each renewal: a slot that was never filled and one
        // whose carrier is gone look the same here.
        if (!MU::IsAlive(H(c.handle))) {
            H(c.handle) = MU::CreateObjectWithRotation("qor_fly_vcarrier", c.path, 0, c.label, 2, -1, -1);
            for (int n = 0; n < 3; ++n)
                H(c.firstTank + n) = MU::CreateObject("qor_tank_mortar", c.path, c.tanks[n], 2, -1, -1);
            for (int n = 0; n < 3; ++n)
                MU::CarrierAddCargo(H(c.handle), kCarrierLinks[n], H(c.firstTank + n), "hp_link_1", true);
            MU::Goto(H(c.handle), c.path, true);
            // Dropping the tanks and leaving are queued behind the approach, as with the convoy's
            // carriers.
            MU::SetQueueFlag(true);
            MU::CarrierDropoff(H(c.handle), nullptr, 0, 80.0f);
            MU::Goto(H(c.handle), "enemycarrierdelete", true);
            MU::SetQueueFlag(false);
            B(c.cargoFlag) = true;
            B(c.slotFlag) = true;
        }
        // Orders are held back until the tanks are on the ground; the first tank's state stands
        // for all three.
        if (B(c.cargoFlag) && MU::IsDropped(H(c.firstTank))) {
            for (int n = 0; n < 3; ++n) MU::Goto(H(c.firstTank + n), c.spots[n], true);
            for (int n = 0; n < 3; ++n) {
                // Slot minus 188 is the row: the second carrier's second tank is 191 + 1 = 192 and
                // takes row 4.
                const int tank = c.firstTank + n;
                MU::SetQueueFlag(true);
                // Short rows are filled up with zeros by the language. They must be skipped,
                // because H0 holds the opening scene's handle and not a building.
                for (int target : kFiringOrders[tank - 188])
                    if (target != 0) Attack(H(tank), H(target));
                MU::SetQueueFlag(false);
            }
            B(c.cargoFlag) = false;
        }
        if (MU::IsAlive(H(c.handle)) && MU::GetDistance(H(c.handle), "enemycarrierdelete") < 40.0f) {
            // Balances the one that Bonuses adds next turn for the removed carrier, as in Convoy.
            I(13) -= 1;
            MU::RemoveObject(H(c.handle));
        }
    }
}

void Quilm1Script::BaseDamageLines() {
    // One line for a pair of buildings, given when either has fallen. The flags are shared by
    // stages 6 and 7, so a line spoken in one is not repeated in the other.
    if (!B(61) && (!MU::IsAlive(H(100)) || !MU::IsAlive(H(101)))) {
        Voice("FRV06_06A");
        B(61) = true;
    }
    if (!B(62) && (!MU::IsAlive(H(103)) || !MU::IsAlive(H(91)))) {
        Voice("FRV06_06B");
        B(62) = true;
    }
    if (!B(63) && (!MU::IsAlive(H(104)) || !MU::IsAlive(H(105)))) {
        Voice("FRV06_06B");
        B(63) = true;
    }
}

// Stage 6: the knights flown back to the pad under the bombardment.
void Quilm1Script::KnightsReturn() {
    // Runs before the stage's own steps, so the first turn of this stage already sends out the
    // four carriers.
    CarrierSystem();
    BaseDamageLines();
    // Has a flag of its own, since B48 was used up by the first drop-off at the same pad.
    if (!B(49) && MU::IsInsideRegion(H(168), "dropoffzone1")) {
        MU::MoveObjectWithRotation(H(260), "dropoffspot1start", 0, true);
        MU::Land(H(260), "dropoffspot1", 0, 80.0f);
        MU::OverrideSoundRange(H(260), true);
        MU::Goto(H(42), H(182));
        MU::Goto(H(43), H(182));
        H(4) = MU::RunCin("dropoffcin1", true, false);
        BeginTimer(T(3));
        B(49) = true;
    }
    // Ends the scene after a fixed 8 seconds, where the first drop-off waited for its soldiers to
    // be back in the world.
    if (T(3) > 8.0f && MU::IsInsideRegion(H(168), "dropoffzone1")) {
        MU::StopCin(H(4));
        MU::OverrideSoundRange(H(168), false);
        MU::TakeOff(H(168));
        MU::EvictConfig("yov_inf_vael_multi");
        // Stopped below their thresholds: the standing armies never renew again.
        for (int t = 13; t <= 28; ++t) StopTimer(T(t));
        for (int h = 205; h <= 220; ++h) MU::RemoveArmy(H(h));
        char path[32];
        // Reuses H205 to H213 for nine armies placed at the base. This is safe because their
        // timers were stopped just before; a renewal would otherwise remove them and put back a
        // distant one.
        for (int n = 0; n < 9; ++n) {
            std::snprintf(path, sizeof path, "vrokbasespawn%d", n + 1);
            H(205 + n) = MU::AddPropArmy(3, path, 0, 50, 1.5f);
            MU::SetPropArmyWayPoints(H(205 + n), path, false);
        }
        for (int n = 0; n < 7; ++n) H(221 + n) = MU::AddPropArmy(2, "trooperbasespawn", n, 50, 1.5f);
        Attack(H(42), H(260));
        Attack(H(43), H(260));
        MU::SetTeamNum(H(168), 1);
        for (int h = 17; h <= 21; ++h) MU::Goto(H(h), "rescueguyspath", true);
        MU::ObjectiveComplete(I(7));
        MU::RemoveObjectify(H(204));
        // The carriers keep coming in stage 7, where Departure calls CarrierSystem itself.
        I(0) = 7;
    }
}

// Stage 7: the base's three transports leave one after another.
void Quilm1Script::Departure() {
    // Removes each knight at the end of the walk begun in the stage before.
    for (int h = 17; h <= 21; ++h)
        if (MU::IsAlive(H(h)) && MU::GetDistance(H(h), "rescueguyspath", 5) < 20.0f) MU::RemoveObject(H(h));
    if (!B(59)) {
        Voice("FRV06_08");
        H(88) =
            MU::CreateObjectWithRotation("qor_fly_troxlanding", "troxflybypath", 0, "troxflyby", 0, -1, -1);
        MU::SetApplyDynamics(H(88), true);
        MU::Goto(H(88), "troxflybypath", true);
        QueuedLand(H(88));
        I(8) = MU::AddObjective("missions.Quilm1.objective.str0010");
        MU::DisplayText("missions.Quilm1.text.str0010", 6.0f, -1.0f);
        for (int h : {111, 112, 113})
            MU::Objectify(H(h), "missions.Quilm1.marker.str0002", true, true, 300.0f);
        for (int h : {111, 112, 113}) MU::AddHealthBar(H(h), nullptr, 400.0f);
        // One clock for the three departures: after 30, 70 and 100 seconds.
        BeginTimer(T(8));
        B(59) = true;
    }
    BaseDamageLines();
    CarrierSystem();
    if (!B(71) && MU::IsAlive(H(111)) && T(8) > 30.0f) {
        MU::TakeOff(H(111));
        QueuedGoto(H(111), "yovtransportgoto", true);
        // Once a transport is on its way it can hardly be shot down, so Outcome's test for a lost
        // transport matters mostly for those still waiting.
        MU::SetCurHealth(H(111), 99999.0f);
        MU::RemoveHealthBar(H(111));
        MU::RemoveObjectify(H(111));
        Voice("FRV06_07B");
        B(71) = true;
        MU::CarrierAddCargo(H(111), "hp_link_1", H(114), "hp_link_1", true);
    }
    // The same departure for the second and third transports, with the load and the spoken line as
    // parameters. The caller sets the flag that keeps it from repeating.
    const auto later = [this](int transport, int cargo, const char* line) {
        MU::SetCurHealth(H(transport), 99999.0f);
        MU::RemoveHealthBar(H(transport));
        MU::RemoveObjectify(H(transport));
        MU::TakeOff(H(transport));
        QueuedGoto(H(transport), "yovtransportgoto", true);
        Voice(line);
        MU::CarrierAddCargo(H(transport), "hp_link_1", H(cargo), "hp_link_1", true);
    };
    if (!B(72) && MU::IsAlive(H(112)) && T(8) > 70.0f) {
        later(112, 115, "FRV06_07C");
        B(72) = true;
    }
    if (!B(73) && MU::IsAlive(H(113)) && T(8) > 100.0f) {
        later(113, 116, "FRV06_22");
        B(73) = true;
        // Victory needs B76 as well as stage 8, and both are set by the last departure.
        B(76) = true;
        I(0) = 8;
    }
}

// Stage 8: the victory cut-scene, which the player cannot skip, and the carrier bonus.
void Quilm1Script::Victory() {
    // B79 is set for as long as the scene started below is being waited for.
    if (!B(76) || B(79)) return;
    constexpr const char* kPaths[8] = {"WinCinTransport1Path", "WinCinTransport2Path", "WinCinTransport3Path",
                                       "WinCinEscort1Path",    "WinCinEscort2Path",    "WinCinEscort3Path",
                                       "WinCinEscort4Path",    "WinCinEscort5Path"};
    constexpr const char* kLabels[8] = {"WinCinTransport1", "WinCinTransport2", "WinCinTransport3",
                                        "WinCinEscort1",    "WinCinEscort2",    "WinCinEscort3",
                                        "WinCinEscort4",    "WinCinEscort5"};
    // Indices 0 to 2 are the transports and 3 to 7 the escorts, in H325 to H327 and H328 to H332.
    // Actor n starts and flies on path n.
    for (int n = 0; n < 8; ++n)
        H(325 + n) = MU::CreateObjectWithRotation(n < 3 ? "yov_fly_gunship" : "yov_fly_fighter", kPaths[n], 0,
                                                  kLabels[n], 0, -1, -1);
    for (int h = 325; h <= 332; ++h) MU::OverrideSoundRange(H(h), true);
    // Equal limits pin the transports at 280 and the escorts at 300, so the timing of the scene
    // stays the same.
    for (int h = 325; h <= 327; ++h) {
        MU::SetVelocMaximumFly(H(h), 280.0f);
        MU::SetVelocNeutralFly(H(h), 280.0f);
        MU::SetVelocMinimumFly(H(h), 280.0f);
        MU::SetAlphaSteer(H(h), 2.2f);
    }
    for (int h = 328; h <= 332; ++h) {
        MU::SetApplyDynamics(H(h), true);
        MU::SetVelocNeutralFly(H(h), 300.0f);
        MU::SetVelocMinimumFly(H(h), 300.0f);
        MU::SetVelocMaximumFly(H(h), 300.0f);
    }
    for (int n = 0; n < 8; ++n) MU::Goto(H(325 + n), kPaths[n], true);
    H(1) = MU::RunCin("wincin", true, false);
    MU::PlayMusic("CU2_V1_T13_01", false);
    MU::ObjectiveComplete(I(8));
    BeginTimer(T(34));
    // Skipped when Bonuses has already announced the tenth carrier; otherwise this is the last
    // chance to decide it.
    if (!B(53)) {
        if (I(13) > 9)
            MU::BonusObjectiveComplete(I(10), true);
        else
            MU::BonusObjectiveFailed(I(10));
        B(53) = true;
    }
    B(79) = true;
}

void Quilm1Script::Outcome() {
    // B6 is off until the player's ship is handed over, and is cleared here so that one loss
    // starts the failure delay once.
    if (B(6) && !MU::IsAlive(H(168))) {
        // T9 is shared by all causes of failure, so a second one within the delay starts the wait
        // afresh.
        BeginTimer(T(9));
        B(7) = true;
        B(6) = false;
    }
    // Checked in each stage, since the transports stand at the base from the start and must last
    // until they leave.
    if (!B(70) && (!MU::IsAlive(H(111)) || !MU::IsAlive(H(112)) || !MU::IsAlive(H(113)))) {
        H(11) = MU::RunCin("basedeadcin", true, false);
        BeginTimer(T(9));
        Voice("LTQ06_06G");
        B(7) = true;
        B(70) = true;
    }
    // One failure call for each failure cut-scene that is not running (H2 never names one), all in
    // the turn the delay passes: several calls in one turn, and none waits for a running scene.
    if (B(7) && T(9) > 4.0f) {
        for (int id : {H(2), H(7), H(8), H(10), H(11)}) {
            if (!MU::IsCinRunning(id)) {
                MU::MissionFailure();
                B(7) = false;
            }
        }
    }
    // Success needs both the end of the scene and more than 5 seconds since it began, so a scene
    // that stops at once does not end the mission early.
    if (T(34) > 5.0f && !MU::IsCinRunning(H(1)) && B(79)) {
        MU::MissionSuccess();
        B(79) = false;
    }
}
