/*
 * Runs a convoy-ambush mission in two acts, split by B(75): Execute calls Opening and FirstAct
 * while it is false and SecondAct once it is true, with FirstConvoyEscape and Closing called in
 * either act. Blocks are latched by flags in B and often wait for a time stored in F, which Passed
 * compares with the game clock. The end of FirstAct saves a checkpoint, and Restore reads it back
 * in the same order to start at the second act. Ending reports success, while failures are written
 * as times into F and carried out by Closing.
 */
#include "game/missions/campaign/Tervo2Script.h"

#include "game/missions/campaign/Stanzas.h"

#include <cstdio>

using MU = MissionUtility;
using stanza::FireOnce;
using stanza::FlySpeed;
using stanza::Voice;

namespace {

// Stands for a time that has not been set: Passed stays false for it until a block stores a real
// time in its place.
constexpr float kNever = 999999.9f;
constexpr Quat kFacingBack(0.0f, 0.0f, -1.0f, 0.0f);

// Slot offsets (x, z) of the formation the opening flock and the convoys drive in, slots 1 to 16.
constexpr float kSlotX[17] = {0, -14, 14, -33, 33, -51, 51, 0, -33, 33, -51, 51, 0, -33, 33, -51, 51};
// Paired with kSlotX by slot number. Entry 0 is unused because the leader has no offset. Slots 7
// and 12, at (0, 60) and (0, 130), lie on the centre line and take the second and third transports
// of a convoy.
constexpr float kSlotZ[17] = {0, -44, -44, -5, -5, -5, -5, 60, 70, 70, 70, 70, 130, 140, 140, 140, 140};

// A convoy's members in handle order: three transports, eight tanks, six bikes.
struct ConvoyMember {
    const char* config;
    int point; // on the convoy's pattern path
    int slot;  // 0 for the leader
};
// Member m of a convoy is H(first + m), so with first 16 the transports are H(16) to H(18), the
// tanks H(19) to H(26) and the bikes H(27) to H(32). The points 0 to 16 and the slots 0 to 16 are
// each used once.
constexpr ConvoyMember kConvoy[17] = {
    {"qor_tank_gtrans", 4, 0},    {"qor_tank_gtrans", 9, 7},    {"qor_tank_gtrans", 14, 12},
    {"qor_tank_assault", 0, 1},   {"qor_tank_assault", 1, 2},   {"qor_tank_assault", 3, 3},
    {"qor_tank_assault", 5, 4},   {"qor_tank_assault", 8, 8},   {"qor_tank_assault", 10, 9},
    {"qor_tank_assault", 13, 13}, {"qor_tank_assault", 15, 14}, {"qor_bike_speeder", 2, 5},
    {"qor_bike_speeder", 6, 6},   {"qor_bike_speeder", 7, 10},  {"qor_bike_speeder", 11, 11},
    {"qor_bike_speeder", 12, 15}, {"qor_bike_speeder", 16, 16},
};
constexpr int kTank1 = 3;  // member index of tank 1
constexpr int kBike1 = 11; // member index of bike 1

// The escort groups by member index, first member first: A (bikes 2, 4, 6), B (bikes 1, 3, 5),
// C (tanks 4, 6, 8), D (tanks 3, 5, 7); and each group's flock from the convoy's group C on.
constexpr int kGroupMembers[4][3] = {{kBike1 + 1, kBike1 + 3, kBike1 + 5},
                                     {kBike1, kBike1 + 2, kBike1 + 4},
                                     {kTank1 + 3, kTank1 + 5, kTank1 + 7},
                                     {kTank1 + 2, kTank1 + 4, kTank1 + 6}};
// Added to the groups argument of SplitGroup: with groups 69, group A is stored in H(71), B in
// H(72), C in H(69) and D in H(70).
constexpr int kGroupFlock[4] = {2, 3, 0, 1};
// The order must match the rows of kGroupMembers and kGroupFlock. Tanks 1 and 2 are in no group
// and so stay in the convoy's flock with the transports.
enum { kGroupA, kGroupB, kGroupC, kGroupD };

// The opening flock: led by "trans1" (H103), slots 1 to 16 held by these handles.
constexpr int kOpeningSlots[16] = {101, 102, 106, 107, 112, 113, 104, 108,
                                   109, 114, 115, 105, 110, 111, 116, 117};

// The first convoy's units in the order their attack range is set.
constexpr int kAttackOrder[17] = {19, 20, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Entry i is the path of H(179 + i) in the closing cut-scene and goes with the same entry of
// kTrooperLabels.
constexpr const char* kTrooperPaths[10] = {"EndCinTrooperPath",  "EndCinTrooperPath1", "EndCinTrooperPath2",
                                           "EndCinTrooperPath3", "EndCinTrooperPath4", "EndCinTrooperPath5",
                                           "EndCinTrooperPath6", "EndCinTrooperPath7", "EndCinTrooperPath8",
                                           "EndCinTrooperPath9"};
constexpr const char* kTrooperLabels[10] = {
    "EndCinTrooper",  "EndCinTrooper1", "EndCinTrooper2", "EndCinTrooper3", "EndCinTrooper4",
    "EndCinTrooper5", "EndCinTrooper6", "EndCinTrooper7", "EndCinTrooper8", "EndCinTrooper9"};

// Makes an object at point 0 of the path on team 0, which FirstTurn allies with teams 1 and 2.
int Actor(const char* config, const char* path, const char* label) {
    return MU::CreateObjectWithRotation(config, path, 0, label, 0, -1, -1);
}

// A drop ship's flight speed, set neutral first.
void DropShipSpeed(int handle, float speed) {
    MU::SetVelocNeutralFly(handle, speed);
    MU::SetVelocMinimumFly(handle, speed);
    MU::SetVelocMaximumFly(handle, speed);
}

} // namespace

// A stored time stays passed once it is reached, so callers pair this test with a flag to act
// once. The comparison is strict: a time set to the current moment does not count as passed until
// the clock has moved on.
bool Tervo2Script::Passed(int f) {
    return MU::GetTime() > F(f);
}

// Fills H(first) to H(first + 16) and H(flock). The three convoys use first 16, 34 and 52, with
// the flock one index below, so their ranges do not overlap. The pattern path needs points 0 to
// 16.
void Tervo2Script::CreateConvoy(int first, int flock, const char* pattern, int team, Quat rotation) {
    for (int m = 0; m < 17; ++m)
        H(first + m) =
            MU::CreateObject(kConvoy[m].config, pattern, kConvoy[m].point, "", team, -1, rotation, -1);
    // The first transport leads, which is why the search below starts at member 1 and slot 1.
    H(flock) = MU::CreateFlock(H(first), FORMATION_OFFSETS);
    // Members join in slot order.
    for (int slot = 1; slot <= 16; ++slot)
        for (int m = 1; m < 17; ++m)
            if (kConvoy[m].slot == slot)
                MU::AddFlockMember(H(flock), H(first + m), Vector(kSlotX[slot], 0.0f, kSlotZ[slot]));
}

// Takes three escorts out of the convoy's flock and makes them a wedge of their own, led by the
// first. For group A of the first convoy, members 12, 14 and 16 are H(28), H(30) and H(32), with
// H(28) leading and the new flock kept in H(71).
void Tervo2Script::SplitGroup(int first, int flock, int groups, int group) {
    const int* members = kGroupMembers[group];
    for (int i = 0; i < 3; ++i) MU::DisbandSquadMember(H(flock), H(first + members[i]));
    int& groupFlock = H(groups + kGroupFlock[group]);
    groupFlock = MU::CreateFlock(H(first + members[0]), FORMATION_WEDGE);
    MU::AddSquadMember(groupFlock, H(first + members[1]));
    MU::AddSquadMember(groupFlock, H(first + members[2]));
}

// Turns each living tank on the player once the player has shot it; hits from the squad mates do
// not match H(0) and are ignored. Eight flags are used from doneFlags on, so the three convoys
// take B(110) to B(117), B(96) to B(103) and B(82) to B(89).
void Tervo2Script::Retaliation(int first, int doneFlags) {
    for (int t = 0; t < 8; ++t) {
        const int tank = H(first + kTank1 + t);
        if (B(doneFlags + t) || !MU::IsAlive(tank) || MU::GetWhoShotMe(tank) != H(0)) continue;
        MU::AttackTarget(tank, H(0), true, true, false, false);
        // Tanks 1 and 2, the two that are in no escort group, keep their speed; tanks 3 to 8 are
        // set to 35.
        if (t >= 2) MU::SetVelocForward(tank, 35.0f);
        B(doneFlags + t) = true;
    }
}

// Relies on kConvoy listing the transports first, so that H(first) to H(first + 2) are the three
// to be marked.
void Tervo2Script::MarkTransports(int first, const char* marker) {
    for (int i = 0; i < 3; ++i) MU::Objectify(H(first + i), marker, false, true, 0.0f);
    for (int i = 0; i < 3; ++i) MU::AddHealthBar(H(first + i), "Enemy Transport", 400.0f);
}

void Tervo2Script::Setup() {
    B(0) = true;
    for (int f = 0; f <= 23; ++f)
        if (f != 14) F(f) = kNever;
    H(2) = MU::GetHandle("squadmate1");
    H(3) = MU::GetHandle("squadmate2");
    H(12) = MU::GetHandle("begin_wheel1");
    H(13) = MU::GetHandle("begin_wheel2");
    // These three are kept next to each other because Closing pairs H(85 + i) with the flag B(29 +
    // i) for the H(99) bonus.
    H(85) = MU::GetHandle("hidden_thing1");
    H(86) = MU::GetHandle("hidden_thing2");
    H(87) = MU::GetHandle("hidden_thing3");
    // H(101) to H(117) are the opening flock: H(103) leads it and kOpeningSlots places the other
    // sixteen.
    H(101) = MU::GetHandle("walker1");
    H(102) = MU::GetHandle("walker2");
    H(103) = MU::GetHandle("trans1");
    H(104) = MU::GetHandle("trans2");
    H(105) = MU::GetHandle("trans3");
    const char* tanks[6] = {"tank1", "tank2", "tank3", "tank4", "tank5", "tank6"};
    for (int i = 0; i < 6; ++i) H(106 + i) = MU::GetHandle(tanks[i]);
    const char* plims[6] = {"plim1", "plim2", "plim3", "plim4", "plim5", "plim6"};
    for (int i = 0; i < 6; ++i) H(112 + i) = MU::GetHandle(plims[i]);
    // The object the player has at the start. Opening or Restore removes it after making the tank
    // that is really played.
    H(124) = MU::GetHandle("initial_player");
    H(145) = MU::GetHandle("force_field1");
    H(146) = MU::GetHandle("force_field2");
    const char* turrets[7] = {"turret1", "turret2", "turret3", "turret4", "turret5", "turret6", "turret7"};
    for (int i = 0; i < 7; ++i) H(127 + i) = MU::GetHandle(turrets[i]);
    for (const char* config :
         {"yov_walk_assault", "yov_walk_sixleg", "yov_fly_assault", "yov_inf_trooper", "yov_fly_vcarrier",
          "qor_tank_assault", "yov_tank_fighter1_player", "yov_tank_fighter1_squadmate", "qor_tank_gtrans",
          "qor_bike_speeder", "YOV_fly_gunship_1_dest", "qor_fly_vcarrier", "tvx_fly_collector"})
        MU::PreloadConfig(config);
}

// B(75) is read afresh for each call. When FirstAct raises it, SecondAct is entered in the same
// turn, but its first block still waits for F(1), 1 s later.
void Tervo2Script::Execute() {
    H(0) = MU::GetPlayerHandle(0);
    FirstTurn();
    if (!B(75)) Opening();
    if (!B(75)) FirstAct();
    FirstConvoyEscape();
    if (B(75)) SecondAct();
    Closing();
}

void Tervo2Script::FirstTurn() {
    if (!B(0)) return;
    MU::SetMusicLooping(true);
    // T(1) is the play clock behind the H(98) bonus. It is stopped while the opening, the first
    // convoy's and the split cut-scenes play, and resumed after them.
    BeginTimer(T(1));
    MU::SetEnemies(1, 2);
    MU::SetEnemies(1, 3);
    MU::SetEnemies(1, 4);
    MU::SetAlliance(1, 0);
    MU::SetAlliance(2, 0);
    // Team 5 is for the squad mates while they lie in wait: it is allied with the player's team 1
    // and with team 3, the first convoy's, so neither side opens fire on them.
    MU::SetAlliance(1, 5);
    MU::SetAlliance(3, 5);
    MU::SetEnemies(5, 2);
    H(99) = MU::AddBonusObjective("missions.Tervo2.bonus.str0011");
    H(98) = MU::AddBonusObjective("missions.Tervo2.bonus.str0010");
    H(100) = MU::AddBonusObjective("missions.Tervo2.bonus.str0002");
    H(140) = MU::CreateFlock(H(103), FORMATION_OFFSETS);
    for (int slot = 1; slot <= 16; ++slot)
        MU::AddFlockMember(H(140), H(kOpeningSlots[slot - 1]), Vector(kSlotX[slot], 0.0f, kSlotZ[slot]));
    MU::AddTurnAroundRegion("turnaround1", "turnaround1_point1", nullptr, nullptr, nullptr, nullptr);
    // Comes after H(140) has been made, because Restore removes that flock.
    if (MU::MidMissionGetSavePoint() == 1) Restore();
    MU::StartAmbiences("AmbTervo_rain01_pl2", "AmbTervo_desert_stinger01", 10.0f, 30.0f);
    MU::SetSquadAttackSound("squad_attacktarget_tobren");
    MU::SetSquadBreakSound("squad_breakandattack_tobren");
    MU::SetSquadHoldSound("squad_holdposition_tobren");
    MU::SetSquadRegroupSound("squad_regroup_tobren");
    MU::SetSquadInvalidSound("squad_invalidtarget_tobren");
    const char* paths[5] = {"collector1_path", "collector2_path", "collector3_path", "collector4_path",
                            "collector5_path"};
    const char* labels[5] = {"collector1", "collector2", "collector3", "collector4", "collector5"};
    for (int i = 0; i < 5; ++i) {
        int& collector = H(88 + i);
        collector = Actor("tvx_fly_collector", paths[i], labels[i]);
        FlySpeed(collector, 35.0f);
        MU::SetApplyDynamics(collector, true);
        MU::Garbage(collector, paths[i], true);
    }
    B(0) = false;
}

// Checkpoint 1: the player's tank and the surviving squad mates at the split, the saved values read
// back, the hidden objects already destroyed taken away; the second act begins in the next turn.
void Tervo2Script::Restore() {
    H(0) =
        MU::CreateObject("yov_tank_fighter1_player", "move_player_here", 0, "player", 1, -1, kFacingBack, -1);
    // H(0) now holds the new tank, so what follows in this turn works with it and not with the
    // object found at the top of Execute.
    MU::SetAsPlayer(H(0), 0);
    H(1) = MU::CreateSquad(H(0), FORMATION_WEDGE);
    MU::RemoveObject(H(124));
    MU::MidMissionLoadPlayer();
    // The saved values carry no names, so these reads must keep the order of the saves in
    // FirstAct: B(41), B(42), the clock, then B(29) to B(31).
    MU::MidMissionLoad(B(41));
    MU::MidMissionLoad(B(42));
    float playClock = 0.0f;
    MU::MidMissionLoad(playClock);
    MU::MidMissionLoad(B(29));
    MU::MidMissionLoad(B(30));
    MU::MidMissionLoad(B(31));
    // The clock goes on from the saved value instead of the time since loading. Saved at 250, it
    // leaves 111 of the 361 that Closing allows for the bonus.
    StopTimer(T(1));
    T(1) = playClock;
    ResumeTimer(T(1));
    // A mate lost before the checkpoint is not made again, so the squad comes back with as many
    // members as it had.
    if (!B(41)) {
        H(2) = MU::CreateObject("yov_tank_fighter1_squadmate", "move_squadmate1_here", 0, "squadmate1", 1, -1,
                                kFacingBack, -1);
        MU::AddSquadMember(H(1), H(2));
    }
    if (!B(42)) {
        H(3) = MU::CreateObject("yov_tank_fighter1_squadmate", "move_squadmate2_here", 0, "squadmate2", 1, -1,
                                kFacingBack, -1);
        MU::AddSquadMember(H(1), H(3));
    }
    MU::RemoveFlock(H(140), true);
    if (B(29)) MU::RemoveObject(H(85));
    if (B(30)) MU::RemoveObject(H(86));
    if (B(31)) MU::RemoveObject(H(87));
    // Due as soon as the clock moves on, which starts the split cut-scene in SecondAct.
    F(1) = MU::GetTime();
    // Both objectives belong to the first act, which a restored game does not play, so they are
    // added and completed at once.
    H(93) = MU::AddObjective("missions.Tervo2.objective.str0000");
    H(94) = MU::AddObjective("missions.Tervo2.objective.str0001");
    MU::ObjectiveComplete(H(93));
    MU::ObjectiveComplete(H(94));
    for (int h = 127; h <= 133; ++h) MU::RemoveObject(H(h));
    MU::RemoveObject(H(12));
    MU::RemoveObject(H(13));
    // Opening is skipped after a restore, so B(15) is raised here for it; Closing needs it to
    // notice the loss of both squad mates.
    B(15) = true;
    B(75) = true;
}

void Tervo2Script::Opening() {
    if (!B(77)) {
        MU::Goto(H(140), "flock1_go", true);
        MU::SetVelocForward(H(140), 30.0f);
        B(77) = true;
    }
    // B(15) means the opening is over, so nothing below runs again.
    if (B(15)) return;
    if (!B(16)) {
        MU::PlayMusic("CU5_V1_T05_02", true);
        // On team 0 while the cut-scene plays; it is put back on team 2 when play begins.
        MU::SetTeamNum(H(87), 0);
        StopTimer(T(1));
        const char* convoyPaths[8] = {"OpenCinConvoyPath",  "OpenCinConvoyPath1", "OpenCinConvoyPath2",
                                      "OpenCinConvoyPath3", "OpenCinConvoyPath4", "OpenCinConvoyPath5",
                                      "OpenCinConvoyPath6", "OpenCinConvoyPath7"};
        const char* convoyLabels[8] = {"OpenCinConvoy",  "OpenCinConvoy1", "OpenCinConvoy2",
                                       "OpenCinConvoy3", "OpenCinConvoy4", "OpenCinConvoy5",
                                       "OpenCinConvoy6", "OpenCinConvoy7"};
        // The first three are transports and the other five tanks, on the path and with the label
        // of the same index.
        for (int i = 0; i < 8; ++i)
            H(157 + i) =
                Actor(i < 3 ? "qor_tank_gtrans" : "qor_tank_assault", convoyPaths[i], convoyLabels[i]);
        for (int i = 0; i < 8; ++i) MU::Goto(H(157 + i), convoyPaths[i], false);
        const char* shipPaths[3] = {"OpenCinGunshipPath", "OpenCinGunshipPath1", "OpenCinGunshipPath2"};
        const char* shipLabels[3] = {"OpenCinGunship", "OpenCinGunship1", "OpenCinGunship2"};
        for (int i = 0; i < 3; ++i) H(154 + i) = Actor("yov_fly_vcarrier", shipPaths[i], shipLabels[i]);
        H(165) = MU::CreateObject("yov_tank_fighter1_player", "open_cin_move_player", 0, "OpenCinGunshipTank",
                                  0, -1, Quat(), -1);
        H(166) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate1", 0,
                                  "OpenCinGunshipTank1", 0, -1, Quat(), -1);
        H(167) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate2", 0,
                                  "OpenCinGunshipTank2", 0, -1, Quat(), -1);
        // Each ship carries the tank of the same index, H(165 + i) on H(154 + i).
        for (int i = 0; i < 3; ++i)
            MU::CarrierAddCargo(H(154 + i), "hp_link_1", H(165 + i), "hp_link_1", true);
        for (int i = 0; i < 3; ++i) MU::Goto(H(154 + i), shipPaths[i], true);
        for (int i = 0; i < 3; ++i) DropShipSpeed(H(154 + i), 150.0f);
        for (int i = 0; i < 3; ++i) {
            MU::SetCollidable(H(154 + i), false);
            MU::OverrideSoundRange(H(154 + i), true);
        }
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        H(81) = MU::RunCin("open_cin", true, true);
        // Brings in the second set of ships 10 s into the cut-scene, while T(7) releases the voice
        // lines after 2.
        F(17) = MU::GetTime() + 10.0f;
        B(16) = true;
        BeginTimer(T(7));
    }
    // B(129) is raised when the cut-scene ends, so one that stops early leaves its pending lines
    // and ships out.
    if (!B(129) && T(7) > 2.0f) {
        FireOnce(T(7));
        for (const char* line : {"frv09_19", "tbv09_15", "frv09_20", "tbv09_16", "frv09_21", "tbv09_17"})
            Voice(line);
    }
    const char* dropPaths[3] = {"cin_gunship1_path", "cin_gunship2_path", "cin_gunship3_path"};
    if (!B(129) && !B(60) && Passed(17)) {
        H(121) = MU::CreateObject("yov_tank_fighter1_player", "open_cin_move_player", 0, "cin_player", 0, -1,
                                  Quat(), -1);
        H(122) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate1", 0,
                                  "cin_squadmate1", 0, -1, Quat(), -1);
        H(123) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate2", 0,
                                  "cin_squadmate2", 0, -1, Quat(), -1);
        const char* shipLabels[3] = {"cin_gunship1", "cin_gunship2", "cin_gunship3"};
        for (int i = 0; i < 3; ++i) H(118 + i) = Actor("yov_fly_vcarrier", dropPaths[i], shipLabels[i]);
        for (int i = 0; i < 3; ++i)
            MU::CarrierAddCargo(H(118 + i), "hp_link_1", H(121 + i), "hp_link_1", true);
        for (int h = 118; h <= 123; ++h) MU::OverrideSoundRange(H(h), true);
        // Each ship flies in, drops its tank and leaves, the later orders queued behind the first.
        for (int i = 0; i < 3; ++i) {
            const int ship = H(118 + i);
            MU::Goto(ship, dropPaths[i], false);
            // The flag is on just for the drop and for the exit, so each waits behind the order
            // before it. Given without it, the flight to the exit would not wait for the drop.
            MU::SetQueueFlag(true);
            MU::CarrierDropoff(ship, nullptr, 0, 80.0f);
            MU::SetQueueFlag(false);
            MU::SetQueueFlag(true);
            MU::Goto(ship, "cin_gunship_exit", false);
            MU::SetQueueFlag(false);
        }
        for (int i = 0; i < 3; ++i) MU::SetCollidable(H(118 + i), false);
        for (int i = 0; i < 3; ++i) DropShipSpeed(H(118 + i), 70.0f);
        B(60) = true;
    }
    if (!B(129)) {
        const float limits[3] = {20.0f, 20.0f, 50.0f};
        for (int i = 0; i < 3; ++i) {
            // The third ship is given the drop order from 50 away, the first two from 20. B(126)
            // to B(128) limit it to once per ship.
            if (B(126 + i) || !(MU::GetDistance(H(118 + i), dropPaths[i], 3) < limits[i])) continue;
            B(126 + i) = true;
            MU::CarrierDropoff(H(118 + i), nullptr, 0, 80.0f);
        }
    }
    // The drop ships' take-offs wait on timers nothing begins: they never fire, and the ships leave
    // through their queued orders.
    const float takeoffs[3] = {8.0f, 8.5f, 8.9f};
    for (int i = 0; i < 3; ++i) {
        if (!(T(3 + i) > takeoffs[i])) continue;
        MU::TakeOff(H(118 + i));
        T(3 + i) = 0.0f;
    }
    // Also true when the cut-scene was stopped early, so the clean-up lists both sets of ships and
    // tanks along with the eight convoy actors.
    if (B(16) && !MU::IsCinRunning(H(81))) {
        MU::FlushSoundQueue();
        B(129) = true;
        MU::Objectify("ambush_point", 0, "missions.Tervo2.marker.str0000", true, false, 0.0f, 2.0f);
        MU::DisplayText("missions.Tervo2.text.str0000", 6.0f, -1.0f);
        H(93) = MU::AddObjective("missions.Tervo2.objective.str0000");
        MU::RemoveFlock(H(140), false);
        for (int h : {118, 119, 120, 154, 155, 156, 165, 166, 167, 121, 122, 123}) MU::RemoveObject(H(h));
        for (int h = 157; h <= 164; ++h) MU::RemoveObject(H(h));
        for (int h : {155, 156, 154}) MU::RemoveObject(H(h));
        H(0) = MU::CreateObject("yov_tank_fighter1_player", "open_cin_move_player", 0, "player", 1, -1,
                                kFacingBack, -1);
        // The new tank takes over as player before H(124) is removed further down, so there is a
        // player object throughout.
        MU::SetAsPlayer(H(0), 0);
        H(2) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate2", 0, "squadmate1", 1,
                                -1, kFacingBack, -1);
        H(3) = MU::CreateObject("yov_tank_fighter1_squadmate", "open_cin_move_squadmate1", 0, "squadmate2", 1,
                                -1, kFacingBack, -1);
        H(1) = MU::CreateSquad(H(0), FORMATION_WEDGE);
        MU::AddSquadMember(H(1), H(2));
        MU::AddSquadMember(H(1), H(3));
        MU::RemoveObject(H(124));
        ResumeTimer(T(1));
        MU::PlayMusic("CU6_V2_T05_01", true);
        MU::SetTeamNum(H(87), 2);
        MU::SetOriginalFog(0.1f);
        // Two limits for reaching the ambush: a text comes at 360 s and another at 420 s, and the
        // second one sets F(6) so that the mission fails 4 s later. Entering "ambush_region" first
        // raises B(11), which turns both off.
        F(4) = MU::GetTime() + 360.0f;
        F(23) = MU::GetTime() + 420.0f;
        B(15) = true;
    }
}

void Tervo2Script::FirstAct() {
    // Before B(15) is raised H(2) and H(3) are not yet the mates made for play, so their state
    // must not count. The losses are latched because the checkpoint saves them.
    if (!B(41) && B(15) && !MU::IsAlive(H(2))) B(41) = true;
    if (!B(42) && B(15) && !MU::IsAlive(H(3))) B(42) = true;
    if (!B(74) && MU::IsInsideRegion(H(0), "turnaround1")) {
        Voice("TBV09_24");
        B(74) = true;
    }
    if (!B(32) && MU::IsInsideRegion(H(0), "squad_tutorial_region")) {
        Voice("TBV09_02");
        B(32) = true;
    }
    if (!B(1) && !B(11) && Passed(4)) {
        MU::DisplayText("missions.Tervo2.text.str0015", 6.0f, -1.0f);
        B(1) = true;
    }
    if (!B(2) && !B(11) && Passed(23)) {
        MU::DisplayText("missions.Tervo2.text.str0016", 6.0f, -1.0f);
        // Closing fails the mission when F(6) has passed.
        F(6) = MU::GetTime() + 4.0f;
        B(2) = true;
    }
    if (!B(11) && MU::IsInsideRegion(H(0), "ambush_region")) {
        MU::RemoveObjectify("ambush_point", 0);
        CreateConvoy(16, 15, "convoy_pattern", 3, Quat(0.707107f, 0.0f, 0.707107f, 0.0f));
        MU::SetVelocForward(H(15), 40.0f);
        MU::Goto(H(15), "convoy1_path", true);
        // A range of 1 keeps the convoy from engaging as it drives in; it goes up to 1000 when the
        // ambush opens.
        for (int h : kAttackOrder) MU::SetAttackRange(H(h), 1);
        MU::ObjectiveComplete(H(93));
        F(0) = MU::GetTime() + 2.0f;
        B(11) = true;
    }
    if (!B(55) && !B(11) && !MU::IsAlive(H(0))) {
        MU::BonusObjectiveFailed(H(93));
        F(15) = MU::GetTime() + 3.0f;
        B(55) = true;
    }
    if (!B(18) && Passed(0)) {
        // The outer test holds for as long as the cut-scene lasts: B(19) starts it once, and the
        // block after it waits for its end before raising B(18).
        if (!B(19)) {
            StopTimer(T(1));
            MU::RemoveObject(H(12));
            MU::RemoveObject(H(13));
            H(82) = MU::RunCin("convoy1_cin", true, true);
            B(19) = true;
            MU::SetFogRange(200.0f, 1800.0f, 2.0f);
            MU::MoveObjectWithRotation(H(0), "ConvoyCinSpot", 0, true);
            MU::MoveObjectWithRotation(H(2), "ConvoyCinSpot1", 0, true);
            MU::MoveObjectWithRotation(H(3), "ConvoyCinSpot2", 0, true);
        }
        if (B(19) && !MU::IsCinRunning(H(82))) {
            MU::FlushSoundQueue();
            MU::Objectify(H(19), "missions.Tervo2.marker.str0001", false, true, 0.0f);
            MU::DisplayText("missions.Tervo2.text.str0001", 6.0f, -1.0f);
            H(94) = MU::AddObjective("missions.Tervo2.objective.str0001");
            // From now on the mates are on team 5, allied with the convoy's team, so they do not
            // give the ambush away. Opening fire puts them back on team 1.
            MU::SetTeamNum(H(2), 5);
            MU::SetTeamNum(H(3), 5);
            // H(134) is the line Closing queues on the way to the ambush; it is cut off if it is
            // still playing.
            if (MU::IsSoundPlaying(H(134))) MU::StopSound(H(134));
            B(18) = true;
            ResumeTimer(T(1));
            MU::SetOriginalFog(0.1f);
        }
    }
    Retaliation(16, 110);
    if (!B(50) && !B(51)) {
        // B(47) means the player is out of hiding and B(48) that he has come back. Each change
        // clears the other flag, so leaving and returning can happen repeatedly, while B(49) keeps
        // the warning line to one use.
        if (!B(47) && B(18) && !MU::IsInsideRegion(H(0), "hide_region")) {
            if (!B(49)) {
                Voice("TBV09_09A");
                B(49) = true;
            }
            MU::Objectify("ambush_point", 0, "missions.Tervo2.marker.str0002", true, false, 0.0f, 2.0f);
            // The player has 7 s to return. Leaving at 100 sets 107; returning at 105 moves the
            // time out of reach, and leaving again at 110 sets 117.
            F(13) = MU::GetTime() + 7.0f;
            B(48) = false;
            B(47) = true;
        }
        if (!B(48) && B(47) && MU::IsInsideRegion(H(0), "hide_region")) {
            MU::RemoveObjectify("ambush_point", 0);
            F(13) = MU::GetTime() + kNever;
            B(47) = false;
            B(48) = true;
        }
    }
    // The player stayed out of hiding too long: the convoy opens fire, its escort splits in one go
    // and B(124) calls in the carriers. B(50) and B(51) shut each other out, so the fight opens
    // either here or at the strike region.
    if (!B(50) && !B(51) && Passed(13)) {
        Voice("TBV09_12A");
        Voice("TBV09_10A");
        MU::PlayMusic("CU1_V1_T05", true);
        MU::SetTeamNum(H(2), 1);
        MU::SetTeamNum(H(3), 1);
        for (int h : kAttackOrder) MU::SetAttackRange(H(h), 1000);
        for (int group : {kGroupA, kGroupB, kGroupC, kGroupD}) SplitGroup(16, 15, 69, group);
        MU::RemoveObjectify("ambush_point", 0);
        MU::RemoveObjectify(H(19));
        MarkTransports(16, "missions.Tervo2.marker.str0003");
        B(124) = true;
        B(50) = true;
    }
    if (B(124)) {
        if (!B(14)) {
            const char* spawns[2] = {"carrier1_spawn", "carrier2_spawn"};
            const char* carriers[2] = {"carrier1", "carrier2"};
            const char* cargoLabels[2][3] = {{"punisher1", "punisher2", "punisher3"},
                                             {"punisher5", "punisher6", "punisher7"}};
            const int cargoFirst[2] = {147, 150};
            // Carrier c is H(6 + c). Its three tanks are H(147) to H(149) for the first and H(150)
            // to H(152) for the second, each hung on its own link.
            for (int c = 0; c < 2; ++c) {
                int& carrier = H(6 + c);
                carrier = Actor("qor_fly_vcarrier", spawns[c], carriers[c]);
                for (int i = 0; i < 3; ++i)
                    H(cargoFirst[c] + i) = MU::CreateObject("qor_tank_fighter", "carrier1_spawn", 0,
                                                            cargoLabels[c][i], 2, -1, Quat(), -1);
                const char* links[3] = {"hp_link_1", "hp_link_2", "hp_link_3"};
                for (int i = 0; i < 3; ++i)
                    MU::CarrierAddCargo(carrier, links[i], H(cargoFirst[c] + i), "hp_link_1", true);
                MU::SetVelocVertical(carrier, 50.0f);
                MU::SetVelocVerticalFly(carrier, 50.0f);
                MU::SetMaxAltitude(carrier, 800.0f);
                MU::SetTakeoffAltitude(carrier, 250.0f);
                MU::CarrierDropoff(carrier, nullptr, 0, 80.0f);
                // The flight to "carriers_go" is queued behind the drop, so the carrier does not
                // leave with its tanks still on board.
                MU::SetQueueFlag(true);
                MU::Goto(carrier, "carriers_go", true);
                MU::SetQueueFlag(false);
            }
            B(14) = true;
        }
        for (int c = 0; c < 2; ++c) {
            // A carrier is taken away once it is within 100 of its exit; B(9) and B(10) remember
            // that it has gone.
            if (B(9 + c) || !B(14) || !(MU::GetDistance(H(6 + c), "carriers_go") < 100.0f)) continue;
            MU::RemoveObject(H(6 + c));
            B(9 + c) = true;
        }
    }
    // The ambush as planned: one of the two front tanks or the first transport reaches the strike
    // region while the player is still undetected. B(124) is not raised here, so no carriers come.
    if (!B(51) && !B(50)) {
        bool struck = false;
        for (int h : {19, 20, 16})
            if (!struck) struck = MU::IsInsideRegion(H(h), "strike_region");
        if (struck) {
            MU::PlayMusic("CU1_V1_T05", true);
            Voice("TBV09_11");
            MU::SetTeamNum(H(2), 1);
            MU::SetTeamNum(H(3), 1);
            for (int h : kAttackOrder) MU::SetAttackRange(H(h), 1000);
            F(14) = MU::GetTime() + 10.0f;
            MU::RemoveObjectify("ambush_point", 0);
            MU::RemoveObjectify(H(19));
            MarkTransports(16, "missions.Tervo2.marker.str0003");
            // Slows the convoy's flock from 40 to 30 now that the fight has begun.
            MU::SetVelocForward(H(15), 30.0f);
            B(51) = true;
        }
    }
    if (!B(38) && Passed(14)) {
        SplitGroup(16, 15, 69, kGroupA);
        SplitGroup(16, 15, 69, kGroupB);
        F(7) = MU::GetTime() + 5.0f;
        Voice("TBV09_13A");
        B(38) = true;
    }
    if (!B(39) && Passed(7)) {
        SplitGroup(16, 15, 69, kGroupC);
        F(8) = MU::GetTime() + 10.0f;
        B(39) = true;
    }
    if (!B(40) && Passed(8)) {
        SplitGroup(16, 15, 69, kGroupD);
        B(40) = true;
    }
    if (!B(56) && B(18) && !B(3) && !MU::IsAlive(H(0))) {
        MU::BonusObjectiveFailed(H(94));
        F(15) = MU::GetTime() + 3.0f;
        B(56) = true;
    }
    // The act ends when the three transports are gone and the count around the player is 0. B(11)
    // makes sure the convoy has been created before its losses are looked at.
    if (!B(3) && B(11) && !MU::IsAlive(H(16)) && !MU::IsAlive(H(17)) && !MU::IsAlive(H(18)) &&
        MU::CountUnitsNearObject(H(0), 300.0f, 2, nullptr) == 0) {
        F(1) = MU::GetTime() + 1.0f;
        MU::ObjectiveComplete(H(94));
        MU::MidMissionSavePlayer(1);
        // Restore reads these back in exactly this order, so a value added here has to be added
        // there at the same place.
        MU::MidMissionSave(B(41));
        MU::MidMissionSave(B(42));
        // Stored as a plain number; Restore reads it into a local float before giving it to the
        // timer.
        MU::MidMissionSave(float(T(1)));
        MU::MidMissionSave(B(29));
        MU::MidMissionSave(B(30));
        MU::MidMissionSave(B(31));
        B(75) = true;
        B(3) = true;
    }
}

// Called in either act, so an escape that began before B(75) was raised is still played to its end
// and leads to the failure.
void Tervo2Script::FirstConvoyEscape() {
    if (!B(71)) {
        bool escaped = false;
        for (int h : {16, 17, 18})
            if (!escaped) escaped = MU::IsInsideRegion(H(h), "convoy2_fail_spot");
        if (escaped) {
            Voice("TBV09_13");
            H(82) = MU::RunCin("convoy2_cin", true, true);
            MU::BonusObjectiveFailed(H(94));
            B(71) = true;
            BeginTimer(T(9));
        }
    }
    if (B(71) && T(9) > 2.0f) {
        FireOnce(T(9));
        // The two force fields disappear about 2 into the cut-scene, both from view and as
        // obstacles.
        for (int h : {146, 145}) {
            MU::SetVisible(H(h), false);
            MU::SetCollidable(H(h), false);
        }
    }
    if (!B(72) && B(71) && !MU::IsCinRunning(H(82))) {
        MU::FlushSoundQueue();
        // Hands the failure to Closing, which acts on F(6) once the clock has passed this moment.
        F(6) = MU::GetTime() + 0.01f;
        B(72) = true;
    }
}

void Tervo2Script::SecondAct() {
    if (!B(20) && Passed(1)) {
        if (!B(21)) {
            MU::PlayMusic("CU5_V1_T06_02", true);
            StopTimer(T(1));
            // A truce between the player's team and teams 2 and 3 for the length of the cut-scene,
            // ended below with SetEnemies.
            MU::SetAlliance(1, 2);
            MU::SetAlliance(1, 3);
            // If the player stands where the cut-scene plays, all three are moved; otherwise a
            // mate is moved when he is in the way himself.
            if (MU::IsInsideRegion(H(0), "split_cin_bad_place")) {
                MU::MoveObject(H(0), "move_player_here", 0, true);
                MU::MoveObject(H(2), "move_squadmate1_here", 0, true);
                MU::MoveObject(H(3), "move_squadmate2_here", 0, true);
            }
            if (MU::IsInsideRegion(H(2), "split_cin_bad_place"))
                MU::MoveObject(H(2), "move_squadmate1_here", 0, true);
            if (MU::IsInsideRegion(H(3), "split_cin_bad_place"))
                MU::MoveObject(H(3), "move_squadmate2_here", 0, true);
            // The second convoy gets H(33) to H(50) on team 3 and the third H(51) to H(68) on team
            // 4.
            CreateConvoy(34, 33, "convoy2_pattern", 3, Quat(0.707107f, 0.0f, 0.707107f, 0.0f));
            CreateConvoy(52, 51, "convoy3_pattern", 4, Quat(-0.120507f, 0.0f, -0.992712f, 0.0f));
            MU::SetVelocForward(H(33), 22.0f);
            MU::SetVelocForward(H(51), 22.0f);
            MU::Goto(H(33), "convoy2_path_cin", true);
            MU::Goto(H(51), "convoy3_path_cin", true);
            MU::SetFogRange(200.0f, 1800.0f, 2.0f);
            H(83) = MU::RunCin("split_cin", true, true);
            F(22) = MU::GetTime() + 1.0f;
            B(21) = true;
        }
        if (!B(73) && Passed(22)) {
            Voice("TBV09_14");
            Voice("FRV09_21A");
            B(73) = true;
        }
        if (B(21) && !MU::IsCinRunning(H(83))) {
            MU::FlushSoundQueue();
            // The convoys drove on a separate path during the cut-scene. Each member goes to the
            // point it was created at in the pattern, now on the real route, so the formation is
            // kept when the drive starts again.
            for (int m = 0; m < 17; ++m)
                MU::MoveObject(H(34 + m), "convoy2_move_path", kConvoy[m].point, true);
            for (int m = 0; m < 17; ++m)
                MU::MoveObject(H(52 + m), "convoy3_move_path", kConvoy[m].point, true);
            MU::Goto(H(33), "convoy2_path", true);
            MU::Goto(H(51), "convoy3_path", true);
            MU::Objectify(H(34), "missions.Tervo2.marker.str0004", false, true, 0.0f);
            MU::Objectify(H(52), "missions.Tervo2.marker.str0004", false, true, 0.0f);
            MU::DisplayText("missions.Tervo2.text.str0002", 6.0f, -1.0f);
            H(95) = MU::AddObjective("missions.Tervo2.objective.str0002");
            MU::SetEnemies(1, 2);
            MU::SetEnemies(1, 3);
            MU::SetOriginalFog(0.1f);
            ResumeTimer(T(1));
            MU::PlayMusic("CU1_V1_T12", true);
            // From here on the second act is in play; the counts of destroyed convoys and the
            // player's death test wait for it.
            B(20) = true;
        }
    }
    // Repeated from FirstAct, which is no longer called, so that losses in this act are latched
    // too.
    if (!B(41) && !MU::IsAlive(H(2))) B(41) = true;
    if (!B(42) && !MU::IsAlive(H(3))) B(42) = true;
    // Contact with a convoy breaks its escort up in three steps, 3 s apart.
    struct Contact {
        // The first three are indexes into H, flag, step1 and step2 into B, and due1 and due2 into
        // F.
        int first, flock, groups, flag, step1, step2, due1, due2;
    };
    for (const Contact& c :
         {Contact{34, 33, 73, 36, 43, 44, 9, 10}, Contact{52, 51, 77, 37, 45, 46, 11, 12}}) {
        // Contact at 200 splits groups A and B at once, C after 203 and D after 206. B(21) is
        // required because the convoys do not exist before it.
        if (!B(c.flag) && B(21) && MU::GetDistance(H(0), H(c.flock)) < 400.0f) {
            SplitGroup(c.first, c.flock, c.groups, kGroupA);
            SplitGroup(c.first, c.flock, c.groups, kGroupB);
            MU::RemoveObjectify(H(c.first));
            MarkTransports(c.first, "missions.Tervo2.marker.str0005");
            F(c.due1) = MU::GetTime() + 3.0f;
            B(c.flag) = true;
        }
        if (!B(c.step1) && Passed(c.due1)) {
            SplitGroup(c.first, c.flock, c.groups, kGroupC);
            F(c.due2) = MU::GetTime() + 3.0f;
            B(c.step1) = true;
        }
        if (!B(c.step2) && Passed(c.due2)) {
            SplitGroup(c.first, c.flock, c.groups, kGroupD);
            B(c.step2) = true;
        }
    }
    Retaliation(34, 96);
    Retaliation(52, 82);
    if (!B(33) && B(20) &&
        (MU::GetDistance(H(33), "convoy2_warn_spot") < 600.0f ||
         MU::GetDistance(H(51), "convoy3_warn_spot") < 600.0f)) {
        Voice("TBV09_12");
        B(33) = true;
    }
    // Only the first convoy to escape is played.
    struct Escape {
        // The field other names the flag of the rival convoy. It is read before an escape counts,
        // so if both get through in one turn the second convoy, listed first, is the one shown.
        int first, flag, other, cin, overFlag;
        const char *region, *name;
    };
    for (const Escape& e : {Escape{34, 12, 13, 142, 69, "convoy2_fail_spot", "convoy2_cin"},
                            Escape{52, 13, 12, 143, 70, "convoy3_fail_spot", "convoy3_cin"}}) {
        if (!B(e.flag) && !B(e.other)) {
            bool escaped = false;
            for (int i = 0; i < 3 && !escaped; ++i) escaped = MU::IsInsideRegion(H(e.first + i), e.region);
            if (escaped) {
                Voice("TBV09_13");
                H(e.cin) = MU::RunCin(e.name, true, true);
                MU::BonusObjectiveFailed(H(95));
                B(e.flag) = true;
                // The same timer as in FirstConvoyEscape, used again to take the force fields
                // away.
                BeginTimer(T(9));
            }
        }
        if (B(e.flag) && T(9) > 2.0f) {
            FireOnce(T(9));
            for (int h : {146, 145}) {
                MU::SetVisible(H(h), false);
                MU::SetCollidable(H(h), false);
            }
        }
        if (!B(e.overFlag) && B(e.flag) && !MU::IsCinRunning(H(e.cin))) {
            MU::FlushSoundQueue();
            F(6) = MU::GetTime() + 0.01f;
            B(e.overFlag) = true;
        }
    }
    if (!B(5) && B(20) && !MU::IsAlive(H(34)) && !MU::IsAlive(H(35)) && !MU::IsAlive(H(36))) {
        // I(0) counts destroyed convoys. B(5) and B(6) make each add 1 once, although its
        // transports stay dead in the turns that follow.
        I(0) = I(0) + 1;
        B(5) = true;
    }
    if (!B(6) && B(20) && !MU::IsAlive(H(52)) && !MU::IsAlive(H(53)) && !MU::IsAlive(H(54))) {
        I(0) = I(0) + 1;
        B(6) = true;
    }
    if (!B(12) && !B(13)) {
        // If both convoys are finished in the same turn the count goes from 0 to 2 and this
        // message is skipped.
        if (!B(7) && I(0) == 1) {
            MU::DisplayText("missions.Tervo2.text.str0003", 6.0f, -1.0f);
            Voice("TBV09_35");
            B(7) = true;
        }
        if (!B(57) && B(20) && !MU::IsAlive(H(0))) {
            MU::BonusObjectiveFailed(H(95));
            F(15) = MU::GetTime() + 3.0f;
            B(57) = true;
        }
        if (!B(8) && I(0) == 2) {
            MU::ObjectiveComplete(H(95));
            F(2) = MU::GetTime() + 1.0f;
            B(8) = true;
        }
    }
    // F(2) stays passed, so Ending is called in each turn until it raises B(22) along with the
    // victory.
    if (!B(22) && Passed(2)) Ending();
}

// The closing cut-scene with the allied column, and the victory at its end.
void Tervo2Script::Ending() {
    if (!B(23)) {
        MU::PlayMusic("CU2_V1_T13_01", true);
        // Keeps the player alive through the cut-scene; a death now would make Closing fail a
        // mission that has been won.
        MU::SetMaxHealth(H(0), 999999.0f);
        MU::SetCurHealth(H(0), 999999.0f);
        MU::SetAlliance(1, 2);
        MU::SetAlliance(1, 3);
        H(168) = Actor("yov_tank_fighter1_player", "EndCinTankPath", "EndCinTank");
        MU::SetVelocForward(H(168), 150.0f);
        // A mate who was lost gets no tank in the closing column.
        if (MU::IsAlive(H(2))) {
            H(169) = Actor("yov_tank_fighter1_player", "EndCinTankPath1", "EndCinTank1");
            MU::SetVelocForward(H(169), 150.0f);
            MU::Goto(H(169), "EndCinTankPath1", true);
        }
        if (MU::IsAlive(H(3))) {
            H(170) = Actor("yov_tank_fighter1_player", "EndCinTankPath2", "EndCinTank2");
            MU::SetVelocForward(H(170), 150.0f);
            MU::Goto(H(170), "EndCinTankPath2", true);
        }
        const char* walkerLabels[6] = {"EndCinWalker",  "EndCinWalker1", "EndCinWalker2",
                                       "EndCinWalker3", "EndCinWalker4", "EndCinWalker5"};
        for (int i = 0; i < 3; ++i)
            H(171 + i) = MU::CreateObjectWithRotation("yov_walk_assault", "EndCinWalkerPath", i,
                                                      walkerLabels[i], 0, -1, -1);
        for (int i = 0; i < 3; ++i)
            H(174 + i) = MU::CreateObjectWithRotation("yov_walk_sixleg", "EndCinWalkerPath1", i,
                                                      walkerLabels[3 + i], 0, -1, -1);
        H(219) = Actor("yov_walk_sixleg", "EndCinSixLegPath", "EndCinSixLeg");
        H(220) = Actor("yov_walk_sixleg", "EndCinSixLegPath1", "EndCinSixLeg1");
        H(177) = Actor("yov_fly_assault", "EndCinTransportLand", "EndCinTransport");
        for (int h : {171, 172, 173, 174, 175, 176, 219, 220, 177, 168, 169, 170})
            MU::OverrideSoundRange(H(h), true);
        MU::SetApplyDynamics(H(177), true);
        MU::Land(H(177), static_cast<const char*>(nullptr), 0, 80.0f);
        for (int i = 0; i < 10; ++i)
            H(179 + i) = Actor("yov_inf_trooper", kTrooperPaths[i], kTrooperLabels[i]);
        MU::Goto(H(168), "EndCinTankPath", true);
        for (int i = 0; i < 3; ++i) MU::Goto(H(171 + i), "EndCinWalkerPath", false);
        for (int i = 0; i < 3; ++i) MU::Goto(H(174 + i), "EndCinWalkerPath1", false);
        MU::Goto(H(219), "EndCinSixLegPath", false);
        MU::Goto(H(220), "EndCinSixLegPath1", false);
        for (int i = 0; i < 10; ++i) MU::Goto(H(179 + i), kTrooperPaths[i], true);
        BeginTimer(T(6));
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        H(84) = MU::RunCin("end_cin", true, true);
        F(3) = MU::GetTime() + 2.0f;
        B(23) = true;
    }
    // About 7 into the cut-scene the tanks are set forward to point 2 of their paths and the
    // landed transport takes off.
    if (T(6) >= 7.0f) {
        FireOnce(T(6));
        MU::MoveObjectWithRotation(H(168), "EndCinTankPath", 2, true);
        MU::MoveObjectWithRotation(H(169), "EndCinTankPath1", 2, true);
        MU::MoveObjectWithRotation(H(170), "EndCinTankPath2", 2, true);
        MU::Goto(H(168), "EndCinTankPath", false);
        MU::Goto(H(169), "EndCinTankPath1", false);
        MU::Goto(H(170), "EndCinTankPath2", false);
        MU::SetApplyDynamics(H(177), true);
        MU::TakeOff(H(177));
    }
    if (!B(24) && Passed(3)) {
        Voice("FRV09_16");
        Voice("LTQ09_17");
        Voice("FRV09_18");
        B(24) = true;
    }
    // Three waves of troopers on a timer nothing begins: they never come.
    if (B(23) && I(2) < 3 && T(8) > 2.0f) {
        static constexpr char kWaves[3] = {'A', 'B', 'C'};
        for (int i = 0; i < 10; ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "%s%c", kTrooperLabels[i], kWaves[I(2)]);
            MU::Goto(Actor("yov_inf_trooper", kTrooperPaths[i], label), kTrooperPaths[i], true);
        }
        I(2) = I(2) + 1;
        T(8) = 0.0f;
        if (I(2) == 3) StopTimer(T(8));
    }
    // B(23) comes first because H(84) holds this cut-scene only after the block above has run.
    if (B(23) && !MU::IsCinRunning(H(84))) {
        MU::FlushSoundQueue();
        MU::MissionSuccess();
        B(22) = true;
    }
}

// Bonuses and failures, decided in every turn of both acts.
void Tervo2Script::Closing() {
    // B(8) and this test fall in the same turn, so the clock is read at the moment of the win. At
    // 360 the bonus is earned. At exactly 361 neither branch applies, and it is lost as soon as
    // the running clock moves on. Setting both flags closes the other outcome.
    if (!B(25) && B(8) && T(1) < 361.0f) {
        MU::DisplayText("missions.Tervo2.text.str0005", 6.0f, -1.0f);
        MU::BonusObjectiveComplete(H(98), true);
        B(52) = true;
        B(25) = true;
    }
    if (!B(52) && B(8) && T(1) > 361.0f) {
        MU::BonusObjectiveFailed(H(98));
        B(25) = true;
        B(52) = true;
    }
    // Latches the loss of each hidden object. The flags go into the checkpoint, so what was
    // destroyed in the first act still counts after a restore.
    for (int i = 0; i < 3; ++i)
        if (!B(29 + i) && !MU::IsAlive(H(85 + i))) B(29 + i) = true;
    const bool allHidden = B(29) && B(30) && B(31);
    if (!B(26) && allHidden) {
        MU::DisplayText("missions.Tervo2.text.str0008", 6.0f, -1.0f);
        MU::BonusObjectiveComplete(H(99), true);
        B(53) = true;
        B(26) = true;
    }
    // Decided when the closing cut-scene starts, which leaves the player the whole mission to find
    // all three.
    if (!B(53) && B(23) && !allHidden) {
        MU::BonusObjectiveFailed(H(99));
        B(26) = true;
        B(53) = true;
    }
    if (!B(27) && B(23) && MU::IsAlive(H(2)) && MU::IsAlive(H(3))) {
        MU::DisplayText("missions.Tervo2.text.str0008", 6.0f, -1.0f);
        MU::BonusObjectiveComplete(H(100), true);
        B(54) = true;
        B(27) = true;
    }
    // Lost as soon as one mate is gone, whereas success above waits for the closing cut-scene with
    // both alive.
    if (!B(54) && (B(41) || B(42))) {
        MU::BonusObjectiveFailed(H(100));
        B(27) = true;
        B(54) = true;
    }
    // Losing one mate costs a bonus, but losing both ends the mission 2 s later. B(15) keeps the
    // test off until the mates made for play exist.
    if (!B(125) && B(15) && !MU::IsAlive(H(2)) && !MU::IsAlive(H(3))) {
        F(21) = MU::GetTime() + 2.0f;
        B(125) = true;
    }
    if (!B(17) && !MU::IsAlive(H(0))) {
        // Closing runs after the acts, so when both see the death in the same turn this replaces
        // the 3 s they have just written to F(15), and the failure comes after 0.5 s.
        F(15) = MU::GetTime() + 0.5f;
        B(17) = true;
    }
    if (!B(59) && Passed(21)) {
        // Added in order to be shown as failed, which tells the player why the mission ends.
        H(14) = MU::AddObjective("missions.Tervo2.objective.str0003");
        MU::BonusObjectiveFailed(H(14));
        MU::MissionFailure();
        B(59) = true;
    }
    // Shares B(59) with the block above, so these two causes report one failure between them.
    if (!B(59) && Passed(15)) {
        MU::MissionFailure();
        B(59) = true;
    }
    if (!B(4) && !B(75) && MU::IsInsideRegion(H(0), "ambush_vo1_trigger")) {
        // The handle is kept so that FirstAct can stop the line if it is still playing after the
        // convoy's cut-scene.
        H(134) = MU::QueueSound("TBV09_08A", 1.0f, 0.0f, 0.0f, "", 0, "");
        B(4) = true;
    }
    // F(6) is written by the missed ambush limit and by an escaped convoy, so both end the mission
    // here.
    if (!B(34) && Passed(6)) {
        MU::MissionFailure();
        B(34) = true;
    }
}
