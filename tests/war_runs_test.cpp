// The war world run headless through the real mission loop with its mission script: eight flocks in
// every formation march along their lanes, and the two armies of fifty fight.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/core/KedoRand.h"

#include "bench/WarScript.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/missions/utility/MissionUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The turn the flocks are looked at, and the turn the fight is: long enough for both armies to
// lose units and to destroy some of the other's.
constexpr unsigned int kFormedTurn = 240;
constexpr unsigned int kFightTurns = 600;

class WarRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        installMissionScript = [this] { previous = StartDemoScript(BuildWarScript); };
    }
    void TearDown() override {
        WorldHarness::TearDown();
        StopDemoScript(previous);
    }
    // The team of every unit a controller drives, by handle, as the world starts.
    static std::map<unsigned int, int> UnitTeams() {
        std::map<unsigned int, int> teams;
        for (auto* node = gameSimWorld->GetObjectList().GetFirst(); node; node = node->Next()) {
            const GameEntity* o = node->GetValue();
            if (o->IsLive() && o->GetUserData(Controller::kUserDataId)) teams[o->GetSeqNo()] = o->GetTeam();
        }
        return teams;
    }

    ScriptFeature::BuildFunction previous = nullptr;
};

// Every event line "event <turn> <what> <a> [<b>]" of that kind, as its two numbers (b is 0 when the
// line has a word there, or nothing).
std::vector<std::pair<unsigned int, unsigned int>> Events(const std::string& lines, const std::string& what) {
    std::vector<std::pair<unsigned int, unsigned int>> out;
    std::istringstream in(lines);
    const std::string kind = " " + what + " ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("event ", 0) != 0) continue;
        const size_t at = line.find(kind);
        if (at == std::string::npos || line.find(' ', 6) != at) continue;
        unsigned int a = 0, b = 0;
        if (std::sscanf(line.c_str() + at + kind.size(), "%u %u", &a, &b) >= 1) out.emplace_back(a, b);
    }
    return out;
}

bool Ordered(const std::string& lines, int unit, int code) {
    for (const auto& [seq, c] : Events(lines, "order"))
        if (seq == unsigned(unit) && c == unsigned(code)) return true;
    return false;
}

} // namespace

// The flocks form: every leader takes its Goto along its lane and every follower FollowLeader; four
// seconds in, nine in ten followers still alive stand within their flock's out-of-formation distance
// of their slots. Then both armies fire, lose units and destroy units of the other.
TEST_F(WarRun, TheFlocksMarchInFormationAndBothArmiesFightAndLose) {
    KedoSeed(12345);
    Load("war.wld");
    const std::map<unsigned int, int> teams = UnitTeams();
    int perTeam[3] = {};
    for (const auto& [seq, team] : teams)
        if (team == 1 || team == 2) ++perTeam[team];
    EXPECT_EQ(perTeam[1], 50);
    EXPECT_EQ(perTeam[2], 50);

    Run(int(kFormedTurn - gameSimWorld->turnNumber));
    ASSERT_EQ(gameSimWorld->turnNumber, kFormedTurn);
    std::string lines = Lines();
    int followers = 0, inPlace = 0;
    std::string strays;
    for (int f = 0; f < WarScript::kFlocks; ++f) {
        SCOPED_TRACE(f);
        const WarScript::Plan& plan = WarScript::kPlans[f];
        const Team* team = MissionUtility::GetTeamPointer(WarScript::sFlocks[f]);
        const auto* flock = KedoCast<FormationFlock>(team);
        ASSERT_NE(flock, nullptr);
        const FormationFlockCtrl* ctrl = flock->GetFormationController();
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->GetFormation(), plan.formation);
        EXPECT_FLOAT_EQ(ctrl->GetFormationSeparationFactor(), plan.separation);
        EXPECT_TRUE(Ordered(lines, WarScript::sMembers[f][0], CmdInfo::kGoto))
            << "leader " << WarScript::sMembers[f][0];
        for (int i = 1; i < plan.count; ++i)
            EXPECT_TRUE(Ordered(lines, WarScript::sMembers[f][i], CmdInfo::kFollowLeader))
                << "follower " << WarScript::sMembers[f][i];
        const float allowed = ctrl->GetOutOfFormationSeparation();
        EXPECT_GT(allowed, 0.0f);
        for (int i = 1; i < flock->GetMemberCount(); ++i) {
            const GameObject* member = flock->GetMember(i);
            if (!member->IsLive()) continue;
            const KedoVector3 d = member->GetWorldPosition() - ctrl->GetMemberPosition(member);
            const float off = std::hypot(d.x, d.z);
            ++followers;
            if (off <= allowed) {
                ++inPlace;
            } else {
                strays += " " + std::to_string(member->GetSeqNo()) + " (flock " + std::to_string(f) + ", " +
                          std::to_string(off) + " of " + std::to_string(allowed) + ")";
            }
        }
    }
    EXPECT_GE(followers, 20);
    EXPECT_GE(inPlace * 10, followers * 9) << inPlace << " of " << followers << " in place; away:" << strays;

    Run(int(kFightTurns - kFormedTurn));
    lines = Lines();
    const auto teamOf = [&](unsigned int seq) {
        auto it = teams.find(seq);
        return it == teams.end() ? 0 : it->second;
    };
    int shots[3] = {}, kills[3] = {}, losses[3] = {};
    for (const auto& [shooter, unused] : Events(lines, "shot")) ++shots[teamOf(shooter) % 3];
    std::set<unsigned int> dead;
    for (const auto& [killer, victim] : Events(lines, "kill")) {
        if (teamOf(killer) != teamOf(victim)) ++kills[teamOf(killer) % 3];
    }
    for (const char* end : {"death", "explode"}) {
        for (const auto& [seq, unused] : Events(lines, end))
            if (dead.insert(seq).second) ++losses[teamOf(seq) % 3];
    }
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE("team " + std::to_string(t) + ": " + std::to_string(shots[t]) + " shots, " +
                     std::to_string(kills[t]) + " kills, " + std::to_string(losses[t]) + " losses");
        EXPECT_GT(shots[t], 0);
        EXPECT_GT(kills[t], 0);
        EXPECT_GT(losses[t], 0);
    }
}
