// The player's squad on the demo world, made by a test mission script through the script API, with
// the player's craft driven by the demo drive's pad script through the real mission loop: the
// walkers follow the craft, attack the enemy under the cross-hair on the attack press and regroup
// on the regroup press.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoRand.h"
#include "engine/memory/ARAM_Queue.h"
#include "game/ai/world/AiUnitKinds.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/CmdInfo.h"
#include "game/app/Team.h"
#include "game/app/loop/InputMap.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "host/audio/AX.h"
#include "main/PadScript.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundEngineGC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;

struct SquadLog {
    int squad = 0;
    int player = 0;
    int mates[3] = {};
    int members = 0;
};
SquadLog gSquad;

// What the squad's script sees in one turn: the unit under the player's cross-hair and its team,
// and for each mate the order it carries out (code and target) and its flat distance from the slot
// the squad keeps for it (negative while it has none); with the squad's spacing and the distance it
// allows before it counts a mate out of formation.
struct SquadTurn {
    unsigned int turn = 0;
    int interest = 0;
    int interestTeam = -1;
    int code[3] = {};
    int target[3] = {};
    float offSlot[3] = {-1.0f, -1.0f, -1.0f};
    float backward[3] = {}; // the mate's speed backwards (along its rear), 0 when it walks forwards
    float separation = 0.0f;
    float allowed = 0.0f;
};
std::vector<SquadTurn> gTurns;

Controller* ControllerOf(const GameObject* object) {
    return object ? static_cast<Controller*>(object->GetUserData(Controller::kUserDataId)) : nullptr;
}

// The unit a part belongs to.
const GameObject* RootOf(KedoObject* object) {
    for (KedoObject* o = object; o; o = o->GetParent())
        if (const GameObject* g = KedoCast<GameObject>(o)) return g;
    return nullptr;
}

// The player's craft leads a wedge of three walkers that starts out behind it.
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
        gSquad.members = MU::GetFlockCount(gSquad.squad);
    }
    void Execute() override {
        SquadTurn t;
        t.turn = gameSimWorld->turnNumber;
        const Controller* player = ControllerOf(MU::GetPointer(gSquad.player));
        const GameObject* interest = player ? RootOf(player->GetInterest()) : nullptr;
        t.interest = interest ? int(interest->GetSeqNo()) : 0;
        t.interestTeam = interest ? interest->GetTeam() : -1;
        const Team* team = MU::GetTeamPointer(gSquad.squad);
        const auto* formation = team ? KedoCast<FormationFlockCtrl>(team->GetController()) : nullptr;
        if (formation) {
            t.separation = formation->GetFormationSeparation();
            t.allowed = formation->GetOutOfFormationSeparation();
        }
        for (int i = 0; i < 3; ++i) {
            const GameObject* mate = MU::GetPointer(gSquad.mates[i]);
            if (const auto* unit = KedoCast<Rv_Controller>(ControllerOf(mate))) {
                t.code[i] = unit->GetCurrentCommand().command;
                t.target[i] = unit->GetCurrentCommand().target;
            }
            if (!mate) continue;
            const KedoMatrix world = mate->GetWorldMatrix();
            const KedoVector3 v = mate->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
            const float ahead = v.x * world.front.x + v.z * world.front.z;
            t.backward[i] = ahead < 0.0f ? -ahead : 0.0f;
            if (formation && formation->HasMemberPosition(mate)) {
                const KedoVector3 slot = formation->GetMemberPosition(mate);
                t.offSlot[i] = std::hypot(world.position.x - slot.x, world.position.z - slot.z);
            }
        }
        gTurns.push_back(t);
    }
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
        ASSERT_TRUE(pads.Load(KEDO_DRIVE_PAD, error)) << error;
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
        gTurns.clear();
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

// The unit's order events, for failure messages: the whole trace of a long run is too long to read.
std::string Orders(const std::string& lines, int seq) {
    std::string out;
    const std::string what = " order " + std::to_string(seq) + " ";
    for (size_t at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1)) {
        const size_t start = lines.rfind('\n', at);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        out += lines.substr(from, lines.find('\n', at) + 1 - from);
    }
    return out;
}

// The first frame from which a line of the pad script holds the D-pad button down on pad 0, or -1.
int PressFrame(const host::main::PadScript& pads, uint16_t button) {
    for (const host::main::PadScript::Step& step : pads.Steps()) {
        if (step.pad == 0 && (step.fields & host::main::PadScript::kButtons) && (step.values.button & button))
            return step.frame;
    }
    return -1;
}

// The first order of the unit in [from, to), or 0.
int FirstOrder(const std::string& lines, int seq, int from, int to) {
    int first = 0, firstTurn = to;
    for (int code = 1; code < CmdInfo::kCodeCount; ++code) {
        for (int t : OrderTurns(lines, seq, code)) {
            if (t >= from && t < firstTurn) {
                first = code;
                firstTurn = t;
            }
        }
    }
    return first;
}

// The turn of the last order of the unit in [from, to) other than Stop and FollowLeader, or -1.
int LastOrderAway(const std::string& lines, int seq, int from, int to) {
    int last = -1;
    for (int code = 1; code < CmdInfo::kCodeCount; ++code) {
        if (code == CmdInfo::kStop || code == CmdInfo::kFollowLeader) continue;
        for (int t : OrderTurns(lines, seq, code)) {
            if (t >= from && t < to) last = std::max(last, t);
        }
    }
    return last;
}

// The turn of the first order of the unit with the code in [from, to), or -1.
int OrderWithin(const std::string& lines, int seq, int code, int from, int to) {
    for (int t : OrderTurns(lines, seq, code)) {
        if (t >= from && t < to) return t;
    }
    return -1;
}

const SquadTurn* TurnOf(unsigned int turn) {
    for (const SquadTurn& t : gTurns) {
        if (t.turn == turn) return &t;
    }
    return nullptr;
}

} // namespace

// The demo drive with the squad: the mates take FollowLeader (8) when the squad first steps. The
// drive's main stick doubles as the order selector (the disc binds the menu stick to it), so the
// mates take orders while the craft drives; the D-pad presses come after the stick has rested for
// more than a second. On UP every mate attacks (AttackTarget, 6) the unit under the craft's
// cross-hair and returns to FollowLeader once that unit explodes; on DOWN every mate, held far out
// of formation by the stick's last hold order, takes FollowLeader and nothing but that and Stop
// (1) after it, and walks (or, unseen, is put) back near its slot. A walker held in formation turns
// round for its slot rather than backing up, so the mates may be back before the press: they are
// seen far out of formation when they take their last order before it that leads them away.
TEST_F(SquadRun, TheSquadFollowsTheCraftAttacksOnThePressAndRegroups) {
    const int attack = PressFrame(pads, host::pad::kButtonUp);
    const int regroup = PressFrame(pads, host::pad::kButtonDown);
    ASSERT_GT(attack, 60) << "the drive presses no squad attack after its first second";
    ASSERT_GT(regroup, attack) << "the drive presses no squad regroup after the attack";
    // Some 13 s after the regroup press for the walkers to come back.
    const std::string lines = RunWorld(regroup + 770);
    const int end = int(gameSimWorld->turnNumber) + 1;
    ASSERT_NE(gSquad.squad, 0);
    EXPECT_EQ(gSquad.members, 4);

    const SquadTurn* pressed = TurnOf(unsigned(attack));
    ASSERT_NE(pressed, nullptr);
    const int target = pressed->interest;
    ASSERT_NE(target, 0) << "nothing under the cross-hair at the attack press";
    EXPECT_EQ(pressed->interestTeam, 2); // the demo world's enemies
    const int exploded = EventTurn(lines, "explode " + std::to_string(target));
    const SquadTurn* regrouped = TurnOf(unsigned(regroup));
    ASSERT_NE(regrouped, nullptr);
    ASSERT_FALSE(gTurns.empty());
    const SquadTurn* last = &gTurns.back();
    // The object trace runs every 10 turns.
    const unsigned int tracedAfter = last->turn / 10 * 10;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int mate = gSquad.mates[i];
        ASSERT_NE(mate, 0);
        const std::string orders = Orders(lines, mate);
        EXPECT_EQ(FirstOrder(lines, mate, 0, end), CmdInfo::kFollowLeader) << orders;
        EXPECT_NE(OrderWithin(lines, mate, CmdInfo::kFollowLeader, 0, 10), -1) << orders;

        // The attack press.
        EXPECT_EQ(FirstOrder(lines, mate, attack - 60, attack), 0) << orders;
        const int attacked = OrderWithin(lines, mate, CmdInfo::kAttackTarget, attack, attack + 20);
        EXPECT_NE(attacked, -1) << orders;
        if (const SquadTurn* taken = attacked >= 0 ? TurnOf(unsigned(attacked)) : nullptr) {
            EXPECT_EQ(taken->code[i], CmdInfo::kAttackTarget);
            EXPECT_EQ(taken->target[i], target);
        }
        if (exploded >= 0) {
            EXPECT_GT(exploded, attacked);
            EXPECT_NE(OrderWithin(lines, mate, CmdInfo::kFollowLeader, exploded, exploded + 10), -1)
                << orders;
        }

        // The regroup press.
        const int held = LastOrderAway(lines, mate, attacked, regroup);
        ASSERT_NE(held, -1) << orders;
        const SquadTurn* holding = TurnOf(unsigned(held));
        ASSERT_NE(holding, nullptr);
        EXPECT_GT(holding->offSlot[i], holding->allowed)
            << "in formation at the last order away before the regroup";
        const unsigned int tracedBefore = (unsigned(held) + 9) / 10 * 10;
        const int followed = OrderWithin(lines, mate, CmdInfo::kFollowLeader, regroup, regroup + 20);
        EXPECT_NE(followed, -1) << orders;
        for (int code = 0; code < CmdInfo::kCodeCount; ++code) {
            if (code != CmdInfo::kStop && code != CmdInfo::kFollowLeader) {
                EXPECT_EQ(OrderWithin(lines, mate, code, regroup, end), -1) << code << "\n" << orders;
            }
        }
        EXPECT_GE(last->offSlot[i], 0.0f);
        EXPECT_LT(last->offSlot[i], last->separation);
        KedoVector3 before, after, craftBefore, craftAfter;
        ASSERT_TRUE(At(lines, tracedBefore, mate, before)) << tracedBefore;
        ASSERT_TRUE(At(lines, tracedBefore, gSquad.player, craftBefore)) << tracedBefore;
        ASSERT_TRUE(At(lines, tracedAfter, mate, after)) << tracedAfter;
        ASSERT_TRUE(At(lines, tracedAfter, gSquad.player, craftAfter)) << tracedAfter;
        EXPECT_LT(Flat(after, craftAfter), Flat(before, craftBefore));
    }
    // Held in formation, a mate that follows or waits turns round for its slot: it never backs up
    // to it as a walker alone does.
    for (const SquadTurn& t : gTurns) {
        for (int i = 0; i < 3; ++i) {
            if (t.code[i] == CmdInfo::kFollowLeader || t.code[i] == CmdInfo::kWait) {
                ASSERT_LE(t.backward[i], 0.3f) << "mate " << i << " backs up in turn " << t.turn;
            }
        }
    }
    WriteRunAnswers([&](std::FILE* file) {
        std::fputs(lines.c_str(), file);
        std::fprintf(file, "script squad %d members %d target %d\n", gSquad.squad, gSquad.members, target);
    });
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
