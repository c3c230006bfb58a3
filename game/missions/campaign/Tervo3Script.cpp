/*
 * Runs one mission as a stage machine: Execute calls one method per turn, chosen by Stage(), and
 * the methods move the mission on by writing Stage(). B holds mostly one-shot latches, T the
 * timers between beats and H the object handles, all shared between methods. The live path is 0,
 * 1, 2, 3, 7, 8, 10, 11, 12, 5, 13, 14, 15, 16. Stages 3, 8 and 5 write the checkpoints 4, 9 and
 * 6, and those numbers are themselves the stages that restore them. Each restore must read its
 * record in the order it was written.
 */
#include "game/missions/campaign/Tervo3Script.h"

#include "game/missions/campaign/Stanzas.h"

#include <cstdio>

using MU = MissionUtility;
using stanza::FireOnce;
using stanza::Voice;

namespace {

// A run of objects the set-up looks up: handles first .. first + count - 1 named by a pattern with
// the numbers from .. from + count - 1, or a single name (count 1, no number).
struct Lookup {
    // The slot in H for the first object; object i of the run goes to slot first + i.
    int first;
    const char* name;
    // With count above 1, name must hold one %d. With count 1 the name is used as it stands and
    // from is ignored.
    int from, count;
};
// In the set-up's order.
constexpr Lookup kLookups[] = {
    {0, "testplayer", 0, 1},
    {16, "opencinsixleg%d", 1, 3},
    {20, "opencinwalker1", 0, 1},
    {21, "opencinwalker2", 0, 1},
    {22, "opencinwalker%d", 4, 4},
    {28, "opencintank%d", 1, 3},
    {33, "opencintobren", 0, 1},
    {26, "opencingunship1", 0, 1},
    {27, "opencingunship2", 0, 1},
    {36, "playertank", 0, 1},
    {37, "squadmate1", 0, 1},
    {40, "squadmate2", 0, 1},
    {41, "tempsquad1", 0, 1},
    {42, "tempsquad2", 0, 1},
    {46, "sixleg%d", 1, 3},
    {49, "a1", 0, 1},
    {50, "a2", 0, 1},
    {51, "b1", 0, 1},
    {52, "b2", 0, 1},
    {53, "c1", 0, 1},
    {54, "c2", 0, 1},
    {55, "trash%d", 1, 12},
    {67, "openingjunk", 0, 1},
    {68, "gtower%d", 1, 7},
    {93, "attack0plim%d", 1, 4},
    {98, "attack0plim%d", 5, 4},
    {103, "attack0fighter%d", 1, 3},
    {107, "attack0fighter%d", 4, 3},
    {111, "attack0fighter%d", 7, 3},
    {120, "attack0assault%d", 1, 3},
    {116, "attack0walker%d", 1, 4},
    {151, "mortar%d", 1, 4},
    {163, "attack1beta%d", 1, 4},
    {156, "attack1assault%d", 1, 3},
    {159, "attack1tread%d", 1, 4},
    {191, "walltower%d", 1, 4},
    {195, "forcewall1", 0, 1},
    {196, "forcewall2", 0, 1},
    {197, "area2wall%d", 1, 6},
    {203, "a2walker%d", 1, 4},
    {211, "a2fighter5", 0, 1},
    {212, "a2walker5", 0, 1},
    {213, "a2assault1", 0, 1},
    {214, "a2assault2", 0, 1},
    {215, "a2waitfighter%d", 1, 9},
    {224, "excavatorwall", 0, 1},
    {241, "pod1", 0, 1},
    {242, "pod2", 0, 1},
    {243, "sgennode", 0, 1},
    {244, "a3sixleg%d", 1, 5},
    {250, "yovwalker%d", 1, 4},
    {254, "c1fighter%d", 1, 3},
    {257, "c1assault1", 0, 1},
    {258, "c1walker1", 0, 1},
    {259, "c1walker2", 0, 1},
    {262, "c2fighter%d", 1, 3},
    {265, "c2assault1", 0, 1},
    {266, "c2walker1", 0, 1},
    {267, "c2walker2", 0, 1},
    {270, "c3walker1", 0, 1},
    {271, "c3walker2", 0, 1},
    {272, "c3tread1", 0, 1},
    {273, "c3tread2", 0, 1},
    {278, "a3mortar%d", 1, 3},
    {285, "a3walker%d", 1, 4},
    {312, "ProtoSkellexShip", 0, 1},
    {235, "protocinsixleg%d", 1, 3},
    {238, "protocinwalker1", 0, 1},
    {239, "protocinwalker2", 0, 1},
    {289, "field", 0, 1},
    {292, "protovorl", 0, 1},
    {304, "ProtovorlWall", 0, 1},
    {316, "Building1", 0, 1},
    {317, "Building2", 0, 1},
    {290, "crane", 0, 1},
};

// The convoy units in the order of the checkpoint record, with their load points.
constexpr int kConvoy[7] = {46, 47, 48, 49, 50, 51, 54};
// Parallel to kConvoy by index: entry 3 puts unit 49 at "lpa1move", entry 6 puts unit 54 at
// "lpc2move". Reordering one array without the other sends units to the wrong points, and
// reordering kConvoy also changes the meaning of records already saved.
constexpr const char* kConvoyLoadPaths[7] = {"lpsixleg1move", "lpsixleg2move", "lpsixleg3move", "lpa1move",
                                             "lpa2move",      "lpb1move",      "lpc2move"};

// The objects of act 1 that both restores take away, in their order.
constexpr int kActOneObjects[] = {191, 192, 193, 194, 159, 160, 161, 162, 156, 157, 158, 163, 164, 165,
                                  166, 116, 117, 118, 119, 120, 121, 122, 64,  65,  60,  61,  56,  58,
                                  62,  63,  57,  197, 198, 199, 200, 201, 202, 68,  69,  70,  71,  72,
                                  73,  74,  103, 104, 105, 107, 108, 109, 111, 112, 113};

// The city's defenders, made by act 2's set-up in this order.
struct Defender {
    // Slot in H that City overwrites with the new object, so later loops over 203 to 223 reach it.
    int handle;
    const char *config, *name;
    Vector at;
    Quat rotation;
};
// Sixteen rows: nine fighters, five walkers and two assault tanks, which City puts on team 2. Slot
// 211 has no row here although City counts it among the defenders; its handle is the one Setup
// looked up.
const Defender kDefenders[] = {
    {215,
     "QOR_tank_fighter",
     "a2waitfighter1",
     {542.3643f, -146.3793f, 739.5773f},
     {0.019174f, 0, -0.999816f, 0}},
    {216,
     "QOR_tank_fighter",
     "a2waitfighter2",
     {691.2083f, -146.3793f, 487.3378f},
     {0.982036f, 0, -0.188692f, 0}},
    {217,
     "QOR_tank_fighter",
     "a2waitfighter3",
     {1287.67f, -146.3793f, 607.1454f},
     {0.69673f, 0, -0.717333f, 0}},
    {218, "QOR_tank_fighter", "a2waitfighter4", {848.0397f, -146.3793f, 452.1049f}, {1, 0, 0, 0}},
    {219,
     "QOR_tank_fighter",
     "a2waitfighter5",
     {942.8873f, -147.5821f, 745.0991f},
     {0.030681f, 0, -0.999529f, 0}},
    {220, "QOR_tank_fighter", "a2waitfighter6", {1041.7f, -146.3793f, 491.8807f}, {1, 0, 0, 0}},
    {221,
     "QOR_tank_fighter",
     "a2waitfighter7",
     {1163.983f, -147.4593f, 722.2642f},
     {0.039116f, 0, -0.999235f, 0}},
    {222, "QOR_tank_fighter", "a2waitfighter8", {1178.805f, -146.2593f, 452.9748f}, {1, 0, 0, 0}},
    {223, "QOR_tank_fighter", "a2waitfighter9", {1408.052f, -147.4593f, 554.9396f}, {1, 0, 0, 0}},
    {203, "QOR_walk_assault", "a2walker1", {688.8218f, -146.9771f, 561.8577f}, {0.999007f, 0, -0.045554f, 0}},
    {204, "QOR_walk_assault", "a2walker2", {1040.299f, -149.0776f, 610.8502f}, {0.999795f, 0, -0.021033f, 0}},
    {205, "QOR_walk_assault", "a2walker3", {876.719f, -147.8203f, 688.9679f}, {0.030694f, 0, -0.999529f, 0}},
    {206,
     "QOR_walk_assault",
     "a2walker4",
     {1209.892f, -149.1266f, 660.7916f},
     {0.689751f, -0.006129f, -0.724021f, 0.000154f}},
    {212,
     "QOR_walk_assault",
     "a2walker5",
     {1444.539f, -147.5173f, 551.3286f},
     {0.715541f, -0.018033f, -0.698313f, 0.008142f}},
    {213,
     "QOR_tank_assault",
     "a2assault1",
     {1354.286f, -132.5539f, 518.7884f},
     {0.99317f, -0.091773f, -0.055959f, 0.045383f}},
    {214,
     "QOR_tank_assault",
     "a2assault2",
     {1335.032f, -144.931f, 690.3589f},
     {0.039168f, 0.000942f, -0.999232f, -0.000037f}},
};

// Objects act 3 and the boss stages make at fixed places.
struct Placed {
    // Slot in H that receives the created object.
    int handle;
    const char *config, *name;
    // Team at creation. The 0 used in most rows is a parked state: ExcavationSetUp, NodeFalls or
    // MidCutSceneEnd later moves such units to the team they fight on.
    int team;
    Vector at;
    Quat rotation;
};
// Made when the mid cut-scene starts. The three a3fighter rows are created on team 8 straight
// away; the team 0 rows wait for ExcavationSetUp (team 8) or, for 244 to 248, for NodeFalls (team
// 7).
const Placed kMidCutScenePlaced[] = {
    {244,
     "YOV_walk_sixleg",
     "a3sixleg1",
     0,
     {2700.45f, -151.9215f, 1403.199f},
     {0.098802f, 0, -0.995107f, 0}},
    {245,
     "YOV_walk_sixleg",
     "a3sixleg2",
     0,
     {2659.369f, -144.9856f, 1414.202f},
     {0.118629f, 0, -0.992939f, 0}},
    {246,
     "YOV_walk_sixleg",
     "a3sixleg3",
     0,
     {2687.422f, -153.6897f, 1473.208f},
     {0.128527f, 0, -0.991706f, 0}},
    {247,
     "YOV_walk_assault",
     "a3sixleg4",
     0,
     {2680.051f, -152.9765f, 1337.656f},
     {0.070903f, 0, -0.997483f, 0}},
    {248,
     "YOV_walk_assault",
     "a3sixleg5",
     0,
     {2652.93f, -151.7398f, 1341.254f},
     {0.110629f, 0, -0.993862f, 0}},
    {275,
     "QOR_tank_fighter",
     "a3fighter1",
     8,
     {2343.63f, -145.6825f, 705.4433f},
     {0.6896f, 0, -0.724193f, 0}},
    {276,
     "QOR_tank_fighter",
     "a3fighter2",
     8,
     {2294.394f, -147.2892f, 639.167f},
     {0.723739f, 0, -0.690077f, 0}},
    {277,
     "QOR_tank_fighter",
     "a3fighter3",
     8,
     {2350.925f, -146.0071f, 575.4175f},
     {0.717915f, 0, -0.696134f, 0}},
    {279, "QOR_tank_mortar", "a3mortar2", 0, {2577.781f, -152.4134f, 41.32336f}, {1, 0, 0, 0}},
    {280,
     "QOR_tank_mortar",
     "a3mortar3",
     0,
     {3059.795f, -152.6932f, 665.6768f},
     {0.660181f, 0, -0.751107f, 0}},
    {285,
     "QOR_walk_assault",
     "a3walker1",
     0,
     {2525.711f, -138.0627f, 974.2963f},
     {0.371707f, 0, -0.92835f, 0}},
    {286,
     "QOR_walk_assault",
     "a3walker2",
     0,
     {2587.427f, -140.417f, 931.8444f},
     {0.228819f, 0, -0.973469f, 0}},
    {258, "QOR_walk_assault", "c1walker1", 0, {2466.286f, -150.777f, 66.10798f}, {1, 0, 0, 0}},
    {259, "QOR_walk_assault", "c1walker2", 0, {2534.321f, -150.9433f, 66.91845f}, {1, 0, 0, 0}},
    {254, "QOR_tank_fighter", "c1fighter1", 0, {2448.371f, -149.4187f, 100.1646f}, {1, 0, 0, 0}},
    {255, "QOR_tank_fighter", "c1fighter2", 0, {2548.163f, -149.9904f, 99.31116f}, {1, 0, 0, 0}},
    {257, "QOR_tank_assault", "c1assault1", 0, {2499.698f, -148.6912f, 99.26151f}, {1, 0, 0, 0}},
};
// The rest of the excavation's garrison, made in MidCutSceneEnd rather than with the rows above.
// ExcavationSetUp needs both tables done, because it gives orders to units from each and builds
// flock 268 from 265, 266 and 267 here.
const Placed kMidCutSceneEndPlaced[] = {
    {278,
     "QOR_tank_mortar",
     "a3mortar1",
     0,
     {2852.516f, -152.2893f, 1044.839f},
     {0.426582f, 0, -0.904449f, 0}},
    {287,
     "QOR_walk_assault",
     "a3walker3",
     0,
     {2619.979f, -141.4795f, 310.6019f},
     {0.91726f, 0, -0.39838f, 0}},
    {288,
     "QOR_walk_assault",
     "a3walker4",
     0,
     {2524.992f, -140.2945f, 238.8197f},
     {0.9394f, 0, -0.342836f, 0}},
    {266,
     "QOR_walk_assault",
     "c2walker1",
     0,
     {2894.575f, -141.2173f, 934.8691f},
     {0.46258f, 0, -0.886577f, 0}},
    {267,
     "QOR_walk_assault",
     "c2walker2",
     0,
     {2858.318f, -141.4944f, 999.5267f},
     {0.417475f, 0, -0.908688f, 0}},
    {262,
     "QOR_tank_fighter",
     "c2fighter1",
     0,
     {2855.904f, -142.8522f, 896.7696f},
     {0.488889f, 0, -0.872346f, 0}},
    {263,
     "QOR_tank_fighter",
     "c2fighter2",
     0,
     {2808.12f, -151.0591f, 992.1725f},
     {0.488889f, 0, -0.872346f, 0}},
    {265,
     "QOR_tank_assault",
     "c2assault1",
     0,
     {2830.915f, -145.9812f, 940.1648f},
     {0.478821f, 0, -0.877913f, 0}},
};
const Placed kBossCutScenePlaced[] = {
    {235,
     "YOV_walk_sixleg",
     "protocinsixleg1",
     1,
     {2451.615f, -152.3395f, 822.0248f},
     {-0.039035f, 0, -0.999239f, 0}},
    {236, "YOV_walk_sixleg", "protocinsixleg2", 1, {2451.12f, -151.7488f, 865.7726f}, {0.000772f, 0, -1, 0}},
    {237,
     "YOV_walk_sixleg",
     "protocinsixleg3",
     1,
     {2494.234f, -152.101f, 885.9937f},
     {0.070946f, 0, -0.997481f, 0}},
    {238,
     "YOV_walk_assault",
     "protocinwalker1",
     1,
     {2477.05f, -152.5583f, 855.3657f},
     {-0.069663f, 0, -0.997571f, 0}},
    {239,
     "YOV_walk_assault",
     "protocinwalker2",
     1,
     {2467.693f, -152.451f, 902.3323f},
     {-0.04935f, 0, -0.998783f, 0}},
};
// Shared by Excavation, which swaps the live crane for its wreck, and BossCutSceneSetUp, which
// makes the wreck again after a restore. The boss fight's explosions and its "deadcrane" points
// and areas are placed around this one spot.
constexpr Vector kDeadCraneAt(2612.425f, -152.5898f, 619.6257f);
constexpr Quat kDeadCraneRotation(0.659828f, 0, -0.751416f, 0);

// The wheeled tanks' flocks of act 1: three units each (path, point, name) in creation order, the
// leader and the other members by their place in that order.
struct WheeledUnit {
    const char* path;
    // Point of the path the unit is created at; the rear waves take points 0, 1 and 2 of one path.
    int point;
    const char* name;
};
struct Wheeled {
    // Slot of the flock, then slot of its first unit; the units fill first, first + 1 and first +
    // 2.
    int flock, first;
    WheeledUnit units[3];
    // Places within units, not handles. In the first row leader 1 is slot 169 and members 2 and 0
    // are slots 170 and 168, joined in that order.
    int leader, members[2];
    float separation;
    // False for the fifth row alone: Convoy marks slots 184 to 186 itself once the convoy comes
    // within 650 of that flock.
    bool marked;
};
// Indexed by WheeledFlock's argument, and Convoy uses the fixed slots of the rows in its own
// tests, so a changed row needs the matching numbers there changed too.
constexpr Wheeled kWheeled[6] = {
    {167,
     168,
     {{"wheelspawnpath", 0, "attack2wheel1"},
      {"wheelspawnpath", 1, "attack2wheel2"},
      {"wheelspawnpath", 2, "attack2wheel3"}},
     1,
     {2, 0},
     0.8f,
     true},
    {171,
     172,
     {{"wheelspawnleftb", 0, "attack2wheel4"},
      {"wheelspawnleftpath", 0, "attack2wheel5"},
      {"wheelspawnleftc", 0, "attack2wheel6"}},
     1,
     {0, 2},
     1.0f,
     true},
    {175,
     176,
     {{"wheelspawnrightb", 0, "attack2wheel7"},
      {"wheelspawnrightpath", 0, "attack2wheel8"},
      {"wheelspawnrightc", 0, "attack2wheel9"}},
     1,
     {0, 2},
     1.0f,
     true},
    {179,
     180,
     {{"wheelspawnleftpath", 0, "attack2wheel10"},
      {"wheelspawnleftb", 0, "attack2wheel11"},
      {"wheelspawnleftc", 0, "attack2wheel12"}},
     0,
     {1, 2},
     1.0f,
     true},
    {183,
     184,
     {{"wheelspawnpath", 0, "attack2wheel13"},
      {"wheelspawnpath", 1, "attack2wheel14"},
      {"wheelspawnpath", 2, "attack2wheel15"}},
     1,
     {2, 0},
     0.8f,
     false},
    {187,
     188,
     {{"wheelspawnrightpath", 0, "attack2wheel16"},
      {"wheelspawnrightb", 0, "attack2wheel17"},
      {"wheelspawnrightc", 0, "attack2wheel18"}},
     0,
     {1, 2},
     1.0f,
     true},
};

// The hidden armoured group's seven units, in the order the stanzas name them.
constexpr int kHiddenGroup[7] = {120, 121, 122, 116, 117, 118, 119};

// Makes a cut-scene figure on team 0 at point 0 of a path. Figures that need another team or
// point, such as the trooper in Ending, call CreateObjectWithRotation directly.
int Actor(const char* config, const char* path, const char* label) {
    return MU::CreateObjectWithRotation(config, path, 0, label, 0, -1, -1);
}

// Returns the handle without storing it. Callers assign it to H(p.handle), or later code would
// still address whatever that slot held before.
int Make(const Placed& p) {
    return MU::CreateObject(p.config, p.at, p.name, p.team, -1, p.rotation, -1);
}

// Kills by damage instead of removing. The amount has to exceed the health the script hands out to
// things it later destroys: slot 64 is raised to 99999 and the wall pieces to 9999, both well
// below 999999.
void Destroy(int handle) {
    MU::DamageObject(handle, 999999.0f, 999999.0f);
}

// Starts a one-off sound tied to no object (handle 0). The factory loop in ExcavationSetUp uses
// the same call with true as its second argument and keeps the handle so that it can be stopped.
void StartLine(const char* line) {
    MU::StartSound(line, false, 1.0f, 0.0f, 0.0f, "", 0, "");
}

} // namespace

// Fills the handle slots before the first turn and puts the latches in their starting state. B(37)
// makes Execute run FirstTurn. The others belong to AttackRows: B(13), for one, must start true,
// because a false value there damages the player at once with no distance check.
void Tervo3Script::Setup() {
    for (int b : {11, 12, 13, 14, 16, 37}) B(b) = true;
    for (const Lookup& l : kLookups) {
        // Row {98, "attack0plim%d", 5, 4} fills H(98) to H(101) with attack0plim5 to attack0plim8.
        // For a single name the formatted buffer is ignored and the table's own string is used.
        for (int i = 0; i < l.count; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, l.name, l.from + i);
            H(l.first + i) = MU::GetHandle(l.count == 1 ? l.name : name);
        }
    }
    // Several of these are first created deep into the mission, such as QOR_tank_wheeled in
    // WheeledFlock and QOR_boss_protovorl in BossCutSceneSetUp, so they are loaded up front
    // instead of at that moment.
    for (const char* config :
         {"QOR_boss_protovorl", "QOR_tank_wheeled", "TVX_bldg_forcewall_2_dest", "TVX_bldg_forcewall_3_dest",
          "YOV_tank_fighter1", "YOV_inf_ferrow_cin", "TVX_hover_barge", "TVX_bldg_crane_dest",
          "QOR_inf_oruvek", "QOR_inf_vrok", "YOV_inf_tobren"})
        MU::PreloadConfig(config);
}

// One turn of the mission. The watchers run in every stage, before the stage's own method, so a
// death or the bonus deadline is noticed wherever the mission stands.
void Tervo3Script::Execute() {
    // FirstTurn sets Stage() itself, so the stage it picks already runs in this same turn. It runs
    // before H(35) is filled below and therefore must not use the player's handle.
    if (B(37)) FirstTurn();
    // Read again each turn because the watchers and nearly every stage test or move the player
    // through this slot.
    H(35) = MU::GetPlayerHandle(0);
    Watchers();
    // The cast turns a negative stage into a large number, which lands in default like the other
    // unknown values.
    switch (unsigned(Stage())) {
    case 0:
        OpeningMarches();
        break;
    case 1:
        OpeningCutScene();
        break;
    case 2:
        Convoy();
        break;
    case 3:
        SaveCity(4, 7);
        break;
    case 4:
        RestoreAfterConvoy();
        break;
    case 7:
        City();
        break;
    case 8:
        SaveCity(9, 10);
        break;
    case 9:
        RestoreAfterCity();
        break;
    case 10:
        HandOver();
        break;
    case 11:
        MidCutScene();
        break;
    case 12:
        Excavation();
        break;
    case 5:
        SaveExcavation();
        break;
    case 6:
        RestoreAfterExcavation();
        break;
    case 13:
        BossCutScene();
        break;
    case 14:
        BossFight();
        break;
    case 15:
        AfterBoss();
        break;
    case 16:
        Ending();
        break;
    case 18:
        TestFight();
        break;
    case 19:
        ConvoyLost();
        break;
    case 20:
        TestHandOver();
        break;
    default:
        // Stage 17 and every value above 20 run nothing.
        break;
    }
}

// One-time start, both for a fresh mission and for a load from a checkpoint. It sets relations
// between teams, parks the units that act 1 releases later, and adds the objectives whose handles
// the restores complete or fail. Reading the save point comes last and decides the stage.
void Tervo3Script::FirstTurn() {
    MU::SetMusicLooping(true);
    B(37) = false;
    // Units change sides during the mission by SetTeamNum alone, so every pairing needed later has
    // to be declared here. Examples: teams 3 and 4 are enemies for the hidden group's attack on
    // the convoy, and 7 and 8 are enemies for the fight at the excavation.
    MU::SetEnemies(1, 2);
    MU::SetAlliance(1, 0);
    MU::SetAlliance(2, 0);
    MU::SetEnemies(3, 4);
    // The one-way calls make a pair lopsided: team 3 is neutral towards 2 while 2 treats 3 as an
    // enemy. A two-way call on the same pair placed after them would undo that.
    MU::SetNeutralOneWay(3, 2);
    MU::SetEnemiesOneWay(2, 3);
    MU::SetAlliance(3, 1);
    MU::SetEnemies(1, 4);
    MU::SetAlliance(4, 2);
    MU::SetAlliance(13, 1);
    MU::SetEnemies(13, 2);
    MU::SetAlliance(13, 3);
    MU::SetEnemies(13, 4);
    MU::SetEnemies(13, 5);
    MU::SetEnemiesOneWay(6, 13);
    MU::SetNeutralOneWay(13, 6);
    MU::SetAlliance(11, 13);
    MU::SetEnemies(1, 5);
    MU::SetEnemiesOneWay(5, 3);
    MU::SetNeutralOneWay(3, 5);
    MU::SetAlliance(5, 2);
    MU::SetAlliance(5, 4);
    MU::SetEnemiesOneWay(6, 3);
    MU::SetNeutralOneWay(3, 6);
    MU::SetEnemies(1, 6);
    MU::SetAlliance(2, 6);
    MU::SetAlliance(4, 6);
    MU::SetAlliance(5, 6);
    MU::SetAlliance(1, 11);
    MU::SetAlliance(3, 11);
    MU::SetEnemies(11, 2);
    MU::SetAllianceOneWay(6, 11);
    MU::SetEnemiesOneWay(11, 6);
    MU::SetEnemies(11, 5);
    MU::SetEnemies(11, 4);
    MU::SetEnemies(7, 8);
    MU::SetEnemiesOneWay(7, 2);
    MU::SetNeutralOneWay(2, 7);
    MU::SetAlliance(1, 7);
    MU::SetNeutral(7, 10);
    MU::SetEnemies(1, 8);
    MU::SetAlliance(2, 8);
    MU::SetAlliance(8, 10);
    MU::SetNeutral(2, 10);
    MU::SetEnemies(1, 10);
    MU::SetCurHealth(H(37), 9999.0f);
    MU::SetCurHealth(H(40), 9999.0f);
    // Last announced size of the convoy flock. ConvoySetUp builds it from a leader and six
    // members, so 7 means no losses; Convoy compares the live count with this value.
    I(2) = 7;
    MU::Stop(H(151));
    MU::Stop(H(152));
    // An attack range of 1 keeps a unit from engaging in practice. Convoy gives 151 and 152 a
    // range of 900 when it sends them out.
    for (int h : {151, 152, 153}) MU::SetAttackRange(H(h), 1);
    for (int h = 116; h <= 119; ++h) MU::SetVelocForward(H(h), 7.0f);
    for (int h = 163; h <= 166; ++h) MU::Stop(H(h));
    // These seven tanks form flock 155, which Convoy later asks about as a whole: its loss sends
    // the convoy on, and its units must be gone before the arrival counts.
    H(155) = MU::CreateFlock();
    for (int h : {157, 156, 158, 159, 160, 161, 162}) MU::AddFlockMember(H(155), H(h));
    MU::Stop(H(155));
    for (int h = 156; h <= 162; ++h) MU::SetCurHealth(H(h), 1000.0f);
    for (int h = 156; h <= 162; ++h) MU::SetMaxHealth(H(h), 1000.0f);
    for (int h = 156; h <= 162; ++h) MU::Stop(H(h));
    // The convoy's leader holds its fire until Convoy starts the march and raises this to 550.
    MU::SetAttackRange(H(46), 1);
    MU::Stop(H(292));
    MU::StartAmbiences("AmbTervo_rain01_pl2", "AmbTervo_desert_stinger01", 10.0f, 30.0f);
    // The second and third fighter waves of act 1 already exist but are invisible and off the
    // radar. Convoy reveals each one, with a team, when the wave before it takes its first loss.
    const int hidden[6] = {111, 112, 113, 107, 108, 109};
    for (int h : hidden) MU::SetVisible(H(h), false);
    for (int h : hidden) MU::SetOnRadar(H(h), false);
    MU::SetSquadAttackSound("squad_attacktarget_tobren");
    MU::SetSquadBreakSound("squad_breakandattack_tobren");
    MU::SetSquadHoldSound("squad_holdposition_tobren");
    MU::SetSquadRegroupSound("squad_regroup_tobren");
    MU::SetSquadInvalidSound("squad_invalidtarget_tobren");
    // Added on every start, loads included, since the restores call ObjectiveComplete or
    // BonusObjectiveFailed on these handles.
    H(6) = MU::AddObjective("missions.Tervo3.objective.str0000");
    H(13) = MU::AddBonusObjective("missions.Tervo3.bonus.str0003");
    H(12) = MU::AddBonusObjective("missions.Tervo3.bonus.str0004");
    H(11) = MU::AddBonusObjective("missions.Tervo3.bonus.str0007");
    // The checkpoint numbers 4, 9 and 6 are the numbers of the restoring stages, so no mapping is
    // needed. Changing a case in Execute means changing the matching save call too.
    Stage() = MU::MidMissionGetSavePoint();
}

// Three checks that do not depend on the stage: the player's death, the failure that follows it,
// and the time limit of a bonus objective.
void Tervo3Script::Watchers() {
    // Stands ahead of the death check, so the failure comes on a later turn, once H(1) holds the
    // running cut-scene. It waits for both more than 2 s and the end of that cut-scene.
    if (!B(127) && B(115) && T(26) > 2.0f && !MU::IsCinRunning(H(1))) {
        MU::MissionFailure();
        B(127) = true;
    }
    if (!B(115) && !MU::IsAlive(H(35))) {
        MU::FlushSoundQueue();
        MU::RemoveSquadMember(H(38), H(40));
        MU::RemoveSquadMember(H(38), H(37));
        H(1) = MU::RunCin("deathcin", true, true);
        BeginTimer(T(26));
        // The boss fight, stage 14, is the one stage in which the death has no spoken line.
        if (Stage() != 14) StartLine("TBV09_11Z");
        B(115) = true;
    }
    // B(4) and B(5) are also set by BossFight when the boss dies, so once the bonus is settled
    // there this limit can no longer fail it.
    if (!B(4) && !B(5) && MU::GetGameClock() > 720.0f) {
        MU::BonusObjectiveFailed(H(11));
        B(5) = true;
        B(4) = true;
    }
}

// Forms three flocks of scenery units and sends them marching, then moves straight on to stage 1.
// It runs for one turn, so the march is under way when the cut-scene starts.
void Tervo3Script::OpeningMarches() {
    H(32) = MU::CreateFlock(H(26), FORMATION_COLUMN);
    MU::SetFlockSeparation(H(32), 0.4f);
    MU::AddFlockMember(H(32), H(27));
    MU::Goto(H(32), "opencingunshippath1", true);
    H(19) = MU::CreateFlock(H(16), FORMATION_OFFSETS);
    MU::SetFlockSeparation(H(19), 0.4f);
    // Places are given relative to the leader H(16): the two other six-legged walkers at 50 and
    // 100 on one axis, and four walkers in two pairs at 30 and 90 on the same axis, off to one
    // side.
    MU::AddFlockMember(H(19), H(17), Vector(0, 0, 50));
    MU::AddFlockMember(H(19), H(18), Vector(0, 0, 100));
    MU::AddFlockMember(H(19), H(22), Vector(-60, 0, 30));
    MU::AddFlockMember(H(19), H(23), Vector(-35, 0, 30));
    MU::AddFlockMember(H(19), H(24), Vector(-60, 0, 90));
    MU::AddFlockMember(H(19), H(25), Vector(-35, 0, 90));
    MU::Goto(H(19), "opencinsixlegpath1", 1);
    MU::SetVelocForward(H(33), 60.0f);
    H(34) = MU::CreateFlock(H(33), FORMATION_COLUMN);
    MU::SetFlockSeparation(H(34), 0.5f);
    MU::AddFlockMember(H(34), H(20));
    MU::AddFlockMember(H(34), H(21));
    MU::Goto(H(34), "opencintobrenpath1", true);
    Stage() = 1;
}

// Starts the cut-scene once, plays timed beats while it runs, and clears everything away when it
// ends. The beats hang on shot numbers from GetCinId and on timers; the ending does not depend on
// them, so it leaves the same state even if some beats did not come.
void Tervo3Script::OpeningCutScene() {
    // Set-up and the first IsCinRunning test below happen in the same turn, so H(14) must be
    // assigned in this block before that test is reached.
    if (!B(33)) {
        H(303) = Actor("YOV_tank_fighter1", "OpenCinplayerPath", "OpenCinPlayer");
        H(302) = Actor("YOV_tank_fighter1", "OpenCinSquadmate1Path", "OpenCinSquadMate1");
        H(301) = Actor("YOV_inf_ferrow_cin", "OpenCinFerrowPath", "OpenCinFerrow");
        H(300) = Actor("YOV_inf_tobren_cin", "OpenCinTobrenPath", "OpenCinTobren");
        H(293) = Actor("YOV_walk_sixleg", "OpenCinWalkerPath", "OpenCinWalker");
        H(294) = Actor("YOV_walk_sixleg", "OpenCinWalkerPath1", "OpenCinWalker1");
        H(295) = Actor("YOV_walk_assault", "OpenCinWalkerPath2", "OpenCinWalker2");
        for (int h : {303, 302, 301, 300, 293, 294, 295}) MU::OverrideSoundRange(H(h), true);
        MU::Goto(H(293), "OpenCinWalkerPath", true);
        MU::Goto(H(294), "OpenCinWalkerPath1", true);
        MU::Goto(H(295), "OpenCinWalkerPath2", true);
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        BeginTimer(T(22));
        H(14) = MU::RunCin("opencin", true, true);
        MU::PlayMusic("CU5_V2_T01", true);
        MU::SetAltitude(H(302), 6.2f);
        MU::SetCollidable(H(300), false);
        MU::SetCollidable(H(301), false);
        B(33) = true;
    }
    if (!B(124)) {
        // These two walkers join 4 s after the start instead of with the first three.
        if (!B(113) && T(22) > 4.0f) {
            H(297) = Actor("YOV_walk_assault", "OpenCinWalkerPath4", "OpenCinWalker4");
            H(298) = Actor("YOV_walk_assault", "OpenCinWalkerPath5", "OpenCinWalker5");
            MU::OverrideSoundRange(H(297), true);
            MU::OverrideSoundRange(H(298), true);
            MU::Goto(H(297), "OpenCinWalkerPath4", true);
            MU::Goto(H(298), "OpenCinWalkerPath5", true);
            StopTimer(T(22));
            B(113) = true;
        }
        if (!B(116) && MU::GetCinId(H(14)) == 2) {
            BeginTimer(T(27));
            B(116) = true;
        }
        // The handle of the first line is kept in H(15) so that the end of the cut-scene can stop
        // it. Each line is tied to the figure that speaks it.
        if (T(27) > 3.0f) {
            H(15) = MU::QueueSound("FRV10_01", 1.0f, 0.0f, 0.0f, "", H(301), "talk01");
            MU::QueueSound("TBV10_16", 1.0f, 0.0f, 0.0f, "", H(300), "talk01");
            FireOnce(T(27));
        }
        // Starts a chain counted from shot 5: after 4 s figure 300 leaves, 2 s later 301 changes
        // path, at 7 s the walkers are removed and 302 moves off, and at 9 s 301 is removed and
        // 303 follows 302.
        if (!B(114) && MU::GetCinId(H(14)) == 5) {
            BeginTimer(T(23));
            B(114) = true;
        }
        if (T(23) > 4.0f) {
            MU::Goto(H(300), "OpenCinTobrenPath", true);
            FireOnce(T(23));
            BeginTimer(T(24));
            BeginTimer(T(25));
        }
        if (T(24) > 3.0f) {
            for (int h : {293, 294, 295, 297, 298, 300}) MU::RemoveObject(H(h));
            MU::Goto(H(302), "OpenCinSquadmate1Path", true);
            FireOnce(T(24));
        }
        if (!B(121) && T(25) > 2.0f) {
            MU::Goto(H(301), "OpenCinFerrowPath1", true);
            B(121) = true;
        }
        // T(25) serves both the 2 s and the 5 s beat, so it is not handed to FireOnce until the
        // second. B(121) keeps the order: figure 301 is sent off before it is removed.
        if (T(25) > 5.0f && B(121)) {
            MU::RemoveObject(H(301));
            MU::Follow(H(303), H(302));
            FireOnce(T(25));
        }
    }
    // Takes away every figure whether or not a beat removed it earlier, restores the fog and sets
    // the player and both squadmates up for act 1.
    if (!MU::IsCinRunning(H(14))) {
        MU::FlushSoundQueue();
        B(124) = true;
        for (int h : {302, 301, 300, 293, 294, 295, 297, 298, 303}) MU::RemoveObject(H(h));
        MU::MoveObjectWithRotation(H(35), "firstmoveplayer", 0, true);
        MU::SetTeamNum(H(37), 1);
        MU::SetTeamNum(H(40), 1);
        MU::SetOriginalFog(0.1f);
        MU::StopSound(H(15));
        Stage() = 2;
    }
}

// Writes a checkpoint: the player, seven alive flags in kConvoy order, then the clock in T(15). It
// serves stage 3 with (4, 7) and stage 8 with (9, 10). LoadConvoy and the two restores depend on
// exactly this order.
void Tervo3Script::SaveCity(int savePoint, int next) {
    MU::MidMissionSavePlayer(savePoint);
    for (int h : kConvoy) MU::MidMissionSave(MU::IsAlive(H(h)));
    MU::MidMissionSave(float(T(15)));
    // Goes past the restoring stage, since the live mission still has its state: after saving
    // point 4 the next stage is 7, not 4.
    Stage() = next;
}

// Removes what act 1 would have used up, for a load that skips that act. Wall 196 is not in the
// list; the restores destroy it themselves, as it falls at the end of the convoy stage.
void Tervo3Script::RemoveActOne() {
    for (int h : kActOneObjects) MU::RemoveObject(H(h));
}

// Reads the seven flags written by SaveCity and puts each survivor at its load point, or removes
// the unit. It has to read all seven even after finding a dead one, because the clock follows them
// in the record. With unit 48 alone marked dead, 48 is removed, the other six are placed and the
// result is false.
bool Tervo3Script::LoadConvoy() {
    bool allAlive = true;
    for (int i = 0; i < 7; ++i) {
        // Starts false so that a value the load leaves untouched counts as a lost unit.
        bool alive = false;
        MU::MidMissionLoad(alive);
        const int unit = H(kConvoy[i]);
        if (alive) {
            MU::MoveObjectWithRotation(unit, kConvoyLoadPaths[i], 0, true);
            MU::Stop(unit);
        } else {
            MU::RemoveObject(unit);
        }
        allAlive = allAlive && alive;
    }
    return allAlive;
}

// Settles the convoy bonus after a load. B(7) carries the result onward to SaveExcavation. The
// restores pass false to BonusObjectiveComplete, where the completions during play pass true.
void Tervo3Script::ConvoyBonus(bool allAlive) {
    if (allAlive) {
        MU::BonusObjectiveComplete(H(13), false);
        B(7) = true;
    } else {
        MU::BonusObjectiveFailed(H(13));
    }
}

// Rebuilds the state at the end of act 1 from checkpoint 4 and enters the city. The player, the
// convoy flags and the clock are read in SaveCity's order; the calls between them read nothing
// from the record.
void Tervo3Script::RestoreAfterConvoy() {
    MU::MidMissionLoadPlayer();
    Destroy(H(196));
    RemoveActOne();
    const bool allAlive = LoadConvoy();
    float clock = float(T(15));
    MU::MidMissionLoad(clock);
    // Stopping first, then assigning, then resuming lets the clock go on from the saved time. The
    // city counts towards it, so it runs again at once here.
    StopTimer(T(15));
    T(15) = clock;
    ResumeTimer(T(15));
    MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
    // City would otherwise add this region a second time when the player crosses
    // "cityturntrigger".
    B(97) = true;
    MU::MoveObjectWithRotation(H(35), "playerloadpoint1", 0, true);
    MU::MoveObjectWithRotation(H(37), "squad1wait", 0, true);
    MU::Stop(H(37));
    MU::MoveObjectWithRotation(H(40), "squad2wait", 0, true);
    MU::Stop(H(40));
    MU::ObjectiveComplete(H(6));
    ConvoyBonus(allAlive);
    Stage() = 7;
}

// Act 2: makes the defenders once, reacts to the areas the player enters, and ends 4 s after the
// last defender falls. It is entered both from the live save and from RestoreAfterConvoy, so its
// set-up may not rely on anything act 1 left behind.
void Tervo3Script::City() {
    if (!B(90)) {
        H(7) = MU::AddObjective("missions.Tervo3.objective.str0001");
        MU::DisplayText("missions.Tervo3.text.str0002", 10.0f, -1.0f);
        for (const Defender& d : kDefenders)
            H(d.handle) = MU::CreateObject(d.config, d.at, d.name, 2, -1, d.rotation, -1);
        // The object is removed before its config is evicted; NodeFalls keeps the same order for
        // the force field.
        MU::RemoveObject(H(67));
        MU::EvictConfig("TVX_prop_hulk_10");
        for (int h = 203; h <= 206; ++h) {
            MU::SetVelocForward(H(h), 10.0f);
            MU::SetAttackRange(H(h), 150);
        }
        // These four stay where they are until the player reaches "city4", where they are switched
        // to MU::Wait.
        for (int h : {211, 212, 213, 214}) MU::Stop(H(h));
        MU::PlayMusic("CU6_V2_T03", true);
        Voice("TBV10_39");
        Voice("FRV09_11V");
        Voice("TBV09_11W");
        B(90) = true;
    }
    // Closes the way back once the player is inside and takes down the marker that EndOfConvoy put
    // on the city.
    if (!B(97) && MU::IsInsideRegion(H(35), "cityturntrigger")) {
        MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
        MU::RemoveObjectify("cityobjectify", 0);
        B(97) = true;
    }
    // Entering "city2" brings a fighter from behind and turns on the replacements below. "city3"
    // clears both latches, so a return to "city2" starts it again.
    if (!B(91) && MU::IsInsideRegion(H(35), "city2")) {
        H(207) = MU::CreateObject("QOR_tank_fighter", "area2rearspawn", "a2fighter1", 2, -1, -1);
        MU::Patrol(H(207), "forwardleft1", 50.0f, true);
        // Between the two flag calls an order is queued behind the current one, so the attack
        // comes after the patrol instead of replacing it. The same bracket is used throughout for
        // a move followed by Stop.
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(207), H(35), true, true, false, false);
        MU::SetQueueFlag(false);
        B(92) = true;
        B(91) = true;
    }
    // While B(92) is set, a lost H(210) is replaced at once, without a limit on the number. This
    // stands before the clear check, so that check finds a new fighter until "city3" switches the
    // replacements off.
    if (B(92) && !MU::IsAlive(H(210))) {
        H(210) = MU::CreateObject("QOR_tank_fighter", "forwardleft3", 12, "a2fighter4", 2, -1, Quat(), -1);
        MU::Patrol(H(210), "backleft2", 50.0f, false);
        MU::SetQueueFlag(true);
        MU::Patrol(H(210), "backleft2", 50.0f, false);
        MU::SetQueueFlag(false);
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(210), H(35), true, true, false, false);
        MU::SetQueueFlag(false);
    }
    if (MU::IsInsideRegion(H(35), "city3")) {
        B(92) = false;
        B(91) = false;
    }
    if (!B(93) && MU::IsInsideRegion(H(35), "city4")) {
        for (int h : {211, 212, 213, 214}) MU::Wait(H(h));
        B(93) = true;
    }
    if (!B(96)) {
        bool cleared = true;
        for (int h :
             {203, 204, 205, 206, 207, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223})
            cleared = cleared && !MU::IsAlive(H(h));
        if (cleared) {
            MU::ObjectiveComplete(H(7));
            BeginTimer(T(21));
            B(96) = true;
        }
    }
    // T(15) is stopped before the save, so the time stored for checkpoint 9 is the time at which
    // the city was cleared.
    if (T(21) > 4.0f) {
        StopTimer(T(15));
        Stage() = 8;
    }
}

// Like RestoreAfterConvoy, but for a cleared city: it also removes defender 211 and both adds and
// completes the city's objective, since City, which normally adds it, does not run in this load.
void Tervo3Script::RestoreAfterCity() {
    Destroy(H(196));
    RemoveActOne();
    MU::RemoveObject(H(211));
    MU::MidMissionLoadPlayer();
    const bool allAlive = LoadConvoy();
    float clock = float(T(15));
    MU::MidMissionLoad(clock);
    // The clock is set but left stopped. MidCutSceneEnd resumes it, as it does in a mission played
    // straight through.
    StopTimer(T(15));
    T(15) = clock;
    MU::MoveObjectWithRotation(H(35), "playerloadpoint1", 0, true);
    MU::MoveObjectWithRotation(H(37), "squad1wait", 0, true);
    MU::Stop(H(37));
    MU::MoveObjectWithRotation(H(40), "squad2wait", 0, true);
    MU::Stop(H(40));
    MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
    MU::ObjectiveComplete(H(6));
    H(7) = MU::AddObjective("missions.Tervo3.objective.str0001");
    MU::ObjectiveComplete(H(7));
    ConvoyBonus(allAlive);
    Stage() = 10;
}

// Meeting point of the live path and RestoreAfterCity. The range 203 to 223 also takes in 207 to
// 210, where City keeps the fighters it makes on the way. The player and squadmates are then
// placed for the mid cut-scene.
void Tervo3Script::HandOver() {
    for (int h = 203; h <= 223; ++h) MU::RemoveObject(H(h));
    MU::MoveObjectWithRotation(H(35), "midcinplayermove", 0, true);
    MU::MoveObjectWithRotation(H(40), "midcin1squad1move", 0, true);
    MU::MoveObjectWithRotation(H(37), "midcin1squad2move", 0, true);
    MU::SetVelocForward(H(37), 20.0f);
    MU::SetVelocForward(H(40), 20.0f);
    MU::Goto(H(40), "midcin1squad1move", true);
    MU::SetQueueFlag(true);
    MU::Stop(H(40));
    MU::SetQueueFlag(false);
    MU::Goto(H(37), "midcin1squad2move", true);
    MU::SetQueueFlag(true);
    MU::Stop(H(37));
    MU::SetQueueFlag(false);
    Stage() = 11;
}

// The losing stage, entered from Convoy 5 s after its last unit fell. The cut-scene starts once,
// and the failure is reported once it has ended.
void Tervo3Script::ConvoyLost() {
    if (!B(36)) {
        H(5) = MU::RunCin("losecinconvoy", true, true);
        Voice("TBV10_36");
        B(36) = true;
    }
    if (!B(1) && B(36) && !MU::IsCinRunning(H(5))) {
        MU::MissionFailure();
        B(1) = true;
    }
}

// Makes the object looked up as "testplayer" the player, once; B(3) turns later turns away.
void Tervo3Script::TestHandOver() {
    if (B(3)) return;
    MU::SetAsPlayer(H(0), 0);
    B(3) = true;
}

// Takes slot numbers, not handles, and looks them up through H. It stops at the first living
// object and gives false for an empty list.
bool Tervo3Script::AnyAlive(std::initializer_list<int> handles) {
    for (int h : handles)
        if (MU::IsAlive(H(h))) return true;
    return false;
}

// The cut-scene before act 3. H(227) to H(231) hold 0 or 1 here and work as latches, unlike the
// other slots, so they must be 0 on entry. H(226) keeps the cut-scene and H(232) and H(233) the
// two spoken lines.
void Tervo3Script::MidCutScene() {
    if (H(227) == 0) {
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        StopTimer(T(15));
        H(226) = MU::RunCin("midcin1", true, true);
        MU::PlayMusic("CU6_V2_T04_02", true);
        MU::SetMaxHealth(H(224), 400.0f);
        MU::SetCurHealth(H(224), 400.0f);
        const char* paths[4] = {"midcin1walker1", "midcin1walker2", "midcin1walker3", "midcin1walker4"};
        const char* names[4] = {"yovwalker1", "yovwalker2", "yovwalker3", "yovwalker4"};
        for (int i = 0; i < 4; ++i) {
            // A reference into the slot, so the new walker replaces the handle Setup looked up and
            // later loops over 250 to 253 find it.
            int& walker = H(250 + i);
            walker = MU::CreateObjectWithRotation("YOV_walk_assault", paths[i], 0, names[i], 1, -1, -1);
            MU::SetVelocForward(walker, 10.0f);
            MU::Goto(walker, paths[i], 1);
            MU::SetQueueFlag(true);
            MU::Stop(walker);
            MU::SetQueueFlag(false);
        }
        for (int h = 250; h <= 253; ++h) MU::OverrideSoundRange(H(h), true);
        for (const Placed& p : kMidCutScenePlaced) H(p.handle) = Make(p);
        H(320) = Actor("TVX_hover_barge", "CraneCinHarvesterPath", "CraneCinHarvester");
        MU::OverrideSoundRange(H(320), true);
        MU::Goto(H(320), "CraneCinHarvesterPath", 0);
        H(227) = 1;
    }
    if (!B(125)) {
        const int shot = MU::GetCinId(H(226));
        // The two lines check each other's handle, so neither is queued while the other is still
        // heard: the first waits for shot 2 or later, the second for shot 4 or later.
        if (H(228) == 0 && shot > 1 && !MU::IsSoundPlaying(H(233))) {
            H(232) = MU::QueueSound("tbv09_11x", 1.0f, 0.0f, 0.0f, "", 0, "");
            H(228) = 1;
        }
        if (H(229) == 0 && shot > 3 && !MU::IsSoundPlaying(H(232))) {
            H(233) = MU::QueueSound("tbv09_11y", 1.0f, 0.0f, 0.0f, "", 0, "");
            H(229) = 1;
        }
        if (H(231) == 0 && shot == 8) {
            BeginTimer(T(12));
            H(231) = 1;
        }
        // Two seconds into shot 8 the wall goes to team 2, an enemy of the walkers' team 1, and
        // the walkers move off. Its health of 400 was set at the start.
        if (H(230) == 0 && T(12) > 2.0f) {
            MU::SetTeamNum(H(224), 2);
            const char* paths[4] = {"yovwalker1path", "yovwalker2path", "yovwalker3path", "yovwalker4path"};
            for (int i = 0; i < 4; ++i) MU::Goto(H(250 + i), paths[i], 0);
            H(230) = 1;
        }
    }
    if (!MU::IsCinRunning(H(226))) MidCutSceneEnd();
}

// Brings the world to the starting state of act 3 however far the cut-scene got. The wall goes if
// it still stands, and the walkers are put at the start of their paths in case they were not on
// their way.
void Tervo3Script::MidCutSceneEnd() {
    MU::FlushSoundQueue();
    for (const Placed& p : kMidCutSceneEndPlaced) H(p.handle) = Make(p);
    B(125) = true;
    if (MU::IsAlive(H(224))) MU::RemoveObject(H(224));
    MU::RemoveObject(H(320));
    MU::StopSound(H(232));
    MU::StopSound(H(233));
    MU::SetOriginalFog(0.1f);
    MU::SetTeamNum(H(37), 1);
    MU::SetTeamNum(H(40), 1);
    const char* paths[4] = {"yovwalker1path", "yovwalker2path", "yovwalker3path", "yovwalker4path"};
    for (int i = 0; i < 4; ++i) MU::MoveObjectWithRotation(H(250 + i), paths[i], 0, true);
    // On team 7 the walkers remain allies of the player's team 1 and are enemies of team 8, the
    // excavation's garrison.
    for (int h = 250; h <= 253; ++h) MU::SetTeamNum(H(h), 7);
    ResumeTimer(T(15));
    MU::MoveObjectWithRotation(H(35), "area3moveplayer", 0, true);
    MU::MoveObjectWithRotation(H(37), "area3movesquad1", 0, true);
    MU::MoveObjectWithRotation(H(40), "area3movesquad2", 0, true);
    Stage() = 12;
}

// One-time start of act 3, called from the first turn of Excavation: squad, objectives, markers,
// health values, flocks and first orders for both sides.
void Tervo3Script::ExcavationSetUp() {
    MU::AddTurnAroundRegion("excavationturn", "excavationturnpt", nullptr, nullptr, nullptr, nullptr);
    // The convoy is taken away here, so from now on its fate is known only through B(7). That is
    // why SaveExcavation stores that one value instead of seven flags.
    for (int h : {50, 49, 54, 51, 46, 47, 48}) MU::RemoveObject(H(h));
    MU::SetVelocForward(H(37), 85.0f);
    MU::SetVelocForward(H(40), 85.0f);
    // A fresh squad in H(39); the one from act 1, in H(38), was disbanded by EndOfConvoy and does
    // not exist after a load.
    H(39) = MU::CreateSquad(H(35), FORMATION_WEDGE);
    MU::AddSquadMember(H(39), H(37));
    MU::AddSquadMember(H(39), H(40));
    H(240) = MU::StartSound("PropTervo_factory_lp01", true, 1.0f, 0.0f, 0.0f, "", 0, "");
    MU::PlayMusic("CU1_V2_T22", true);
    H(8) = MU::AddObjective("missions.Tervo3.objective.str0005");
    MU::DisplayText("missions.Tervo3.text.str0003", 10.0f, -1.0f);
    H(9) = MU::AddObjective("missions.Tervo3.objective.str0003");
    MU::Objectify(H(241), "missions.Tervo3.marker.str0002", false, true, 0.0f);
    MU::Objectify(H(242), "missions.Tervo3.marker.str0002", false, true, 0.0f);
    MU::Objectify(H(243), "missions.Tervo3.marker.str0003", false, true, 0.0f);
    for (int h : {285, 286, 287, 288, 278, 279, 280, 257, 258, 259, 254, 255, 265, 266, 267, 262, 263})
        MU::SetTeamNum(H(h), 8);
    MU::SetCurHealth(H(41), 999999.0f);
    MU::SetCurHealth(H(42), 999999.0f);
    // Excavation wakes the groups when a pod drops below 1750, that is after more than 250 damage.
    // The two numbers belong together.
    for (int h : {241, 242, 243}) MU::SetMaxHealth(H(h), 2000.0f);
    for (int h : {241, 242, 243}) MU::SetCurHealth(H(h), 2000.0f);
    for (int h = 285; h <= 288; ++h) MU::SetVelocForward(H(h), 6.0f);
    for (int h = 250; h <= 253; ++h) MU::SetVelocForward(H(h), 9.0f);
    MU::SetCurHealth(H(250), 300.0f);
    MU::SetCurHealth(H(251), 300.0f);
    MU::SetCurHealth(H(252), 400.0f);
    MU::SetCurHealth(H(253), 400.0f);
    // Attacker i goes to its path and then attacks walker i: 285 against 250, up to 288 against
    // 253.
    const char* attackPaths[4] = {"a3walker1path", "a3walker2path", "a3walker3path", "a3walker4path"};
    for (int i = 0; i < 4; ++i) {
        MU::Goto(H(285 + i), attackPaths[i], true);
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(285 + i), H(250 + i), true, true, false, false);
        MU::SetQueueFlag(false);
    }
    for (int h : {278, 279, 280}) MU::Stop(H(h));
    // Held at range 1 here; Excavation raises it to 900 while the player stands in the mortar's
    // area.
    for (int h : {278, 279, 280}) MU::SetAttackRange(H(h), 1);
    for (int h : {254, 255, 256}) MU::Stop(H(h));
    for (int h : {258, 259, 257}) MU::SetVelocForward(H(h), 12.0f);
    // A tank leads with a walker on either side, three units in all. Excavation reads a count
    // below 3 as the group's first loss.
    H(260) = MU::CreateFlock(H(257), FORMATION_OFFSETS);
    MU::AddFlockMember(H(260), H(258), Vector(-35, 0, 35));
    MU::AddFlockMember(H(260), H(259), Vector(35, 0, 35));
    MU::Stop(H(260));
    for (int h : {262, 263, 264}) MU::Stop(H(h));
    for (int h : {266, 267, 265}) MU::SetVelocForward(H(h), 12.0f);
    H(268) = MU::CreateFlock(H(265), FORMATION_OFFSETS);
    MU::AddFlockMember(H(268), H(266), Vector(-35, 0, 35));
    MU::AddFlockMember(H(268), H(267), Vector(35, 0, 35));
    MU::Stop(H(268));
    H(274) = MU::CreateFlock();
    for (int h : {270, 271, 272, 273}) MU::AddFlockMember(H(274), H(h));
    MU::Stop(H(274));
    const char* walkerPaths[4] = {"yovwalker1path", "yovwalker2path", "yovwalker3path", "yovwalker4path"};
    for (int i = 0; i < 4; ++i) {
        MU::Patrol(H(250 + i), walkerPaths[i], 50.0f, true);
        MU::SetQueueFlag(true);
        MU::Patrol(H(250 + i), "a3fighterwaitpoint", 0.0f, true);
        MU::SetQueueFlag(false);
    }
    // Runs until both pods are down, when Excavation destroys the crane and leaves the wreck.
    MU::CraneOn(H(290), "cranehitpath", "");
}

// Sends a new wheeled tank when H(282) is gone, and so sets the pace for the other two: 281 and
// 283 are replaced at the same moment and only once the node has fallen (B(105)). All three drive
// "a3fighterpath1", whichever path they start on. Excavation stops calling this when B(106) is
// set.
void Tervo3Script::WheeledRespawn() {
    H(282) = MU::CreateObject("QOR_tank_wheeled", "a3fighterpath1", "a3fighterbeta2", 2, -1, -1);
    if (B(105) && !MU::IsAlive(H(281))) {
        H(281) = MU::CreateObject("QOR_tank_wheeled", "a3fighterpath2", "a3fighterbeta1", 2, -1, -1);
        MU::Goto(H(281), "a3fighterpath1", true);
    }
    if (B(105) && !MU::IsAlive(H(283))) {
        H(283) = MU::CreateObject("QOR_tank_wheeled", "a3fighterpath3", "a3fighterbeta3", 2, -1, -1);
        MU::Goto(H(283), "a3fighterpath1", true);
    }
    MU::Goto(H(282), "a3fighterpath1", true);
}

// Called once, on the turn the generator node is found destroyed. The force field goes, the
// captive walkers join the fight and the garrison's groups are sent to them.
void Tervo3Script::NodeFalls() {
    MU::RemoveObject(H(289));
    MU::EvictConfig("TVX_bldg_field");
    StartLine("AmbGen_FrcField_powerdn01");
    Voice("LTQ10_33");
    // The bonus asks for both pods to fall while the node stands, so a pod still alive now means
    // it is lost.
    if (AnyAlive({241, 242})) {
        Voice("TBV10_45");
        MU::BonusObjectiveFailed(H(12));
    }
    // Team 7 makes these five fight team 8; the very high health keeps them alive through it. They
    // then march as flock 249 behind 247.
    for (int h = 244; h <= 248; ++h) MU::SetTeamNum(H(h), 7);
    for (int h : {257, 258, 259, 254, 255, 265, 266, 267}) MU::SetTeamNum(H(h), 8);
    for (int h = 244; h <= 248; ++h) MU::SetCurHealth(H(h), 999999.0f);
    H(249) = MU::CreateFlock(H(247), FORMATION_OFFSETS);
    MU::AddFlockMember(H(249), H(248), Vector(20, 0, 0));
    MU::AddFlockMember(H(249), H(244), Vector(-15, 0, 60));
    MU::AddFlockMember(H(249), H(245), Vector(35, 0, 60));
    MU::AddFlockMember(H(249), H(246), Vector(15, 0, 140));
    MU::Goto(H(249), "a3sixlegpath", true);
    MU::SetQueueFlag(true);
    MU::Stop(H(249));
    MU::SetQueueFlag(false);
    // The c1 group goes to its own place while none of it stands in its area, else to c2's.
    bool outside = false, inside = false;
    for (int h : {257, 258, 259}) {
        const bool in = MU::IsInsideRegion(H(h), "c1flockarea");
        outside = outside || !in;
    }
    if (outside) {
        MU::Goto(H(260), "c1flockpath", 0);
        MU::SetQueueFlag(true);
        MU::Stop(H(260));
        MU::SetQueueFlag(false);
    }
    for (int h : {257, 258, 259}) inside = inside || MU::IsInsideRegion(H(h), "c1flockarea");
    if (inside) {
        MU::Goto(H(260), "c2flockpath", 0);
        MU::SetQueueFlag(true);
        MU::Stop(H(260));
        MU::SetQueueFlag(false);
    }
    MU::Goto(H(268), "c2flockpath", 0);
    MU::SetQueueFlag(true);
    MU::Stop(H(268));
    MU::SetQueueFlag(false);
    // Weakens the mortar near the walkers' route if it is still there, so that little is needed to
    // finish it.
    if (MU::IsAlive(H(278))) MU::SetCurHealth(H(278), 75.0f);
    for (int h : {254, 255, 256}) MU::Goto(H(h), "a3fighterwaitpoint2", true);
    for (int h : {262, 263, 264}) MU::Goto(H(h), "a3fighterwaitpoint", true);
    // Both groups have their orders now. Without these latches Excavation, later in this same
    // turn, could still hand them MU::Wait and override the marches.
    B(99) = true;
    B(100) = true;
    // With no pods left there is nothing to bring further wheeled tanks, so the replacements end
    // here too.
    if (!AnyAlive({241, 242})) B(106) = true;
}

// Act 3. Pods and node may fall in either order: the pods end the crane and the wheeled
// replacements, the node frees the captives through NodeFalls, and pods before node earns the
// bonus. The act ends once the targets and the garrison are gone and the replacements have
// stopped.
void Tervo3Script::Excavation() {
    if (!B(98)) {
        ExcavationSetUp();
        B(98) = true;
    }
    if (!B(109) && MU::IsAlive(H(289)) && MU::IsInsideRegion(H(35), "extraconvoyinform")) {
        Voice("LTQ10_32");
        B(109) = true;
    }
    // A mortar is awake only while the player is inside its area.
    struct Mortar {
        int flag, mortar;
        const char* area;
    };
    // Each flag remembers whether its mortar is awake, so the range is changed on entering and on
    // leaving and not on every turn. A player who comes back wakes it again.
    for (const Mortar& m : {Mortar{102, 278, "mortar1area"}, Mortar{103, 279, "mortar2area"},
                            Mortar{104, 280, "mortar3area"}}) {
        if (!B(m.flag) && MU::IsInsideRegion(H(35), m.area)) {
            MU::SetAttackRange(H(m.mortar), 900);
            B(m.flag) = true;
        }
        if (B(m.flag) && !MU::IsInsideRegion(H(35), m.area)) {
            MU::SetAttackRange(H(m.mortar), 1);
            B(m.flag) = false;
        }
    }
    // Comes before the pod test below, so a tank may still be replaced on the turn the last pod
    // falls.
    if (!B(106) && !MU::IsAlive(H(282))) WheeledRespawn();
    if (!B(105) && !MU::IsAlive(H(243))) {
        NodeFalls();
        B(105) = true;
    }
    // Taken once per turn and shared by the tests below.
    const bool podsDown = !AnyAlive({241, 242});
    if (!B(106) && podsDown) B(106) = true;
    if (!B(108) && !(MU::IsAlive(H(241)) && MU::IsAlive(H(242)))) {
        Voice("TBV10_44");
        B(108) = true;
    }
    // The first group is roused by a loss in flock 260, by more than 250 damage to pod 241, or by
    // the loss of fighter 254 or 255 or of mortar 279. The block below does the same for the
    // second group with pod 242 and mortar 278.
    if (!B(99) && (MU::GetFlockCount(H(260)) < 3 || MU::GetCurHealth(H(241)) < 1750.0f ||
                   !MU::IsAlive(H(254)) || !MU::IsAlive(H(255)) || !MU::IsAlive(H(279)))) {
        for (int h : {254, 255, 260}) MU::Wait(H(h));
        B(99) = true;
    }
    if (!B(100) && (MU::GetFlockCount(H(268)) < 3 || MU::GetCurHealth(H(242)) < 1750.0f ||
                    !MU::IsAlive(H(262)) || !MU::IsAlive(H(263)) || !MU::IsAlive(H(278)))) {
        for (int h : {262, 263, 268}) MU::Wait(H(h));
        B(100) = true;
    }
    if (!B(30) && !MU::IsAlive(H(243))) {
        MU::ObjectiveComplete(H(9));
        B(30) = true;
    }
    // The crane's health is raised to 9999 and then exceeded by Destroy. Its wreck is a new object
    // in H(291), which the boss fight uses as cover, as target and as trap.
    if (!B(31) && podsDown) {
        MU::ObjectiveComplete(H(8));
        MU::SetCurHealth(H(290), 9999.0f);
        Destroy(H(290));
        MU::StopSound(H(240));
        H(291) =
            MU::CreateObject("TVX_bldg_crane_dest", kDeadCraneAt, "deadcrane", 0, -1, kDeadCraneRotation, 0);
        if (MU::IsAlive(H(243))) Voice("LTQ10_31");
        B(31) = true;
    }
    // The bonus needs this order of kills; its result in B(32) goes into the checkpoint.
    if (!B(32) && podsDown && MU::IsAlive(H(243))) {
        MU::BonusObjectiveComplete(H(12), true);
        B(32) = true;
    }
    const bool targetsDown = podsDown && !MU::IsAlive(H(243));
    // The reminder is spoken only if some of the garrison or a wheeled tank is still alive when
    // the last target falls.
    if (!B(107) && targetsDown) {
        MU::EvictConfig("TVX_bldg_crane_power");
        if (MU::IsFlockAlive(H(260)) || MU::IsFlockAlive(H(268)) ||
            AnyAlive({254, 255, 262, 263, 278, 279, 280, 285, 286, 287, 288, 281, 282, 283}))
            Voice("TBV10_43");
        B(107) = true;
    }
    // B(106) is part of the test because the wheeled tanks could otherwise all be down for a
    // moment between two replacements and end the act too soon.
    if (!B(2) && targetsDown && !MU::IsFlockAlive(H(260)) && !MU::IsFlockAlive(H(268)) &&
        !AnyAlive({254, 255, 262, 263, 278, 279, 280, 285, 286, 287, 288}) && B(106) &&
        !AnyAlive({281, 282, 283})) {
        StopTimer(T(15));
        BeginTimer(T(1));
        B(2) = true;
    }
    // Three seconds after the last kill. Stage 5 writes the checkpoint before the boss.
    if (B(2) && T(1) > 3.0f) Stage() = 5;
}

// Writes checkpoint 6 in a shorter form than SaveCity: the player, the convoy bonus, the pod bonus
// and the clock. RestoreAfterExcavation reads the same four in the same order.
void Tervo3Script::SaveExcavation() {
    MU::MidMissionSavePlayer(6);
    MU::MidMissionSave(B(7));
    MU::MidMissionSave(B(32));
    MU::MidMissionSave(float(T(15)));
    Stage() = 13;
}

// Rebuilds the state before the boss. Acts 1 to 3 are skipped in this load, so their objectives
// are added where needed and completed, and both bonuses are settled from the saved flags.
void Tervo3Script::RestoreAfterExcavation() {
    Destroy(H(196));
    RemoveActOne();
    MU::RemoveObject(H(211));
    MU::MidMissionLoadPlayer();
    MU::MidMissionLoad(B(7));
    if (B(7))
        MU::BonusObjectiveComplete(H(13), false);
    else
        MU::BonusObjectiveFailed(H(13));
    MU::MidMissionLoad(B(32));
    if (B(32))
        MU::BonusObjectiveComplete(H(12), false);
    else
        MU::BonusObjectiveFailed(H(12));
    float clock = float(T(15));
    MU::MidMissionLoad(clock);
    // Left stopped after the value is set; BossFight resumes the clock when the fight begins.
    StopTimer(T(15));
    T(15) = clock;
    MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
    MU::ObjectiveComplete(H(6));
    H(7) = MU::AddObjective("missions.Tervo3.objective.str0001");
    MU::ObjectiveComplete(H(7));
    H(8) = MU::AddObjective("missions.Tervo3.objective.str0005");
    MU::ObjectiveComplete(H(8));
    H(9) = MU::AddObjective("missions.Tervo3.objective.str0003");
    MU::ObjectiveComplete(H(9));
    Stage() = 13;
}

// Has to work both straight after act 3 and after a load, so it removes act 3's objects itself and
// makes the wreck if there is none. It then places the figures, the boss and the timers for the
// beats in BossCutScene.
void Tervo3Script::BossCutSceneSetUp() {
    MU::FlushSoundQueue();
    for (int h = 244; h <= 248; ++h) MU::RemoveObject(H(h));
    for (int h = 250; h <= 253; ++h) MU::RemoveObject(H(h));
    MU::RemoveSquad(H(39));
    for (int h : {241, 242, 243, 290, 289}) MU::RemoveObject(H(h));
    // After a load Excavation has not run and no wreck exists. When it does exist it is kept, to
    // avoid two of them in one place.
    if (!MU::IsAlive(H(291)))
        H(291) =
            MU::CreateObject("TVX_bldg_crane_dest", kDeadCraneAt, "deadcrane", 0, -1, kDeadCraneRotation, 0);
    // Neutral ground for the player while the scene runs; BossCutSceneEnd returns the player to
    // team 1.
    MU::SetTeamNum(H(35), 0);
    MU::MoveObject(H(35), "playermoveprotocin", 0, true);
    MU::SetFogRange(200.0f, 1800.0f, 2.0f);
    MU::SetApplyDynamics(H(312), true);
    MU::Land(H(312), static_cast<const char*>(nullptr), 0, 80.0f);
    // Both buildings let objects through during the scene and are made solid again in
    // BossCutSceneEnd.
    MU::SetCollidable(H(316), false);
    MU::SetCollidable(H(317), false);
    struct CutActor {
        int handle;
        const char *config, *path;
        int point;
        const char* name;
        int team;
    };
    const CutActor actors[] = {
        {309, "yov_tank_fighter1", "ProtoPlayerPath", 0, "ProtoPlayer", 0},
        {310, "yov_tank_fighter1", "ProtoSquad1Path", 0, "ProtoSquad1", 1},
        {311, "yov_tank_fighter1", "ProtoSquad2Path", 0, "ProtoSquad2", 1},
        {306, "yov_inf_tobren", "ProtoTobrenPath", 0, "ProtoCinTobren1", 0},
        {307, "yov_inf_ferrow_cin", "ProtoFerrowPath", 0, "ProtoCinFerrow", 0},
        {308, "qor_inf_oruvek", "ProtoOruvekPath", 0, "ProtoCinOruvek", 0},
        {313, "qor_inf_vrok", "ProtoVrokPath1", 0, "ProtoCinVrok", 0},
        {314, "qor_inf_vrok", "ProtoVrokPath1", 1, "ProtoCinVrok1", 0},
        {315, "qor_inf_vrok", "ProtoVrokPath", 0, "ProtoCinVrok2", 0},
    };
    for (const CutActor& a : actors)
        H(a.handle) = MU::CreateObjectWithRotation(a.config, a.path, a.point, a.name, a.team, -1, -1);
    for (int h : {309, 310, 311, 306, 307, 308}) MU::OverrideSoundRange(H(h), true);
    // Created on team 0. The wall's fall at shot 4, or the end of the scene, moves the boss to
    // team 2.
    H(292) = MU::CreateObject("QOR_boss_protovorl", Vector(2060.559f, -140.2664f, 1014.153f), "protovorl", 0,
                              -1, Quat(0.680872f, 0, 0.732402f, 0), -1);
    for (int h = 244; h <= 248; ++h) MU::SetCurHealth(H(h), 1.0f);
    // The wall is kept at 100 so that the 1000 damage dealt in shot 4 is certain to bring it down.
    MU::SetMaxHealth(H(304), 100.0f);
    MU::SetCurHealth(H(304), 100.0f);
    BeginTimer(T(29));
    BeginTimer(T(33));
    for (const Placed& p : kBossCutScenePlaced) H(p.handle) = Make(p);
    for (int h = 235; h <= 239; ++h) MU::Stop(H(h));
    for (int h : {235, 236, 237}) MU::SetCurHealth(H(h), 300.0f);
    for (int h : {238, 239}) MU::SetCurHealth(H(h), 150.0f);
    MU::SetCurHealth(H(310), 10.0f);
    MU::SetCurHealth(H(311), 10.0f);
    H(3) = MU::RunCin("protocin", true, true);
    MU::PlayMusic("CU5_V2_T07", true);
    BeginTimer(T(35));
}

// Puts the fight's starting state in place without relying on the beats. What a beat may have left
// undone, such as the take-off, the boss's team and the wall's fall, is done here.
void Tervo3Script::BossCutSceneEnd() {
    MU::FlushSoundQueue();
    B(126) = true;
    // B(123) tells whether the beat already sent the ship off, so that TakeOff is not ordered
    // twice.
    if (!B(123)) {
        MU::TakeOff(H(312));
        B(123) = true;
    }
    for (int h : {307, 306, 308, 313, 314, 315, 309, 310, 311}) MU::RemoveObject(H(h));
    MU::SetTeamNum(H(35), 1);
    MU::SetTeamNum(H(292), 2);
    MU::MoveObjectWithRotation(H(35), "ProtoPlayerPath", 0, true);
    MU::MoveObjectWithRotation(H(37), "ProtoSquad1Path", 0, true);
    MU::MoveObjectWithRotation(H(40), "ProtoSquad2Path", 0, true);
    MU::MoveObjectWithRotation(H(292), "protovorlpath1", 2, true);
    MU::SetVelocForward(H(292), 75.0f);
    MU::SetCollidable(H(316), true);
    MU::SetCollidable(H(317), true);
    if (MU::IsAlive(H(304))) MU::RemoveObject(H(304));
    // Stops timers whose beats may still have been waiting when the scene ended.
    StopTimer(T(35));
    StopTimer(T(32));
    StopTimer(T(36));
    for (int h = 235; h <= 239; ++h) MU::RemoveObject(H(h));
    MU::EvictConfig("YOV_walk_sixleg_dest");
    MU::MoveObjectWithRotation(H(35), "protoplayermove", 0, true);
    Stage() = 14;
}

void Tervo3Script::BossCutScene() {
    // Tested before the set-up below. B(120) becomes true only there, so the scene cannot be taken
    // as finished before it has been started.
    if (B(120) && !MU::IsCinRunning(H(3))) {
        BossCutSceneEnd();
        B(120) = false;
    }
    if (!B(110)) {
        BossCutSceneSetUp();
        B(110) = true;
        B(120) = true;
    }
    // From the turn the scene ends, no beat may touch figures that have just been removed.
    if (B(126)) return;
    if (T(35) > 0.1f) {
        FireOnce(T(35));
        Voice("tbv10_13");
    }
    // The three change places: 313 and 314 were made on "ProtoVrokPath1" and go to
    // "ProtoVrokPath", while 315 goes the other way.
    if (T(33) > 3.0f) {
        MU::Goto(H(313), "ProtoVrokPath", 0);
        MU::Goto(H(314), "ProtoVrokPath", 0);
        MU::Goto(H(315), "ProtoVrokPath1", 0);
        FireOnce(T(33));
    }
    // Starts figure 308 walking at 5 s; its line follows 2 s later through T(36), about 7 s into
    // the scene.
    if (T(29) > 5.0f) {
        MU::SetVelocForward(H(308), 3.0f);
        MU::Goto(H(308), "ProtoOruvekPath", 0);
        FireOnce(T(29));
        BeginTimer(T(36));
    }
    if (T(36) > 2.0f) {
        FireOnce(T(36));
        Voice("tbv10_14");
    }
    const int shot = MU::GetCinId(H(3));
    if (!B(117) && shot == 2) {
        MU::SetVelocForward(H(306), 15.0f);
        MU::Goto(H(306), "ProtoTobrenPath", 0);
        BeginTimer(T(30));
        B(117) = true;
    }
    if (T(30) > 1.0f) {
        MU::Goto(H(307), "ProtoFerrowPath", 0);
        FireOnce(T(30));
        Voice("frv10_14a");
    }
    if (!B(118) && shot == 3) {
        BeginTimer(T(32));
        B(118) = true;
    }
    if (T(32) > 2.0f) {
        Voice("frv10_17");
        MU::Goto(H(307), "ProtoFerrowPath1", 0);
        MU::SetVelocForward(H(307), 0.0f);
        FireOnce(T(32));
    }
    // Shot 4 brings in the boss. Two seconds later the wall breaks and the ship leaves, and 2 s
    // after that figure 307 runs to the player's craft, H(309).
    if (!B(119) && shot == 4) {
        MU::RemoveObject(H(306));
        MU::SetVelocForward(H(292), 37.0f);
        MU::OverrideSoundRange(H(292), true);
        MU::Goto(H(292), "protovorlpath1", true);
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(292), H(249), true, true, false, false);
        MU::SetQueueFlag(false);
        BeginTimer(T(28));
        MU::PlayMusic("CU5_V1_T03_01", true);
        B(119) = true;
    }
    if (T(28) > 2.0f) {
        MU::DamageObject(H(304), 1000.0f, 1000.0f);
        MU::SetTeamNum(H(292), 2);
        FireOnce(T(28));
        MU::TakeOff(H(312));
        B(123) = true;
        BeginTimer(T(31));
        Voice("frv10_18");
    }
    if (T(31) > 2.0f) {
        MU::SetVelocForward(H(307), 13.5f);
        MU::Goto(H(307), H(309));
        FireOnce(T(31));
    }
}

// The boss's attack pattern, shared by BossFight and TestFight, which passes true for shorter
// range, longer warning and weaker pulses. Two cycles run side by side: B(9) and B(10) alternate
// the normal attacks, while B(11) to B(18) handle the close-range special attack. The caller must
// have begun T(3) and set B(9) false and B(10) true.
void Tervo3Script::AttackRows(bool test) {
    const int boss = H(292);
    // After 10 s the first attack form starts and after 20 s more the second, which arms the first
    // again: a 30 s cycle. Setting both B(9) and B(10) to true, as BossFight does, suspends it.
    if (!B(9) && T(3) > 10.0f) {
        MU::SetAttackRange(boss, test ? 1000 : 2000);
        if (!test) MU::SetFiringRange(boss, 2000);
        BeginTimer(T(3));
        MU::AttackTarget(boss, H(35), false, true, false, true);
        B(10) = false;
        B(9) = true;
    }
    if (!B(10) && T(3) > 20.0f) {
        BeginTimer(T(3));
        MU::AttackTarget(boss, H(35), true, false, true, false);
        B(9) = false;
        B(10) = true;
    }
    // The countdown starts on coming within 125, and the block below drops it when the player
    // moves off again. One latch re-arms the other, so neither acts twice in a row.
    if (!B(15) && MU::GetDistance(H(35), boss) < 125.0f) {
        BeginTimer(T(5));
        B(17) = false;
        B(16) = false;
        B(15) = true;
    }
    if (!B(16) && MU::GetDistance(H(35), boss) > 125.0f) {
        StopTimer(T(5));
        B(15) = false;
        B(16) = true;
    }
    // The player has stayed close for more than 1 s, or 2 s in the test. The special attack
    // starts, and setting both B(15) and B(16) keeps the 125 line from having any effect until it
    // is over.
    if (!B(17) && T(5) > (test ? 2.0f : 1.0f)) {
        FireOnce(T(5));
        B(15) = true;
        B(16) = true;
        MU::SetFireSpecial(boss, true);
        B(11) = false;
        BeginTimer(T(6));
        B(18) = false;
        B(17) = true;
    }
    // Ends the special attack after 7 s, switches the pulses off by setting B(13) and B(14), and
    // arms the 125 test again. A player still within range starts the next countdown on the
    // following turn.
    if (!B(18) && B(17) && T(6) > 7.0f) {
        MU::SetFireSpecial(boss, false);
        MU::StopCameraShake(1.0f);
        B(15) = false;
        B(16) = true;
        B(13) = true;
        B(14) = true;
        B(11) = true;
        B(12) = true;
        B(17) = false;
        B(18) = true;
    }
    // While the special attack lasts, a wider line of 150 decides whether the pulses hit. Crossing
    // it inwards starts them and crossing it outwards stops them, as often as the player does so.
    if (!B(11) && B(17) && MU::GetDistance(H(35), boss) < 150.0f) {
        B(13) = false;
        B(14) = true;
        B(12) = false;
        B(11) = true;
    }
    if (!B(12) && B(11) && B(17) && MU::GetDistance(H(35), boss) > 150.0f) {
        MU::StopCameraShake(1.0f);
        B(13) = true;
        B(14) = true;
        B(11) = false;
        B(12) = true;
    }
    // The two blocks below feed each other: a hit with a camera shake, a second hit just over 0.1
    // s later, and then the first again on the next turn. At 5 per hit a pair costs the player 10,
    // and it goes on until both latches are set.
    const float pulse = test ? 4.0f : 5.0f;
    if (!B(13)) {
        MU::DamageObject(H(35), pulse, pulse);
        BeginTimer(T(4));
        MU::ShakeCamera(1.0f, 0.0f, 0.3f);
        B(14) = false;
        B(13) = true;
    }
    if (!B(14) && T(4) > 0.1f) {
        MU::DamageObject(H(35), pulse, pulse);
        B(13) = false;
        B(14) = true;
    }
}

// Sends the boss to the nearer of the two points beside the wreck. Point 0 of each path is used.
void Tervo3Script::SendBossToWreck() {
    const int boss = H(292);
    if (MU::GetDistance(boss, "deadcranept2", 0) > MU::GetDistance(boss, "deadcranept1", 0))
        MU::Goto(boss, "deadcranept1", 0);
    if (MU::GetDistance(boss, "deadcranept1", 0) > MU::GetDistance(boss, "deadcranept2", 0))
        MU::Goto(boss, "deadcranept2", 0);
}

// The fight proper. Beside the attack pattern it runs one planned sequence: the player hides for
// 10 s, the boss comes to the wreck and fires at it, the wreck explodes, and the normal attacks
// begin again. After 60 s without that, the sequence is forced.
void Tervo3Script::BossFight() {
    const int boss = H(292);
    if (!B(111)) {
        MU::PlayMusic("CU4_V2_T09_02", true);
        MU::OverrideSoundRange(boss, false);
        ResumeTimer(T(15));
        MU::AddScreenTopHealthBar(boss, "");
        H(10) = MU::AddObjective("missions.Tervo3.objective.str0004");
        MU::DisplayText("missions.Tervo3.text.str0004", 7.0f, -1.0f);
        MU::SetFiringRange(boss, 300);
        MU::AttackTarget(boss, H(35), true, true, false, false);
        BeginTimer(T(3));
        BeginTimer(T(8));
        MU::AddTurnAroundRegion("protovorlturn", "protovorlturnpt", nullptr, nullptr, nullptr, nullptr);
        // The starting state AttackRows expects, together with T(3) above: the first attack form
        // is due after 10 s.
        B(9) = false;
        B(10) = true;
        B(111) = true;
    }
    // No latch is needed, as the change to stage 15 keeps this from running again. B(4) and B(5)
    // silence the time limit in Watchers, so the bonus is settled here and not twice.
    if (!MU::IsAlive(boss)) {
        StopTimer(T(15));
        // Found destroyed at exactly 720 s the bonus fails, though the watcher fails it only above.
        if (MU::GetGameClock() < 720.0f)
            MU::BonusObjectiveComplete(H(11), true);
        else
            MU::BonusObjectiveFailed(H(11));
        B(4) = true;
        B(5) = true;
        BeginTimer(T(10));
        Stage() = 15;
    }
    AttackRows(false);
    // T(7) measures an unbroken stay. Leaving the area ends the count, and coming back starts a
    // new one.
    if (!B(19) && MU::IsInsideRegion(H(35), "playerhidearea")) {
        BeginTimer(T(7));
        B(20) = false;
        B(19) = true;
    }
    if (!B(20) && B(19) && !MU::IsInsideRegion(H(35), "playerhidearea")) {
        FireOnce(T(7));
        B(19) = false;
        B(20) = true;
    }
    // Once the boss is on its way the hiding tests (B(19), B(20)) and the attack cycle (B(9),
    // B(10)) are held, so that neither gives it a new order that would lead it away from the
    // wreck.
    if (!B(21) && T(7) > 10.0f) {
        SendBossToWreck();
        for (int b : {20, 19, 9, 10, 16}) B(b) = true;
        B(21) = true;
    }
    // The wreck counts as lost below 400. From the 1000 given when the boss arrives, that takes
    // more than 600 damage. Team 0 then stops it from being an enemy target while the explosions
    // run.
    if (!B(25) && MU::GetCurHealth(H(291)) < 400.0f) {
        MU::SetTeamNum(H(291), 0);
        BeginTimer(T(9));
        B(25) = true;
    }
    const char* explosions[3] = {"craneexplosion1", "craneexplosion2", "craneexplosion3"};
    // Seconds on T(9) for the three explosions; the final collapse follows at 1.75.
    const float due[3] = {1.0f, 1.3f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        if (B(26 + i) || !B(25) || !(T(9) > due[i])) continue;
        MU::CreateObject("bigexp", explosions[i], 0, "", 0, -1, Quat(), -1);
        B(26 + i) = true;
    }
    // The collapse hurts a player who is still in the hiding area, so the cover must be left in
    // time.
    if (!B(29) && B(25) && T(9) > 1.75f) {
        Destroy(H(291));
        MU::CreateObject("bigdustring", "bigdustring", 0, "", 0, -1, Quat(), -1);
        for (const char* at : explosions) MU::CreateObject("bigexp", at, 0, "", 0, -1, Quat(), -1);
        if (MU::IsInsideRegion(H(35), "playerhidearea")) MU::DamageObject(H(35), 100.0f, 200.0f);
        B(29) = true;
    }
    // With the wreck gone the attack cycle gets its starting state back and the boss, halted
    // beside the wreck, its speed.
    if (!B(22) && B(21) && !MU::IsAlive(H(291))) {
        BeginTimer(T(3));
        MU::SetVelocForward(boss, 70.0f);
        B(9) = false;
        B(10) = true;
        B(22) = true;
    }
    // On reaching either area the boss halts and the wreck is put on team 1, an enemy of the
    // boss's team 2, so that the attack order has a hostile target. B(23) covers both areas.
    for (const char* area : {"deadcranearea1", "deadcranearea2"}) {
        if (B(23) || !B(21) || !MU::IsInsideRegion(boss, area)) continue;
        MU::SetVelocForward(boss, 0.0f);
        MU::SetTeamNum(H(291), 1);
        MU::SetCurHealth(H(291), 1000.0f);
        MU::AttackTarget(boss, H(291), true, false, true, false);
        B(23) = true;
    }
    // Forces the sequence for a player who does not hide. B(19) and B(20) both true block the
    // tests that would restart T(7), and its huge value passes the 10 s test above on the next
    // turn.
    if (!B(24) && !B(21) && T(8) > 60.0f) {
        B(19) = true;
        B(20) = true;
        StopTimer(T(7));
        T(7) = 999999.0f;
        B(24) = true;
    }
}

// Leaves 5 s between the boss's end and the final cut-scene.
void Tervo3Script::AfterBoss() {
    if (T(10) > 5.0f) Stage() = 16;
}

// Plays the final cut-scene and reports success when it has ended. Eight seconds into shot 2
// figure 318 is sent off with a last line.
void Tervo3Script::Ending() {
    if (!B(35)) {
        MU::ObjectiveComplete(H(10));
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        H(318) = Actor("yov_inf_ferrow_cin", "EndCinCharacterPath", "EndCinFerrow");
        H(319) = MU::CreateObjectWithRotation("yov_inf_trooper", "EndCinCharacterPath", 1, "EndCinTrooper", 0,
                                              -1, -1);
        MU::SetVelocForward(H(318), 0.0f);
        H(2) = MU::RunCin("endcin", true, true);
        MU::QueueSound("", 1.0f, 0.0f, 0.0f, "", H(319), "attentiontrans");
        MU::QueueSound("ltq10_35", 1.0f, 0.0f, 0.0f, "", H(319), "attention");
        MU::QueueSound("frv10_23", 1.0f, 0.0f, 0.0f, "", H(318), "talk01");
        MU::PlayMusic("CU6_V2_T04_02", true);
        B(35) = true;
    }
    if (!B(122) && B(35) && MU::GetCinId(H(2)) == 2) {
        BeginTimer(T(37));
        B(122) = true;
    }
    if (T(37) > 8.0f) {
        MU::Goto(H(318), "EndCinFerrowPath", 0);
        MU::QueueSound("frv10_24", 1.0f, 0.0f, 0.0f, "", H(318), "talk01");
        FireOnce(T(37));
    }
    if (!B(0) && !MU::IsCinRunning(H(2))) {
        // The checkpoints are cleared before success is reported, because FirstTurn takes its
        // stage from whatever save point it finds.
        MU::MidMissionResetAll();
        MU::MissionSuccess();
        B(0) = true;
    }
}

// The boss's attacks by themselves: the boss is held at speed 0 at a test point, and neither the
// wreck nor the objectives take part. It gives AttackRows the same starting state as BossFight
// does.
void Tervo3Script::TestFight() {
    if (!B(8)) {
        MU::MoveObjectWithRotation(H(35), "testmoveplayer", 0, true);
        MU::MoveObjectWithRotation(H(292), "testmoveprotovorl", 0, true);
        MU::Wait(H(292));
        MU::SetVelocForward(H(292), 0.0f);
        MU::SetTeamNum(H(292), 2);
        MU::SetTeamNum(H(35), 1);
        BeginTimer(T(3));
        B(9) = false;
        B(10) = true;
        B(8) = true;
    }
    AttackRows(true);
}

// One-time start of act 1: the convoy's flock, the player's squad, health values, and the enemy
// flocks of which just the first is sent off at once.
void Tervo3Script::ConvoySetUp() {
    MU::DisplayText("missions.Tervo3.text.str0001", 10.0f, -1.0f);
    MU::PlayMusic("CU1_V2_T20_01", true);
    // Unit 46 leads and six units follow at fixed places, which makes the 7 that I(2) starts from.
    // Convoy steers the whole column through H(43).
    H(43) = MU::CreateFlock(H(46), FORMATION_OFFSETS);
    MU::AddFlockMember(H(43), H(47), Vector(85, 0, -100));
    MU::AddFlockMember(H(43), H(48), Vector(-105, 0, -100));
    MU::AddFlockMember(H(43), H(49), Vector(45, 0, 0));
    MU::AddFlockMember(H(43), H(50), Vector(-105, 0, 0));
    MU::AddFlockMember(H(43), H(54), Vector(115, 0, -70));
    MU::AddFlockMember(H(43), H(51), Vector(-130, 0, -70));
    MU::SetVelocForward(H(43), 10.0f);
    MU::Stop(H(43));
    H(38) = MU::CreateSquad(H(35), FORMATION_WEDGE);
    MU::AddSquadMember(H(38), H(40));
    MU::AddSquadMember(H(38), H(37));
    // Three at 3500 and four at 2150 make 19100 for the convoy, the sum that Convoy's warnings at
    // 7000 and 2000 are measured against.
    for (int h : {46, 47, 48}) {
        MU::SetMaxHealth(H(h), 3500.0f);
        MU::SetCurHealth(H(h), 3500.0f);
    }
    for (int h : {49, 50, 51, 54}) {
        MU::SetMaxHealth(H(h), 2150.0f);
        MU::SetCurHealth(H(h), 2150.0f);
    }
    const struct {
        int handle;
        const char* label;
    } bars[] = {{46, "HX-RD A"},  {47, "HX-RD B"},  {48, "HX-RD C"}, {49, "Walker A"},
                {50, "Walker B"}, {51, "Walker C"}, {54, "Walker D"}};
    for (const auto& b : bars) MU::AddHealthBar(H(b.handle), b.label, 300.0f);
    // Starts the mission clock that the checkpoints carry. It is stopped at the end of acts and
    // through cut-scenes and resumed for the fights.
    BeginTimer(T(15));
    for (int h : {103, 104, 105}) MU::SetTeamNum(H(h), 2);
    for (int h = 68; h <= 72; ++h) MU::SetTeamNum(H(h), 2);
    const struct {
        int handle;
        float health;
    } hulks[] = {{55, 1800}, {56, 800}, {57, 1000}, {58, 800}, {59, 800}, {60, 800},
                 {61, 2000}, {62, 800}, {63, 800},  {65, 800}, {66, 1800}};
    // Slot 64 is left out: Convoy raises it to 99999 and brings it down itself when the hidden
    // group appears.
    for (const auto& h : hulks) {
        MU::SetCurHealth(H(h.handle), h.health);
        MU::SetMaxHealth(H(h.handle), h.health);
    }
    H(102) = MU::CreateFlock(H(103), FORMATION_LINE);
    MU::AddFlockMember(H(102), H(104));
    MU::AddFlockMember(H(102), H(105));
    MU::SetFlockSeparation(H(102), 0.5f);
    // The first fighters attack now; the two flocks below are stopped and wait, still unseen, for
    // Convoy to release them.
    MU::Goto(H(102), "a0fflockApath", true);
    H(106) = MU::CreateFlock(H(107), FORMATION_LINE);
    MU::AddFlockMember(H(106), H(109));
    MU::AddFlockMember(H(106), H(108));
    MU::SetFlockSeparation(H(106), 0.5f);
    MU::Stop(H(106));
    H(110) = MU::CreateFlock(H(111), FORMATION_LINE);
    MU::AddFlockMember(H(110), H(113));
    MU::AddFlockMember(H(110), H(112));
    MU::SetFlockSeparation(H(110), 0.5f);
    MU::Stop(H(110));
    MU::SetVelocForward(H(120), 15.0f);
    // The hidden group, three tanks in front and four walkers behind, stands still until Convoy
    // sends it at the convoy.
    H(114) = MU::CreateFlock(H(120), FORMATION_OFFSETS);
    MU::AddFlockMember(H(114), H(121), Vector(-70, 0, 0));
    MU::AddFlockMember(H(114), H(122), Vector(70, 0, 0));
    MU::AddFlockMember(H(114), H(116), Vector(-100, 0, 100));
    MU::AddFlockMember(H(114), H(117), Vector(-40, 0, 100));
    MU::AddFlockMember(H(114), H(118), Vector(40, 0, 100));
    MU::AddFlockMember(H(114), H(119), Vector(100, 0, 100));
    MU::Stop(H(114));
    Voice("TBV09_11C");
}

// Each piece is damaged again on every turn after its own moment, until the last one falls.
void Tervo3Script::WallCollapse() {
    // T(16) began when the last tower fell. Piece 197 was already destroyed by Convoy, so the
    // order is 197, 201, 198, 202, 200, 199.
    if (T(16) > 0.2f) Destroy(H(201));
    if (T(16) > 0.55f) Destroy(H(198));
    if (T(16) > 0.92f) Destroy(H(202));
    if (T(16) > 1.11f) Destroy(H(200));
    if (T(16) > 1.33f) {
        Destroy(H(199));
        // These two timers hold back the warnings about roaming fighters and distance in Convoy,
        // which need 15 s on them, so such lines cannot come before the wall is down.
        BeginTimer(T(17));
        BeginTimer(T(18));
        B(95) = false;
    }
}

void Tervo3Script::HiddenGroupRegroups() {
    // The units leave the old flock before joining the new one. Flock 115 is made without a leader
    // or formation, so the group stops marching in step and fights where it stands. The convoy is
    // halted as well until the group is destroyed.
    for (int h : kHiddenGroup) MU::DisbandFlockMember(H(114), H(h));
    H(115) = MU::CreateFlock();
    for (int h : kHiddenGroup) MU::AddFlockMember(H(115), H(h));
    for (int h : kHiddenGroup) MU::Stop(H(h));
    MU::Stop(H(43));
    MU::SetAttackRange(H(46), 1);
}

// Called when the convoy flock has shrunk. Storing the new count in I(2) arms the next
// announcement, and two units lost in the same turn, 7 to 5, give one announcement.
void Tervo3Script::CountAnnouncement() {
    I(0) = MU::GetRandomInt(1, 2);
    if (I(0) == 1) Voice("LTQ06_09");
    if (I(0) == 2) Voice("LTINT_21");
    if (MU::GetFlockCount(H(43)) > 0) Voice("LTQ10_17");
    I(2) = MU::GetFlockCount(H(43));
}

// Keeps two pairs of fighters roaming on one side of the route. I(1) is the number still to come
// for both sides together, and a new pair takes 2 from it.
void Tervo3Script::Roaming(bool left) {
    const char* spawn = left ? "roamleftspawn" : "roamrightspawn";
    const char* feed = left ? "roamleftfeed" : "roamrightfeed";
    const char* patrol = left ? "roamfighterleft" : "roamfighterright";
    const char* names[2][2] = {{left ? "roamleftA1" : "roamrightA1", left ? "roamleftA2" : "roamrightA2"},
                               {left ? "roamleftB1" : "roamrightB1", left ? "roamleftB2" : "roamrightB2"}};
    // Pair A and pair B of the side: flock and its two fighters, and the time each may first come.
    const int flocks[2] = {left ? 123 : 135, left ? 127 : 139};
    // Earliest times on T(11): left A at once, since a negative value skips the test, then left B
    // after 10 s, right A after 20 s and right B after 30 s.
    const float after[2] = {left ? -1.0f : 20.0f, left ? 10.0f : 30.0f};
    for (int pair = 0; pair < 2; ++pair) {
        const int flock = flocks[pair], other = flocks[1 - pair];
        // A pair comes again when its flock is gone, but not while a fighter of the other pair is
        // inside the spawn area, so that new craft do not appear on top of it.
        if (MU::IsFlockAlive(H(flock)) || MU::IsInsideRegion(H(other + 1), spawn) ||
            MU::IsInsideRegion(H(other + 2), spawn) || !(after[pair] < 0.0f || T(11) > after[pair]))
            continue;
        H(flock + 1) = MU::CreateObject("QOR_tank_fighter", feed, names[pair][0], 5, -1, -1);
        H(flock + 2) = MU::CreateObject("QOR_tank_fighter", feed, names[pair][1], 5, -1, -1);
        H(flock) = MU::CreateFlock(H(flock + 1), FORMATION_LINE);
        MU::SetFlockSeparation(H(flock), 0.75f);
        MU::AddFlockMember(H(flock), H(flock + 2));
        // The caller checks for more than 0 before the call, yet both pairs may come in one call:
        // from 2 the count can go to -2. Tests for the end of the supply therefore use <= 0.
        I(1) = I(1) - 2;
        MU::Goto(H(flock), feed, true);
        MU::SetQueueFlag(true);
        MU::Patrol(H(flock), patrol, 500.0f, true);
        MU::SetQueueFlag(false);
    }
}

// Makes one row of kWheeled: three tanks on team 2 in consecutive slots, their flock, and markers
// where the row asks for them. The order to move is left to the caller, since the waves differ in
// it.
void Tervo3Script::WheeledFlock(int index) {
    const Wheeled& w = kWheeled[index];
    for (int i = 0; i < 3; ++i) {
        H(w.first + i) = MU::CreateObjectWithRotation("QOR_tank_wheeled", w.units[i].path, w.units[i].point,
                                                      w.units[i].name, 2, -1, -1);
        // The first wave's rear flock is marked once it is formed, the others as they come.
        if (w.marked && index != 0)
            MU::Objectify(H(w.first + i), "missions.Tervo3.marker.str0004", false, true, 0.0f);
    }
    // For row 3 the leader is slot 180 and 181 and 182 follow; the indices count from w.first.
    H(w.flock) = MU::CreateFlock(H(w.first + w.leader), FORMATION_LINE);
    for (int m : w.members) MU::AddFlockMember(H(w.flock), H(w.first + m));
    MU::SetFlockSeparation(H(w.flock), w.separation);
    if (index == 0)
        for (int i = 0; i < 3; ++i)
            MU::Objectify(H(w.first + i), "missions.Tervo3.marker.str0004", false, true, 0.0f);
}

// Opens the last step of act 1: the second force wall becomes a target on team 2 with 750 health.
// Its fall, seen at the end of Convoy, finishes the act.
void Tervo3Script::ConvoyArrival() {
    MU::SetCurHealth(H(196), 750.0f);
    MU::SetTeamNum(H(196), 2);
    MU::ObjectiveComplete(H(6));
    for (int h : kConvoy) MU::RemoveHealthBar(H(h));
    MU::EvictConfig("QOR_tank_treaded");
}

// Called when wall 196 is gone. The squadmates go to the same two points where the restores put
// them, the bonus is settled and stage 3 writes the checkpoint.
void Tervo3Script::EndOfConvoy() {
    MU::DisbandSquad(H(38));
    MU::Goto(H(37), "squad1wait", true);
    MU::SetQueueFlag(true);
    MU::Stop(H(37));
    MU::SetQueueFlag(false);
    MU::Goto(H(40), "squad2wait", true);
    MU::SetQueueFlag(true);
    MU::Stop(H(40));
    MU::SetQueueFlag(false);
    bool allAlive = true;
    for (int h : {46, 47, 48, 49, 50, 54, 51}) allAlive = allAlive && MU::IsAlive(H(h));
    // No failing branch is needed: Convoy fails the bonus as soon as the announced count drops
    // below 7.
    if (allAlive) {
        MU::BonusObjectiveComplete(H(13), true);
        B(7) = true;
    }
    StopTimer(T(15));
    MU::Objectify("cityobjectify", 0, "missions.Tervo3.marker.str0005", true, false, 0.0f, 2.0f);
    Stage() = 3;
}

// Act 1 in a single method, run from top to bottom each turn with one latch per event. The first
// half takes the convoy past the fighters, the towers, the wall and the hidden group; the second,
// started by B(52), brings roaming fighters, mortars, four tanks and six wheeled waves before the
// arrival.
void Tervo3Script::Convoy() {
    // The convoy lost: 5 s later the losing cut-scene's stage.
    const std::initializer_list<int> convoyUnits = {46, 47, 48, 49, 50, 54, 51};
    if (!B(60) && !AnyAlive(convoyUnits)) {
        BeginTimer(T(2));
        B(60) = true;
    }
    if (B(60) && T(2) > 5.0f) {
        MU::FlushSoundQueue();
        Stage() = 19;
    }
    if (!B(40)) {
        ConvoySetUp();
        B(40) = true;
    }
    // The first loss in the leading flock, not its end, brings the next one. The block below does
    // the same for the third.
    if (!B(49) && !(MU::IsAlive(H(103)) && MU::IsAlive(H(104)) && MU::IsAlive(H(105)))) {
        for (int h : {107, 108, 109}) MU::SetTeamNum(H(h), 2);
        for (int h : {107, 108, 109}) MU::SetVisible(H(h), true);
        for (int h : {107, 108, 109}) MU::SetOnRadar(H(h), true);
        MU::Goto(H(106), "a0fflockBpath", true);
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(106), H(35), true, true, false, false);
        MU::SetQueueFlag(false);
        Voice("TBV10_18");
        B(49) = true;
    }
    if (!B(50) && !(MU::IsAlive(H(107)) && MU::IsAlive(H(108)) && MU::IsAlive(H(109)))) {
        for (int h : {111, 112, 113}) MU::SetTeamNum(H(h), 2);
        for (int h : {111, 112, 113}) MU::SetVisible(H(h), true);
        for (int h : {111, 112, 113}) MU::SetOnRadar(H(h), true);
        MU::Goto(H(110), "a0fflockCpath", true);
        Voice("TBV09_11R");
        B(50) = true;
    }
    // The convoy sets off only when all three flocks are gone. The leader may fire again, and the
    // column halts at point 1.
    if (!B(38) && !MU::IsFlockAlive(H(102)) && !MU::IsFlockAlive(H(106)) && !MU::IsFlockAlive(H(110))) {
        Voice("TBV09_11F");
        MU::SetAttackRange(H(46), 550);
        MU::Goto(H(43), "sixleg1path", 1);
        MU::SetQueueFlag(true);
        MU::Stop(H(43));
        MU::SetQueueFlag(false);
        B(38) = true;
    }
    if (!B(39) && B(38)) {
        // trash1 to trash9 are the objects of slots 55 to 63. With 65 they become enemies on team
        // 2; slot 64 stays out, as it has to last until the hidden group appears.
        for (int i = 1; i <= 9; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "trash%d", i);
            MU::SetTeamNum(MU::GetHandle(name), 2);
        }
        MU::SetTeamNum(H(65), 2);
        B(39) = true;
    }
    // The paired hulks fall together.
    if (!B(43) && !MU::IsAlive(H(56))) {
        Destroy(H(58));
        B(43) = true;
    }
    if (!B(43) && !MU::IsAlive(H(58))) {
        Destroy(H(56));
        B(43) = true;
    }
    if (!B(41)) {
        bool attacked = false;
        for (const char* name : {"trash2", "trash3", "trash4", "trash7", "trash8", "trash9"})
            attacked = attacked || !MU::IsAlive(MU::GetHandle(name));
        for (int victim : {35, 37, 40}) {
            const int shooter = MU::GetWhoShotMe(H(victim));
            // A shooter of 0 is refused so that it cannot match a tower slot that also holds 0.
            for (int h = 68; h <= 72; ++h) attacked = attacked || (shooter != 0 && shooter == H(h));
        }
        if (attacked) {
            Voice("TBV09_11G");
            B(41) = true;
        }
    }
    if (!B(42) && !AnyAlive({56, 57, 58, 60, 61, 62, 63, 64, 65})) {
        MU::EvictConfig("TVX_prop_hulk_7");
        MU::EvictConfig("TVX_prop_hulk_6");
        MU::EvictConfig("TVX_prop_hulk_1");
        B(42) = true;
    }
    // Reached while some towers may still stand. It gives slot 64 the health to survive until it
    // is needed and sets B(52), so the roaming fighters can arrive before the towers are all down.
    if (!B(44) && MU::GetCurHealth(H(69)) + MU::GetCurHealth(H(68)) + MU::GetCurHealth(H(70)) +
                          MU::GetCurHealth(H(71)) + MU::GetCurHealth(H(72)) <
                      1750.0f) {
        MU::SetCurHealth(H(64), 99999.0f);
        B(52) = true;
        B(44) = true;
    }
    if (!B(45) && !AnyAlive({68, 69, 70, 71, 72})) {
        BeginTimer(T(16));
        B(94) = true;
        Voice("TBV09_11H");
        B(45) = true;
    }
    // Runs for one turn: the wall pieces get health 9999 so that they stand until their own
    // moment, the first is destroyed, and B(95) hands the rest to WallCollapse, which is called in
    // this same turn.
    if (B(94)) {
        for (int h = 197; h <= 202; ++h) MU::SetCurHealth(H(h), 9999.0f);
        Destroy(H(197));
        B(95) = true;
        B(94) = false;
    }
    if (B(95)) WallCollapse();
    // Whichever comes first: the player or the convoy enters the area, or 17 s pass after the last
    // tower fell. The obstacle in slot 64 is then blown away.
    if (!B(46) && (MU::IsInsideRegion(H(35), "hiddenflocktrigger") ||
                   MU::IsInsideRegion(H(43), "hiddenflocktrigger") || T(16) > 17.0f)) {
        Destroy(H(64));
        BeginTimer(T(20));
        for (int h : kHiddenGroup) {
            MU::SetMaxHealth(H(h), 1500.0f);
            MU::SetCurHealth(H(h), 1500.0f);
        }
        Voice("TBV10_23");
        MU::EvictConfig("TVX_prop_hulk_3");
        B(46) = true;
    }
    // Waits for both the group's appearance and the fall of the towers, since the area can be
    // entered while towers still stand. Teams 3 and 4 were made enemies in FirstTurn.
    if (!B(47) && B(46) && B(45)) {
        MU::SetVelocForward(H(114), 10.0f);
        MU::Goto(H(114), "enemyflockgoto", 0);
        for (int h : {46, 47, 48, 50, 51, 52, 53, 54}) MU::SetTeamNum(H(h), 3);
        for (int h : kHiddenGroup) MU::SetTeamNum(H(h), 4);
        B(47) = true;
    }
    // At 150 from the convoy the group gives up its marching formation and fights.
    if (!B(48) && MU::GetDistance(H(114), H(43)) < 150.0f) {
        HiddenGroupRegroups();
        B(48) = true;
    }
    // Warns when roaming fighters are within 55 of the convoy and the player is more than 100
    // away, with at least 15 s between warnings.
    if (MU::IsAlive(H(43)) && T(17) > 15.0f) {
        bool roamersNear = false;
        for (int f : {123, 127, 135, 139}) roamersNear = roamersNear || MU::GetDistance(H(43), H(f)) < 55.0f;
        if (roamersNear && MU::GetDistance(H(43), H(35)) > 100.0f) {
            I(0) = MU::GetRandomInt(1, 3);
            if (I(0) == 1) Voice("LTQ10_21");
            if (I(0) == 2) Voice("LTQ10_22");
            if (I(0) == 3) Voice("LTQ10_23");
            BeginTimer(T(17));
        }
    }
    // The convoy-far line; the mortars' time allows the player a little further.
    const float far = B(68) ? 600.0f : 550.0f;
    // Also waits for T(17), so this line keeps 15 s away from the warning about roaming fighters
    // as well as from itself.
    if (MU::IsAlive(H(43)) && MU::GetDistance(H(43), H(35)) > far && T(18) > 15.0f && T(17) > 15.0f) {
        Voice("TBV10_34");
        BeginTimer(T(18));
    }
    if (!B(64) && MU::GetFlockCount(H(43)) < I(2)) B(64) = true;
    if (B(64)) {
        CountAnnouncement();
        B(64) = false;
    }
    if (!B(6) && I(2) < 7) {
        MU::BonusObjectiveFailed(H(13));
        B(6) = true;
    }
    // The full sum is 19100. The 7000 and 2000 warnings have their own latches, so a sudden drop
    // below 2000 gives both in the same turn.
    float convoyHealth = 0.0f;
    for (int h : {47, 46, 48, 50, 49, 51, 54}) convoyHealth += MU::GetCurHealth(H(h));
    if (!B(59) && MU::IsAlive(H(43)) && convoyHealth < 7000.0f) {
        Voice("LTQ10_20");
        B(59) = true;
    }
    if (!B(58) && MU::IsAlive(H(43)) && convoyHealth < 2000.0f) {
        I(0) = MU::GetRandomInt(1, 2);
        Voice(I(0) == 1 ? "LTQ10_18" : "LTQ10_19");
        B(58) = true;
    }
    auto hitByPlayer = [&](std::initializer_list<int> units) {
        for (int h : units)
            if (MU::GetWhoShotMe(H(h)) == H(35)) return true;
        return false;
    };
    const std::initializer_list<int> hidden = {120, 121, 122, 116, 117, 118, 119};
    // Scolds the player for provoking the hidden group. The group is in flock 114 before it
    // regroups and in 115 afterwards, hence two distance tests with one shared latch.
    if (!B(62) && B(46) && T(20) > 15.0f && MU::GetDistance(H(35), H(114)) < 200.0f && hitByPlayer(hidden)) {
        Voice("TBV10_37");
        B(62) = true;
    }
    if (!B(62) && B(48) && MU::GetDistance(H(35), H(115)) < 200.0f && hitByPlayer(hidden)) {
        Voice("TBV10_37");
        B(62) = true;
    }
    if (!B(63) && MU::GetDistance(H(35), H(155)) < 200.0f &&
        hitByPlayer({156, 157, 158, 159, 160, 161, 162})) {
        Voice("TBV10_38");
        B(63) = true;
    }
    // The second half: roaming fighters, mortars, the four tanks, the wheeled waves, the arrival.
    if (B(52)) {
        BeginTimer(T(11));
        I(1) = 50;
        B(65) = true;
        B(66) = true;
        B(52) = false;
    }
    if (B(65) && I(1) > 0) Roaming(true);
    if (B(66) && I(1) > 0) Roaming(false);
    const std::initializer_list<int> roamers = {123, 127, 135, 139};
    auto anyRoamer = [&] {
        for (int f : roamers)
            if (MU::IsFlockAlive(H(f))) return true;
        return false;
    };
    // The mortars come when fewer than 15 fighters remain, which from 50 is after 18 pairs (14
    // left), or earlier if the hidden group is destroyed.
    if (!B(68) && B(65) && B(66) && (I(1) < 15 || !AnyAlive(hidden))) {
        BeginTimer(T(19));
        Voice("TBV09_11J");
        for (int h : {151, 152}) MU::Objectify(H(h), "missions.Tervo3.marker.str0000", false, true, 0.0f);
        for (int h : {151, 152}) MU::SetAttackRange(H(h), 900);
        for (int h : {151, 152}) MU::SetVelocForward(H(h), 45.0f);
        MU::Goto(H(151), "mortar1path", true);
        MU::SetQueueFlag(true);
        MU::Stop(H(151));
        MU::SetQueueFlag(false);
        MU::Goto(H(152), "mortar2path", true);
        MU::SetQueueFlag(true);
        MU::Stop(H(152));
        MU::SetQueueFlag(false);
        for (int h : {35, 37, 40}) MU::SetTeamNum(H(h), 11);
        B(68) = true;
    }
    const bool mortarAlive = AnyAlive({151, 152});
    // The loss of the first mortar restarts T(19), so the next reminder comes 20 s later. The
    // reminders go on while one mortar lives.
    if (!B(69) && B(68) && !(MU::IsAlive(H(151)) && MU::IsAlive(H(152)))) {
        BeginTimer(T(19));
        Voice("TBV10_25");
        B(69) = true;
    }
    if (T(19) > 20.0f && mortarAlive) {
        I(0) = MU::GetRandomInt(1, 2);
        Voice(I(0) == 1 ? "LTQ10_27" : "LTQ10_26");
        BeginTimer(T(19));
    }
    // The player and squadmates return to team 1 once both mortars are gone and fighters are still
    // about.
    if (!B(70) && !mortarAlive && anyRoamer()) {
        Voice("TBV10_26");
        for (int h : {35, 37, 40}) MU::SetTeamNum(H(h), 1);
        B(70) = true;
    }
    // With the hidden group gone the halted convoy marches again towards point 1, on team 13, and
    // its leader may fire.
    if (!B(53) && !AnyAlive(hidden)) {
        for (int h = 46; h <= 54; ++h) MU::SetTeamNum(H(h), 13);
        for (int h : {35, 37, 40}) MU::SetTeamNum(H(h), 11);
        MU::SetAttackRange(H(46), 550);
        MU::Goto(H(43), "sixleg1path", 1);
        MU::SetQueueFlag(true);
        MU::Stop(H(43));
        MU::SetQueueFlag(false);
        B(53) = true;
    }
    // The leader holds its fire while it waits within 25 of point 1 and gets its range of 550 back
    // when it has moved on. B(54) keeps the two steps in order.
    if (!B(54) && B(53) && MU::GetDistance(H(46), "sixleg1path", 1) < 25.0f) {
        MU::SetAttackRange(H(46), 1);
        B(54) = true;
    }
    if (!B(55) && B(54) && MU::GetDistance(H(46), "sixleg1path", 1) > 25.0f) {
        MU::SetAttackRange(H(46), 550);
        B(55) = true;
    }
    const std::initializer_list<int> tanks = {163, 164, 165, 166};
    // The supply is tested with <= 0 because Roaming can take it below zero.
    if (!B(71) && !mortarAlive && !anyRoamer() && I(1) <= 0) {
        if (AnyAlive(tanks)) Voice("TBV09_11M");
        for (int h : tanks) MU::Objectify(H(h), "missions.Tervo3.marker.str0004", false, true, 0.0f);
        B(71) = true;
    }
    // The loss of one tank sets all four on the player. Without a loss each of them attacks on its
    // own when the player comes within 200.
    if (!B(77) && B(71) &&
        !(MU::IsAlive(H(163)) && MU::IsAlive(H(164)) && MU::IsAlive(H(165)) && MU::IsAlive(H(166)))) {
        for (int h : tanks) MU::AttackTarget(H(h), H(35), true, true, false, false);
        B(77) = true;
    }
    for (int i = 0; i < 4; ++i) {
        if (B(72 + i) || !B(71) || !(MU::GetDistance(H(163 + i), H(35)) < 200.0f)) continue;
        MU::AttackTarget(H(163 + i), H(35), true, true, false, false);
        B(72 + i) = true;
    }
    // Starts the wheeled waves, of which the first three come one after another, each when the one
    // before is wiped out. The convoy moves on to point 2 meanwhile.
    if (!B(80) && B(71) && !AnyAlive(tanks)) {
        MU::Goto(H(43), "sixleg1path", 2);
        WheeledFlock(0);
        Voice("TBV09_11N");
        MU::Goto(H(167), "rearwheelattackpath", 1);
        B(80) = true;
    }
    if (!B(81) && B(80) && !AnyAlive({168, 169, 170})) {
        WheeledFlock(1);
        MU::Goto(H(171), "wheelspawnleftpath", 0);
        Voice("TBV09_11P");
        B(81) = true;
    }
    if (!B(82) && B(80) && B(81) && !AnyAlive({172, 173, 174})) {
        WheeledFlock(2);
        MU::Goto(H(175), "wheelspawnrightpath", 0);
        Voice("TBV09_11R");
        B(82) = true;
    }
    if (!B(79) && !MU::IsFlockAlive(H(155))) {
        MU::Goto(H(43), "sixleg1path", 2);
        MU::SetQueueFlag(true);
        MU::Stop(H(43));
        MU::SetQueueFlag(false);
        B(79) = true;
    }
    // The first loss in the third wave starts T(14), which times the last three: two as soon as it
    // is above 0, the last after 10 s.
    if (!B(83) && B(80) && B(81) && B(82) &&
        !(MU::IsAlive(H(176)) && MU::IsAlive(H(177)) && MU::IsAlive(H(178)))) {
        BeginTimer(T(14));
        B(83) = true;
    }
    if (!B(84) && T(14) > 0.0f) {
        WheeledFlock(3);
        MU::Goto(H(179), "wheelspawnleftpath", 0);
        Voice("TBV09_11P");
        B(84) = true;
    }
    if (!B(85) && T(14) > 0.0f) {
        WheeledFlock(4);
        MU::Patrol(H(183), "rearwheelattackpath", 0.0f, true);
        B(85) = true;
    }
    // Marked late and not at creation, so the player learns of this flock when it nears the
    // convoy.
    if (!B(89) && B(85) && MU::GetDistance(H(43), H(183)) < 650.0f) {
        for (int h : {184, 185, 186})
            MU::Objectify(H(h), "missions.Tervo3.marker.str0004", false, true, 0.0f);
        Voice("TBV09_11S");
        B(89) = true;
    }
    if (!B(86) && T(14) > 10.0f) {
        WheeledFlock(5);
        MU::Goto(H(187), "wheelspawnrightpath", 0);
        Voice("TBV09_11R");
        B(86) = true;
    }
    if (!B(87)) {
        bool flocksGone = true;
        for (int f : {167, 171, 175, 179, 183, 187}) flocksGone = flocksGone && !MU::IsFlockAlive(H(f));
        // A wave that has not come yet also has no living flock, so the wave latches are needed to
        // tell "destroyed" from "still to come".
        if (flocksGone && B(80) && B(81) && B(82) && B(84) && B(85) && B(86) &&
            !AnyAlive({191, 192, 193, 194}) && !AnyAlive({156, 157, 158, 159, 160, 161, 162}) &&
            MU::IsInsideRegion(H(43), "convoycomplete")) {
            Voice("LTQ10_28");
            ConvoyArrival();
            B(87) = true;
        }
    }
    // Tested last and without a latch; EndOfConvoy changes the stage, so it is called once.
    if (!MU::IsAlive(H(196))) EndOfConvoy();
}
