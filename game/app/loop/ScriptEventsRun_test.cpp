// What mission scripts do, as the event trace reports it and as the name audit keeps it, on the
// demo world through the real mission loop.
#include "game/app/loop/WorldHarness_test.h"

#include "game/app/loop/InputMap.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/StatusData.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;

// The script's steps, from 1: what each does is the test's.
std::function<void(int step)> gSteps;

class StepScript : public SPMission {
public:
    StepScript() {
        intList = &step;
        intCount = 1;
    }
    void Setup() override {}
    void Execute() override {
        ++step;
        if (gSteps) gSteps(step);
    }

private:
    int step = 0;
};

DLLBase* BuildSteps() {
    return new StepScript;
}
DLLBase* BuildNothing() {
    return nullptr;
}

class ScriptEvents : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        gSteps = nullptr;
        installMissionScript = [this] {
            previous = StartDemoScript(build);
            InstallPlayerViews();
        };
    }
    void TearDown() override {
        // The objectives a test's script made, which the game's pause screen would take down.
        ObjectiveDisplay::PostRun();
        WorldHarness::TearDown();
        StopDemoScript(previous);
        ViewManager::SetLinks(ViewManager::Links{});
        GameCamera::SetLinks(GameCamera::Links{});
        NameAudit::Stop();
        gSteps = nullptr;
    }

    // The lines of the trace that start with "event <turn> " and one of the kinds, without the turn.
    std::vector<std::string> Events(const std::vector<std::string>& kinds) {
        std::vector<std::string> out;
        std::istringstream in(Lines());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("event ", 0) != 0) continue;
            const size_t kind = line.find(' ', 6);
            if (kind == std::string::npos) continue;
            const std::string rest = line.substr(kind + 1);
            for (const std::string& k : kinds)
                if (rest.rfind(k + " ", 0) == 0) out.push_back(rest);
        }
        return out;
    }

    // Runs frames of 1/60 s, whether turns run in them or not (the outcome shows after a failure).
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            host::os::AdvanceTime(kFrameTicks);
            if (!MissionHandler::Process()) return;
        }
    }

    ScriptFeature::BuildFunction build = BuildSteps;
    ScriptFeature::BuildFunction previous = nullptr;
};

} // namespace

TEST_F(ScriptEvents, TheScriptTableSaysWhichScriptItBuilt) {
    struct Case {
        ScriptFeature::BuildFunction build;
        const char* line;
    } cases[] = {{BuildSteps, "script demoscript"}, {BuildNothing, "script demoscript failed"}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        build = c.build;
        Load("demo.wld");
        EXPECT_EQ(Events({"script"}), std::vector<std::string>{c.line});
    }
    // A name no key is found in.
    EXPECT_FALSE(LoadScript("nosuchscript"));
    EXPECT_NE(Lines().find("script none\n"), std::string::npos);
}

TEST_F(ScriptEvents, ObjectivesVoicesMusicAndWavesAreReported) {
    gSteps = [&](int step) {
        if (step == 1) {
            const int goal = MU::AddObjective("demo.goal");
            const int other = MU::AddObjective("demo.other");
            const int bonus = MU::AddBonusObjective("demo.bonus");
            MU::ObjectiveComplete(goal);
            MU::BonusObjectiveFailed(bonus);
            MU::ObjectiveComplete(99); // no such objective: nothing to report
            (void)other;
            MU::QueueSound("demo_vo_contact", 1.0f, 1.0f, 0.0f, "", 0, "");
            MU::QueueSound("demo_vo_attack", 1.0f, 1.0f, 0.0f, "", 0, "");
            MU::PlayMusic("demo_theme", true);
            MU::BeginWave("North");
        }
        if (step == 300) MU::MissionFailure();
    };
    Load("demo.wld");
    Frames(320);
    const std::vector<std::string> objectives = Events({"objective", "bonus"});
    EXPECT_EQ(objectives,
              (std::vector<std::string>{"objective add 1 demo.goal", "objective add 2 demo.other",
                                        "bonus add 3 demo.bonus", "objective complete 1 demo.goal",
                                        "objective fail 3 demo.bonus", "objective fail 2 demo.other"}));
    // The second line starts when the first has ended, not when both were queued.
    const std::string lines = Lines();
    const int first = EventTurn(lines, "voice demo_vo_contact");
    const int second = EventTurn(lines, "voice demo_vo_attack");
    std::string voices;
    for (const std::string& v : Events({"voice"})) voices += v + "\n";
    EXPECT_EQ(first, 1) << voices;
    EXPECT_GT(second, first + 1) << voices;
    EXPECT_EQ(EventTurn(lines, "music demo_theme"), 1);
    // The wave is reported once it has spawned in full, by the name the script gave it.
    const int wave = EventTurn(lines, "wave North");
    EXPECT_GT(wave, 1);
    EXPECT_LT(EventTurn(lines, "build 1"), wave);
}

// An effect started at once is reported with its id in the sound list; a unit made a player's with
// its slot and sequence number.
TEST_F(ScriptEvents, StartedSoundsAndNewPlayersAreReported) {
    int id = 0;
    int walker = 0;
    gSteps = [&](int step) {
        if (step != 1) return;
        id = MU::StartSound("demo_vo_contact", false, 1.0f, 1.0f, 0.0f, "", 0, "");
        walker = MU::GetHandle("walker1");
        MU::SetAsPlayer(walker, 0);
    };
    Load("demo.wld");
    Run(3);
    ASSERT_GT(id, 0);
    const std::string lines = Lines();
    EXPECT_EQ(EventTurn(lines, "sound " + std::to_string(id) + " demo_vo_contact"), 1);
    EXPECT_EQ(EventTurn(lines, "player 0 " + std::to_string(walker)), 1);
}

TEST_F(ScriptEvents, ACutSceneReportsItsStartShotsAndEnd) {
    int id = -1;
    gSteps = [&](int step) {
        if (step == 1) id = MU::RunCin("fixed", true, true);
    };
    Load("demo.wld");
    Run(400);
    const std::vector<std::string> cin = Events({"cin"});
    const std::string n = std::to_string(id);
    EXPECT_EQ(cin, (std::vector<std::string>{"cin start " + n + " fixed", "cin shot " + n + " 1",
                                             "cin end " + n + " fixed"}));
    // The scene of 3 s plays out with its fade before it ends.
    EXPECT_GT(EventTurn(Lines(), "cin end " + n + " fixed"), 3 * 60);
}

// One missing name of each kind is listed in the order first asked, with its load and turn; names
// the world had at some time are not, whenever they were asked.
TEST_F(ScriptEvents, TheAuditListsNamesTheWorldNeverHad) {
    gSteps = [&](int step) {
        const int player = MU::GetPlayerHandle(0);
        if (step == 1) {
            MU::GetHandle("ghost");
            MU::GetDistance(player, "nopath");
            MU::GetDistance(player, "patrol_loop", 99);
            MU::IsInsideRegion(player, "noregion");
            MU::RunCin("nocin", false, true);
            MU::QueueSound("nosound", 1.0f, 1.0f, 0.0f, "", 0, "");
            // A queued pause (no line, only the speaker's animation) names no sound.
            MU::QueueSound("", 1.0f, 0.0f, 0.0f, "", 0, "attention");
            MU::PlayMusic("nomusic", true);
            MU::StartAmbiences("noambience", "", 5.0f, 10.0f);
            MU::CreateObject("noclass", Vector{0.0f, 0.0f, 0.0f}, "x", 2, -1, Quat{}, 0);
            MU::BeginWave("nowave");
            MU::GetDistance(player, player, "nopart");
            MU::SetSky("nosky.sky");
            // Asked before it is made, and a wave member before its wave spawns.
            MU::GetHandle("late1");
            MU::GetHandle("north1");
            // Names the world has.
            MU::GetDistance(player, "patrol_loop", 1);
            MU::IsInsideRegion(player, "landing");
            MU::GetHandle("player");
        }
        if (step == 5) MU::CreateObjectWithRotation("raider_walker", "patrol_loop", 1, "late1", 2, -1, -1);
        // Asked after it was destroyed.
        if (step == 20) MU::GetHandle("enemy1");
    };
    NameAudit::Start();
    Load("demo.wld");
    Run(10);
    StatusData::Get(Object("enemy1"))->Explode();
    Run(20);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(NameAudit::Report(out), 12);
    std::string text;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
    std::fclose(out);
    EXPECT_EQ(text, "audit missing object ghost first 1:1\n"
                    "audit missing path nopath first 1:1\n"
                    "audit missing point patrol_loop:99 first 1:1\n"
                    "audit missing region noregion first 1:1\n"
                    "audit missing cin nocin first 1:1\n"
                    "audit missing sound nosound first 1:1\n"
                    "audit missing music nomusic first 1:1\n"
                    "audit missing ambience noambience first 1:1\n"
                    "audit missing class noclass first 1:1\n"
                    "audit missing wave nowave first 1:1\n"
                    "audit missing part hover_buggy:nopart first 1:1\n"
                    "audit missing sky nosky.sky first 1:1\n"
                    "audit end 12\n");
}
