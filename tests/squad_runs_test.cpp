// The player's squad on the demo world, made by a test mission script through the script API and
// driven by the squad pad script through the real mission loop: the walkers follow the player's
// craft, attack the enemy under the cross-hair on the attack press and regroup on the regroup press.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoRand.h"
#include "engine/memory/ARAM_Queue.h"
#include "game/ai/AiUnitKinds.h"
#include "game/ai/CmdInfo.h"
#include "game/app/Team.h"
#include "game/app/loop/InputMap.h"
#include "game/missions/MissionUtility.h"
#include "game/missions/ScriptFeature.h"
#include "host/audio/AX.h"
#include "main/PadScript.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundEngineGC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using MU = MissionUtility;

struct SquadLog {
    int squad = 0;
    int player = 0;
    int mates[3] = {};
    int target = 0;
    int members = 0;
};
SquadLog gSquad;

// The player's craft leads a wedge of three walkers; an enemy craft waits 80 m ahead.
class SquadRunScript : public SPMission {
public:
    void Setup() override {
        const int player = MU::GetPlayerHandle(0);
        gSquad.player = player;
        gSquad.squad = MU::CreateSquad(player, FORMATION_WEDGE);
        MU::SetSquadAttackSound("squad_attack");
        MU::SetSquadRegroupSound("squad_regroup");
        const Vector at = MU::GetPosition(player);
        const int team = MU::GetTeamNum(player);
        for (int i = 0; i < 3; ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "mate%d", i + 1);
            const Vector p{at.x + 8.0f * float(i - 1), at.y, at.z - 12.0f};
            gSquad.mates[i] = MU::CreateObject("raider_walker", p, label, team, -1, Quat{}, -1);
            MU::AddSquadMember(gSquad.squad, gSquad.mates[i]);
        }
        gSquad.target = MU::CreateObject("hover_enemy", Vector{at.x, at.y + 1.0f, at.z + 80.0f}, "prey", 2,
                                         -1, Quat{}, -1);
        gSquad.members = MU::GetFlockCount(gSquad.squad);
    }
    void Execute() override {}
};

DLLBase* BuildSquadRun() {
    return new SquadRunScript;
}

struct FlockLog {
    int flock = 0;
    int hovers[4] = {};
    unsigned int killTurn = 0;
    int countAfter = 0;
    bool leaderAfter = false; // the second craft leads once the first is gone
};
FlockLog gFlock;

// Four blue hover craft in a wedge led by the first; the leader is destroyed in step kKillStep.
class FlockRunScript : public SPMission {
public:
    FlockRunScript() {
        intList = counters;
        intCount = 1;
    }
    void Setup() override {
        for (int i = 0; i < 4; ++i) {
            char label[24];
            std::snprintf(label, sizeof label, "blue_hover%d", i + 1);
            gFlock.hovers[i] = MU::GetHandle(label);
        }
        gFlock.flock = MU::CreateFlock(gFlock.hovers[0], FORMATION_WEDGE);
        for (int i = 1; i < 4; ++i) MU::AddFlockMember(gFlock.flock, gFlock.hovers[i]);
    }
    void Execute() override {
        const int step = ++counters[0];
        if (step == kKillStep) {
            MU::DamageObject(gFlock.hovers[0], 100000.0f, 100000.0f);
            gFlock.killTurn = gameSimWorld->turnNumber;
        }
        if (step == kKillStep + 30) {
            gFlock.countAfter = MU::GetFlockCount(gFlock.flock);
            const Team* team = MU::GetTeamPointer(gFlock.flock);
            gFlock.leaderAfter = team && team->GetMember(0) == MU::GetPointer(gFlock.hovers[1]);
        }
    }
    static constexpr int kKillStep = 200;

private:
    int counters[1];
};

DLLBase* BuildFlockRun() {
    return new FlockRunScript;
}

class SquadRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        installMissionScript = [this] {
            previous = StartDemoScript(build);
            // The disc's pad bindings, as the program's start-up reads them, for play controls.
            Input::ShowCursor(false);
            VarSys::Init();
            FirstInputs();
            inputs = true;
        };
        std::string error;
        ASSERT_TRUE(pads.Load(KEDO_SQUAD_PAD, error)) << error;
    }
    void TearDown() override {
        if (inputs) {
            LastInputs();
            VarSys::Done();
        }
        WorldHarness::TearDown();
        StopDemoScript(previous);
    }
    std::string RunWorld(int turns, const char* world = "demo.wld") {
        gSquad = SquadLog{};
        gFlock = FlockLog{};
        KedoSeed(12345);
        traceObjectsEvery = 10;
        Load(world);
        pads.Start();
        padStates = [this](int frame) { pads.Apply(frame); };
        Run(turns);
        return Lines();
    }
    // The traced position of the unit in that turn; false when it was not traced.
    static bool At(const std::string& lines, unsigned int turn, int seq, KedoVector3& out) {
        for (const Traced& t : ObjectLines(lines)) {
            if (t.turn == turn && t.seq == unsigned(seq)) {
                out = t.position;
                return true;
            }
        }
        return false;
    }
    static float Flat(const KedoVector3& a, const KedoVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    host::main::PadScript pads;
    ScriptFeature::BuildFunction build = BuildSquadRun;
    bool inputs = false;
    ScriptFeature::BuildFunction previous = nullptr;
};

// The turns of the order events of a unit with the code, in order.
std::vector<int> OrderTurns(const std::string& lines, int seq, int code) {
    std::vector<int> turns;
    const std::string what = " order " + std::to_string(seq) + " " + std::to_string(code) + "\n";
    for (size_t at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1)) {
        const size_t start = lines.rfind('\n', at);
        int turn = -1;
        if (std::sscanf(lines.c_str() + (start == std::string::npos ? 0 : start + 1), "event %d", &turn) == 1)
            turns.push_back(turn);
    }
    return turns;
}

} // namespace

// The turn-0 builds put the three mates (team of the player's craft) and the prey; the mates take
// FollowLeader (8) when the squad first steps, AttackTarget (6) in the turns after the attack press
// of frame 600 and FollowLeader again after the regroup press of frame 1200. Driving with the main
// stick gives squad orders too (the disc binds the menu stick, which doubles as the order selector,
// to it), so only the presses' own windows are checked. After the regroup the walkers close up
// behind the stopped craft.
TEST_F(SquadRun, TheSquadFollowsTheCraftAttacksOnThePressAndRegroups) {
    const std::string lines = RunWorld(1600);
    ASSERT_NE(gSquad.squad, 0);
    EXPECT_EQ(gSquad.members, 4);
    ASSERT_NE(gSquad.target, 0);
    const auto within = [](const std::vector<int>& turns, int from, int to) {
        for (int t : turns) {
            if (t >= from && t < to) return true;
        }
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(gSquad.mates[i], 0);
        const std::vector<int> follows = OrderTurns(lines, gSquad.mates[i], CmdInfo::kFollowLeader);
        const std::vector<int> attacks = OrderTurns(lines, gSquad.mates[i], CmdInfo::kAttackTarget);
        ASSERT_FALSE(follows.empty()) << lines;
        EXPECT_LT(follows.front(), 10);
        EXPECT_TRUE(within(attacks, 600, 620)) << lines;
        EXPECT_TRUE(within(follows, 1200, 1220)) << lines;
        EXPECT_FALSE(within(attacks, 1200, 1600)) << lines;
        KedoVector3 mate, craft, before;
        ASSERT_TRUE(At(lines, 1200, gSquad.mates[i], before)) << lines;
        ASSERT_TRUE(At(lines, 1590, gSquad.mates[i], mate)) << lines;
        ASSERT_TRUE(At(lines, 1590, gSquad.player, craft)) << lines;
        EXPECT_LT(Flat(mate, craft), 30.0f);
        EXPECT_LT(Flat(mate, craft), Flat(before, craft));
        EXPECT_LT(mate.z, craft.z); // behind the craft, which faces north
    }
    if (const char* out = std::getenv("KEDO_SCRIPT_RUN_TRACE")) {
        std::FILE* file = std::fopen(out, "w");
        ASSERT_NE(file, nullptr) << out;
        std::fputs(lines.c_str(), file);
        std::fprintf(file, "script squad %d members %d\n", gSquad.squad, gSquad.members);
        ASSERT_EQ(std::fclose(file), 0) << out;
    }
}

// The wedge of four hover craft on the battle world keeps its followers on their slots around the
// leader, and when the leader is destroyed the next craft leads and the other two re-form around it.
TEST_F(SquadRun, AWedgeFlockHoldsItsSlotsAndReformsWhenItsLeaderDies) {
    build = BuildFlockRun;
    // The battle world names no mission script: a copy of it that names the test's.
    std::ifstream in(mRoot / "battle.wld");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string world = text.str();
    const size_t version = world.find("Version(2);\n");
    ASSERT_NE(version, std::string::npos);
    world.insert(version + 12, "script_bbbbbccbcbbbbcbcccbcbbbcccbbbcbbbbbbbbbb(\"DemoScript\");\n");
    std::ofstream(mRoot / "battle_flock.wld") << world;
    const std::string lines = RunWorld(300, "battle_flock.wld");
    ASSERT_NE(gFlock.flock, 0);
    ASSERT_NE(gFlock.killTurn, 0u);
    EXPECT_EQ(gFlock.countAfter, 3);
    EXPECT_TRUE(gFlock.leaderAfter);
    EXPECT_NE(lines.find("explode " + std::to_string(gFlock.hovers[0]) + "\n"), std::string::npos) << lines;
    // Followers near their leader: before the kill around the first craft, at the end around the second.
    const unsigned int before = (gFlock.killTurn / 10) * 10 - 10;
    const auto near = [&](unsigned int turn, int leader, int from) {
        KedoVector3 l, f;
        if (!At(lines, turn, gFlock.hovers[leader], l)) return false;
        for (int i = from; i < 4; ++i) {
            if (!At(lines, turn, gFlock.hovers[i], f) || Flat(l, f) > 60.0f) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(before, 0, 1)) << lines;
    // The leader waits and the others follow it; after its death the second craft is told to wait and
    // the last two to follow it.
    EXPECT_EQ(OrderTurns(lines, gFlock.hovers[0], CmdInfo::kWait).size(), 1u) << lines;
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(OrderTurns(lines, gFlock.hovers[i], CmdInfo::kFollowLeader).empty());
    const std::vector<int> waits = OrderTurns(lines, gFlock.hovers[1], CmdInfo::kWait);
    ASSERT_FALSE(waits.empty()) << lines;
    EXPECT_GT(waits.back(), int(gFlock.killTurn));
    for (int i = 2; i < 4; ++i)
        EXPECT_GT(OrderTurns(lines, gFlock.hovers[i], CmdInfo::kFollowLeader).back(), int(gFlock.killTurn));
    EXPECT_TRUE(near(before + 50, 1, 2)) << lines;
    if (const char* out = std::getenv("KEDO_SCRIPT_RUN_TRACE")) {
        std::FILE* file = std::fopen(out, "w");
        ASSERT_NE(file, nullptr) << out;
        std::fputs(lines.c_str(), file);
        std::fprintf(file, "script flock %d count %d kill %u\n", gFlock.flock, gFlock.countAfter,
                     gFlock.killTurn);
        ASSERT_EQ(std::fclose(file), 0) << out;
    }
}
