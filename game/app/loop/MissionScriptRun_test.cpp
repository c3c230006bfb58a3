// Mission scripts of the test program run headless on the demo world through the real mission loop:
// the script is set up after the world loads and stepped once a turn, and works on the world only
// through the script API. What it built and asked is checked against the event and object traces.
#include "game/app/loop/WorldHarness_test.h"
#include "game/missions/ArmiesScript_test.h"

#include "engine/core/KedoRand.h"
#include "engine/memory/ARAM_Queue.h"
#include "game/ai/world/AiUnitKinds.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/Timer.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/StatusData.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "host/audio/AX.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundEngineGC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;

// What the script saw, turn by turn, for the test to read after the run.
struct ScriptLog {
    int walkers[3] = {};
    int player = 0;
    float playerHullAtStart = 0.0f;
    unsigned int attackTurn = 0;    // the turn under simulation when the script ordered the attack
    unsigned int waveBegunTurn = 0; // the turn under simulation when the script began the wave
    std::vector<bool> waveSpawned;  // IsWaveSpawned("north") at the end of each step, from the first
    int lines[2] = {};
    bool firstPlaysAtOnce = false;
    bool secondWaitsAtOnce = false;
    int firstStoppedTurn = -1;
    int secondStartedTurn = -1;
    bool ambience = false;
    float hullAfterDamage = 0.0f;
    float hullAfterLoad = 0.0f;
    int savePoint = 0;
    bool loaded[4] = {};
    bool flag = false;
    int number = 0;
    float fraction = 0.0f;
    float timerAtSave = 0.0f;
};

ScriptLog gLog;

// Three walkers at the patrol loop's points, the northern wave begun in the first turn, two radio
// lines queued in one turn, the ambience bed, and a checkpoint saved, the player hurt and the
// checkpoint loaded back.
class WaveRunScript : public SPMission {
public:
    WaveRunScript() {
        boolList = flags;
        boolCount = kBools;
        floatList = values;
        floatCount = kFloats;
        handleList = handles;
        handleCount = kHandles;
        intList = counters;
        intCount = kCounters;
    }

    void Setup() override {
        for (int i = 0; i < 3; ++i) {
            char label[24];
            std::snprintf(label, sizeof label, "scout%d", i + 1);
            // Points 1 to 3 of the loop, set on the ground (drop mode -1).
            handles[i] =
                MU::CreateObjectWithRotation("raider_walker", "patrol_loop", i + 1, label, 2, -1, -1);
            gLog.walkers[i] = handles[i];
        }
        handles[3] = MU::GetPlayerHandle(0);
        gLog.player = handles[3];
        // The player's craft waits for them south of the loop, in the walkers' firing range.
        MU::MoveObject(handles[3], Vector{0.0f, 2.5f, 20.0f}, true);
        gLog.playerHullAtStart = MU::GetCurHealth(handles[3]);
        BeginTimer(clock);
    }

    void Execute() override {
        int& turn = counters[0];
        ++turn;
        if (turn == 1) {
            // Wave names are case-blind.
            MU::BeginWave("North");
            gLog.waveBegunTurn = gameSimWorld->turnNumber;
            MU::StartAmbiences("demo", "", 5.0f, 10.0f);
            gLog.ambience = ScriptFeature::mAmbientStreams[0] && ScriptFeature::mAmbientStreams[1];
            // To the loop's first point as one destination.
            for (int i = 0; i < 3; ++i) MU::Goto(handles[i], "patrol_loop", 0);
        }
        if (turn == kAttackTurn) {
            // Then at the player's craft.
            gLog.attackTurn = gameSimWorld->turnNumber;
            for (int i = 0; i < 3; ++i) MU::AttackTarget(handles[i], handles[3], true, true, true, true);
        }
        if (turn == 2) {
            counters[1] = MU::QueueSound("demo_vo_contact", 1.0f, 1.0f, 0.0f, "", handles[0], "");
            counters[2] = MU::QueueSound("demo_vo_attack", 1.0f, 1.0f, 0.0f, "", handles[1], "");
            gLog.lines[0] = counters[1];
            gLog.lines[1] = counters[2];
            gLog.firstPlaysAtOnce = MU::IsQueuedSoundPlaying(counters[1]);
            gLog.secondWaitsAtOnce = !MU::IsQueuedSoundPlaying(counters[2]);
        } else if (turn > 2) {
            if (gLog.firstStoppedTurn < 0 && !MU::IsQueuedSoundPlaying(counters[1]))
                gLog.firstStoppedTurn = turn;
            if (gLog.secondStartedTurn < 0 && MU::IsQueuedSoundPlaying(counters[2]))
                gLog.secondStartedTurn = turn;
        }
        if (turn == 10) {
            gLog.timerAtSave = GetTime(clock);
            MU::MidMissionSavePlayer(3);
            MU::MidMissionSave(true);
            MU::MidMissionSave(7);
            MU::MidMissionSave(2.5f);
        }
        if (turn == 11) {
            MU::DamageObject(handles[3], 50.0f, 1000.0f);
            gLog.hullAfterDamage = MU::GetCurHealth(handles[3]);
        }
        if (turn == 12) {
            gLog.savePoint = MU::MidMissionGetSavePoint();
            MU::MidMissionLoadPlayer();
            gLog.hullAfterLoad = MU::GetCurHealth(handles[3]);
            gLog.loaded[0] = MU::MidMissionLoad(flags[0]);
            gLog.loaded[1] = MU::MidMissionLoad(counters[3]);
            gLog.loaded[2] = MU::MidMissionLoad(values[0]);
            int past = 0;
            gLog.loaded[3] = MU::MidMissionLoad(past);
            gLog.flag = flags[0];
            gLog.number = counters[3];
            gLog.fraction = values[0];
        }
        gLog.waveSpawned.push_back(MU::IsWaveSpawned("north"));
    }

private:
    static constexpr int kAttackTurn = 30;
    static constexpr int kBools = 1;
    static constexpr int kFloats = 1;
    static constexpr int kHandles = 4;
    static constexpr int kCounters = 4;
    // The state groups, laid out as the set-up clears them: bools, floats, handles, integers.
    bool flags[kBools];
    float values[kFloats];
    int handles[kHandles];   // the three walkers, the player's craft
    int counters[kCounters]; // the turn, the two lines' ids, a loaded number
    Timer clock;
};

DLLBase* BuildWaveRun() {
    return new WaveRunScript;
}

// What the losing script saw when it gave up.
struct EndLog {
    unsigned int failedTurn = 0;
    bool linePlaysOn = false;
    bool ambienceEnded = false;
    int regular = 0, bonus = 0;
};
EndLog gEnd;

// Starts the ambience, queues a radio line, and loses the mission while the line plays.
class LosingScript : public SPMission {
public:
    LosingScript() {
        intList = counters;
        intCount = 2;
    }
    void Setup() override {
        MU::StartAmbiences("demo", "", 5.0f, 10.0f);
        gEnd.regular = MU::AddObjective("demo_objective");
        gEnd.bonus = MU::AddBonusObjective("demo_bonus");
    }
    void Execute() override {
        if (++counters[0] == 1) counters[1] = MU::QueueSound("demo_vo_contact", 1.0f, 1.0f, 0.0f, "", 0, "");
        if (counters[0] == 3) {
            MU::MissionFailure();
            gEnd.failedTurn = gameSimWorld->turnNumber;
            gEnd.linePlaysOn = MU::IsQueuedSoundPlaying(counters[1]);
            gEnd.ambienceEnded = !ScriptFeature::mAmbientStreams[0] && !ScriptFeature::mAmbientStreams[1];
        }
    }

private:
    int counters[2]; // the turn, the line's id
};

DLLBase* BuildLosing() {
    return new LosingScript;
}

class ScriptRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        installMissionScript = [this] { previous = StartDemoScript(build); };
    }
    void TearDown() override {
        WorldHarness::TearDown();
        StopDemoScript(previous);
        MissionUtility::SetQueueFlag(false);
    }
    // One whole run of the demo world: the traces of `turns` turns, the script's log in gLog.
    std::string RunWorld(int turns) {
        gLog = ScriptLog{};
        KedoSeed(12345);
        traceObjectsEvery = 10;
        Load("demo.wld");
        Run(turns);
        return Lines();
    }

    // Frames of 1/60 s, whether or not turns run in them (a lost mission runs none).
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            host::os::AdvanceTime(kFrameTicks);
            if (!MissionHandler::Process()) return;
        }
    }

    ScriptFeature::BuildFunction build = BuildWaveRun;
    ScriptFeature::BuildFunction previous = nullptr;
};

// The build events after loading: turn -> the classes built in it, in order.
std::map<int, std::vector<std::string>> BuildsAfterLoading(const std::string& lines) {
    std::map<int, std::vector<std::string>> builds;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        int turn = 0;
        unsigned seq = 0;
        char cls[64];
        if (std::sscanf(line.c_str(), "event %d build %u %63s", &turn, &seq, cls) == 3 && turn > 0)
            builds[turn].push_back(cls);
    }
    return builds;
}

} // namespace

TEST_F(ScriptRun, AScriptCreatesWalkersBeginsTheWaveQueuesLinesAndKeepsACheckpoint) {
    // The wave's members wait unbuilt under their names until the script begins it.
    const std::string lines = RunWorld(80);

    // Set up at the end of loading: three walkers with consecutive handles after the world's own.
    ASSERT_NE(gLog.walkers[0], 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gLog.walkers[i], gLog.walkers[0] + i);
        EXPECT_NE(lines.find("event 0 build " + std::to_string(gLog.walkers[i]) + " raider_walker team 2\n"),
                  std::string::npos)
            << lines;
    }
    EXPECT_EQ(gLog.player, MissionUtility::GetHandle("player"));
    // At the loop's points 1 to 3: (24, 80), (0, 120), (-24, 80), standing on the ground.
    const float expected[3][2] = {{24.0f, 80.0f}, {0.0f, 120.0f}, {-24.0f, 80.0f}};
    int seen = 0;
    for (const Traced& t : ObjectLines(lines)) {
        for (int i = 0; i < 3; ++i) {
            if (t.turn != 10 || t.seq != unsigned(gLog.walkers[i])) continue;
            ++seen;
            EXPECT_NEAR(t.position.x, expected[i][0], 0.5f) << i;
            EXPECT_NEAR(t.position.z, expected[i][1], 0.5f) << i;
            EXPECT_GT(t.position.y, 0.5f) << i; // raised onto the valley floor, not sunk at y = 0
        }
    }
    EXPECT_EQ(seen, 3) << lines;

    // The wave, begun in turn 1, builds 3, 3 and 1 of its members in three consecutive turns, in the
    // order the world file declares them; nothing else is built.
    const auto builds = BuildsAfterLoading(lines);
    ASSERT_EQ(builds.size(), 3u) << lines;
    auto turn = builds.begin();
    const int first = turn->first;
    EXPECT_EQ(turn->second, (std::vector<std::string>{"walker_figure", "walker_figure", "hover_enemy"}));
    ++turn;
    EXPECT_EQ(turn->first, first + 1);
    EXPECT_EQ(turn->second, (std::vector<std::string>{"walker_figure", "walker_figure", "hover_enemy"}));
    ++turn;
    EXPECT_EQ(turn->first, first + 2);
    EXPECT_EQ(turn->second, (std::vector<std::string>{"hover_enemy"}));
    // The script steps before the waves in a turn: the wave begun in a step builds in that turn, and
    // the script sees it spawned only in the step after the third build.
    EXPECT_EQ(unsigned(first), gLog.waveBegunTurn);
    ASSERT_GE(gLog.waveSpawned.size(), 5u);
    for (size_t step = 0; step < 5; ++step)
        EXPECT_EQ(gLog.waveSpawned[step], step >= 3) << "step " << step + 1;
    EXPECT_NE(MissionUtility::GetPointer(MissionUtility::GetHandle("north7")), nullptr);

    // Orders: each walker takes the go-to (code 3) in the turn after the script gave it, the attack
    // (code 6) in the turn after the script's step 30, and only then opens fire.
    for (int i = 0; i < 3; ++i) {
        const std::string seq = std::to_string(gLog.walkers[i]);
        EXPECT_EQ(EventTurn(lines, "order " + seq + " 3"), 2) << lines;
        const int attack = EventTurn(lines, "order " + seq + " 6");
        EXPECT_EQ(attack, int(gLog.attackTurn) + 1) << lines;
        const int firing = EventTurn(lines, "shot " + seq + " redbolt");
        EXPECT_GE(firing, attack) << lines;
    }

    // Voice lines: two ids; the first plays at once, the second waits until the first stops.
    EXPECT_NE(gLog.lines[0], 0);
    EXPECT_NE(gLog.lines[1], 0);
    EXPECT_NE(gLog.lines[0], gLog.lines[1]);
    EXPECT_TRUE(gLog.firstPlaysAtOnce);
    EXPECT_TRUE(gLog.secondWaitsAtOnce);
    EXPECT_GT(gLog.firstStoppedTurn, 2);
    EXPECT_GE(gLog.secondStartedTurn, gLog.firstStoppedTurn);
    // The demo's ambience bed has both sides.
    EXPECT_TRUE(gLog.ambience);

    // The checkpoint: the player's hull is back as saved, the values come back in order, a fourth
    // load fails.
    EXPECT_LT(gLog.hullAfterDamage, gLog.playerHullAtStart);
    EXPECT_FLOAT_EQ(gLog.hullAfterLoad, gLog.playerHullAtStart);
    EXPECT_EQ(gLog.savePoint, 3);
    EXPECT_TRUE(gLog.loaded[0] && gLog.loaded[1] && gLog.loaded[2]);
    EXPECT_FALSE(gLog.loaded[3]);
    EXPECT_TRUE(gLog.flag);
    EXPECT_EQ(gLog.number, 7);
    EXPECT_FLOAT_EQ(gLog.fraction, 2.5f);

    WriteRunAnswers([&](std::FILE* file) {
        std::fputs(lines.c_str(), file);
        std::fprintf(file, "script wave begun %u spawned", gLog.waveBegunTurn);
        for (bool spawned : gLog.waveSpawned) std::fprintf(file, " %d", int(spawned));
        std::fprintf(file, "\nscript lines %d %d stopped %d started %d hull %.3f %.3f\n", gLog.lines[0],
                     gLog.lines[1], gLog.firstStoppedTurn, gLog.secondStartedTurn, gLog.hullAfterDamage,
                     gLog.hullAfterLoad);
    });
}

TEST_F(ScriptRun, ALostMissionEndsTheAmbienceButLetsTheLineFinish) {
    gEnd = EndLog{};
    build = BuildLosing;
    Load("demo.wld");
    Frames(20);
    const std::string lines = Lines();
    ASSERT_NE(gEnd.failedTurn, 0u);
    EXPECT_TRUE(gEnd.linePlaysOn);
    EXPECT_TRUE(gEnd.ambienceEnded);
    // Every regular objective fails with the mission; a bonus one stays open.
    int checked = 0;
    for (const ObjectiveDisplay::ObjectiveText* o : ObjectiveDisplay::GetObjectives()) {
        if (o->id == gEnd.regular || o->id == gEnd.bonus) {
            EXPECT_EQ(o->failed, o->id == gEnd.regular);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
    // This harness runs no display hooks, so nothing else frees the list.
    ObjectiveDisplay::RemoveObjective(gEnd.regular);
    ObjectiveDisplay::RemoveObjective(gEnd.bonus);
    // The state machine enters "FAILURE" at its next step, and no turn runs after it.
    EXPECT_NE(lines.find("event " + std::to_string(gEnd.failedTurn) + " mission FAILURE\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("mission SUCCESS"), std::string::npos);
}

namespace {

DLLBase* BuildArmies() {
    return new armiestest::ArmiesScript;
}

} // namespace

TEST_F(ScriptRun, TheArmiesWorldFightsItsBattleAndWins) {
    armiestest::ArmiesScript::sSummary.clear();
    build = BuildArmies;
    KedoSeed(12345);
    Load("armies.wld");
    Frames(armiestest::ArmiesScript::kEndTurn + 30);
    const std::string lines = Lines();
    const std::string& summary = armiestest::ArmiesScript::sSummary;
    ASSERT_FALSE(summary.empty()) << lines;
    // The state machine enters "SUCCESS" at its next step.
    EXPECT_NE(
        lines.find("event " + std::to_string(armiestest::ArmiesScript::sEndTurn) + " mission SUCCESS\n"),
        std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("mission FAILURE"), std::string::npos);
    // Both soldier armies and both flyer armies were raised; the soldiers met and fired.
    int ids[4] = {}, laserTurns = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "script armies %d %d flyers %d %d lasers %d", &ids[0], &ids[1],
                          &ids[2], &ids[3], &laserTurns),
              5)
        << summary;
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 1);
    EXPECT_EQ(ids[3], 2);
    EXPECT_GT(laserTurns, 0) << summary;
    EXPECT_NE(summary.find("script army 0 count"), std::string::npos);
    EXPECT_NE(summary.find("enemy 1"), std::string::npos) << "the western army fights the eastern one\n"
                                                          << summary;
    // The crane has left its first point behind.
    EXPECT_EQ(summary.find("script crane point -1"), std::string::npos) << summary;

    WriteRunAnswers([&](std::FILE* file) {
        std::fputs(lines.c_str(), file);
        std::fputs(summary.c_str(), file);
    });
}
