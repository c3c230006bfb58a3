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
    int first;
    const char* name;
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
constexpr const char* kConvoyLoadPaths[7] = {"lpsixleg1move", "lpsixleg2move", "lpsixleg3move", "lpa1move",
                                             "lpa2move",      "lpb1move",      "lpc2move"};

// The objects of act 1 that both restores take away, in their order.
constexpr int kActOneObjects[] = {191, 192, 193, 194, 159, 160, 161, 162, 156, 157, 158, 163, 164, 165,
                                  166, 116, 117, 118, 119, 120, 121, 122, 64,  65,  60,  61,  56,  58,
                                  62,  63,  57,  197, 198, 199, 200, 201, 202, 68,  69,  70,  71,  72,
                                  73,  74,  103, 104, 105, 107, 108, 109, 111, 112, 113};

// The city's defenders, made by act 2's set-up in this order.
struct Defender {
    int handle;
    const char *config, *name;
    Vector at;
    Quat rotation;
};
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

int Actor(const char* config, const char* path, const char* label) {
    return MU::CreateObjectWithRotation(config, path, 0, label, 0, -1, -1);
}

void Destroy(int handle) {
    MU::DamageObject(handle, 999999.0f, 999999.0f);
}

void StartLine(const char* line) {
    MU::StartSound(line, false, 1.0f, 0.0f, 0.0f, "", 0, "");
}

} // namespace

void Tervo3Script::Setup() {
    for (int b : {11, 12, 13, 14, 16, 37}) B(b) = true;
    for (const Lookup& l : kLookups) {
        for (int i = 0; i < l.count; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, l.name, l.from + i);
            H(l.first + i) = MU::GetHandle(l.count == 1 ? l.name : name);
        }
    }
    for (const char* config :
         {"QOR_boss_protovorl", "QOR_tank_wheeled", "TVX_bldg_forcewall_2_dest", "TVX_bldg_forcewall_3_dest",
          "YOV_tank_fighter1", "YOV_inf_ferrow_cin", "TVX_hover_barge", "TVX_bldg_crane_dest",
          "QOR_inf_oruvek", "QOR_inf_vrok", "YOV_inf_tobren"})
        MU::PreloadConfig(config);
}

void Tervo3Script::Execute() {
    if (B(37)) FirstTurn();
    H(35) = MU::GetPlayerHandle(0);
    Watchers();
    switch (unsigned(Stage())) {
    case 0:
        OpeningMarches();
        break;
    case 1:
        OpeningCutScene();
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

void Tervo3Script::FirstTurn() {
    MU::SetMusicLooping(true);
    B(37) = false;
    MU::SetEnemies(1, 2);
    MU::SetAlliance(1, 0);
    MU::SetAlliance(2, 0);
    MU::SetEnemies(3, 4);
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
    I(2) = 7;
    MU::Stop(H(151));
    MU::Stop(H(152));
    for (int h : {151, 152, 153}) MU::SetAttackRange(H(h), 1);
    for (int h = 116; h <= 119; ++h) MU::SetVelocForward(H(h), 7.0f);
    for (int h = 163; h <= 166; ++h) MU::Stop(H(h));
    H(155) = MU::CreateFlock();
    for (int h : {157, 156, 158, 159, 160, 161, 162}) MU::AddFlockMember(H(155), H(h));
    MU::Stop(H(155));
    for (int h = 156; h <= 162; ++h) MU::SetCurHealth(H(h), 1000.0f);
    for (int h = 156; h <= 162; ++h) MU::SetMaxHealth(H(h), 1000.0f);
    for (int h = 156; h <= 162; ++h) MU::Stop(H(h));
    MU::SetAttackRange(H(46), 1);
    MU::Stop(H(292));
    MU::StartAmbiences("AmbTervo_rain01_pl2", "AmbTervo_desert_stinger01", 10.0f, 30.0f);
    const int hidden[6] = {111, 112, 113, 107, 108, 109};
    for (int h : hidden) MU::SetVisible(H(h), false);
    for (int h : hidden) MU::SetOnRadar(H(h), false);
    MU::SetSquadAttackSound("squad_attacktarget_tobren");
    MU::SetSquadBreakSound("squad_breakandattack_tobren");
    MU::SetSquadHoldSound("squad_holdposition_tobren");
    MU::SetSquadRegroupSound("squad_regroup_tobren");
    MU::SetSquadInvalidSound("squad_invalidtarget_tobren");
    H(6) = MU::AddObjective("missions.Tervo3.objective.str0000");
    H(13) = MU::AddBonusObjective("missions.Tervo3.bonus.str0003");
    H(12) = MU::AddBonusObjective("missions.Tervo3.bonus.str0004");
    H(11) = MU::AddBonusObjective("missions.Tervo3.bonus.str0007");
    Stage() = MU::MidMissionGetSavePoint();
}

void Tervo3Script::Watchers() {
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
        if (Stage() != 14) StartLine("TBV09_11Z");
        B(115) = true;
    }
    if (!B(4) && !B(5) && MU::GetGameClock() > 720.0f) {
        MU::BonusObjectiveFailed(H(11));
        B(5) = true;
        B(4) = true;
    }
}

void Tervo3Script::OpeningMarches() {
    H(32) = MU::CreateFlock(H(26), FORMATION_COLUMN);
    MU::SetFlockSeparation(H(32), 0.4f);
    MU::AddFlockMember(H(32), H(27));
    MU::Goto(H(32), "opencingunshippath1", true);
    H(19) = MU::CreateFlock(H(16), FORMATION_OFFSETS);
    MU::SetFlockSeparation(H(19), 0.4f);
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

void Tervo3Script::OpeningCutScene() {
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
        if (T(27) > 3.0f) {
            H(15) = MU::QueueSound("FRV10_01", 1.0f, 0.0f, 0.0f, "", H(301), "talk01");
            MU::QueueSound("TBV10_16", 1.0f, 0.0f, 0.0f, "", H(300), "talk01");
            FireOnce(T(27));
        }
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
        if (T(25) > 5.0f && B(121)) {
            MU::RemoveObject(H(301));
            MU::Follow(H(303), H(302));
            FireOnce(T(25));
        }
    }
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

void Tervo3Script::SaveCity(int savePoint, int next) {
    MU::MidMissionSavePlayer(savePoint);
    for (int h : kConvoy) MU::MidMissionSave(MU::IsAlive(H(h)));
    MU::MidMissionSave(float(T(15)));
    Stage() = next;
}

void Tervo3Script::RemoveActOne() {
    for (int h : kActOneObjects) MU::RemoveObject(H(h));
}

bool Tervo3Script::LoadConvoy() {
    bool allAlive = true;
    for (int i = 0; i < 7; ++i) {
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

void Tervo3Script::ConvoyBonus(bool allAlive) {
    if (allAlive) {
        MU::BonusObjectiveComplete(H(13), false);
        B(7) = true;
    } else {
        MU::BonusObjectiveFailed(H(13));
    }
}

void Tervo3Script::RestoreAfterConvoy() {
    MU::MidMissionLoadPlayer();
    Destroy(H(196));
    RemoveActOne();
    const bool allAlive = LoadConvoy();
    float clock = float(T(15));
    MU::MidMissionLoad(clock);
    StopTimer(T(15));
    T(15) = clock;
    ResumeTimer(T(15));
    MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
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

void Tervo3Script::City() {
    if (!B(90)) {
        H(7) = MU::AddObjective("missions.Tervo3.objective.str0001");
        MU::DisplayText("missions.Tervo3.text.str0002", 10.0f, -1.0f);
        for (const Defender& d : kDefenders)
            H(d.handle) = MU::CreateObject(d.config, d.at, d.name, 2, -1, d.rotation, -1);
        MU::RemoveObject(H(67));
        MU::EvictConfig("TVX_prop_hulk_10");
        for (int h = 203; h <= 206; ++h) {
            MU::SetVelocForward(H(h), 10.0f);
            MU::SetAttackRange(H(h), 150);
        }
        for (int h : {211, 212, 213, 214}) MU::Stop(H(h));
        MU::PlayMusic("CU6_V2_T03", true);
        Voice("TBV10_39");
        Voice("FRV09_11V");
        Voice("TBV09_11W");
        B(90) = true;
    }
    if (!B(97) && MU::IsInsideRegion(H(35), "cityturntrigger")) {
        MU::AddTurnAroundRegion("cityentrance", "cityentrancepoint", nullptr, nullptr, nullptr, nullptr);
        MU::RemoveObjectify("cityobjectify", 0);
        B(97) = true;
    }
    if (!B(91) && MU::IsInsideRegion(H(35), "city2")) {
        H(207) = MU::CreateObject("QOR_tank_fighter", "area2rearspawn", "a2fighter1", 2, -1, -1);
        MU::Patrol(H(207), "forwardleft1", 50.0f, true);
        MU::SetQueueFlag(true);
        MU::AttackTarget(H(207), H(35), true, true, false, false);
        MU::SetQueueFlag(false);
        B(92) = true;
        B(91) = true;
    }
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
    if (T(21) > 4.0f) {
        StopTimer(T(15));
        Stage() = 8;
    }
}

void Tervo3Script::RestoreAfterCity() {
    Destroy(H(196));
    RemoveActOne();
    MU::RemoveObject(H(211));
    MU::MidMissionLoadPlayer();
    const bool allAlive = LoadConvoy();
    float clock = float(T(15));
    MU::MidMissionLoad(clock);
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

void Tervo3Script::TestHandOver() {
    if (B(3)) return;
    MU::SetAsPlayer(H(0), 0);
    B(3) = true;
}
