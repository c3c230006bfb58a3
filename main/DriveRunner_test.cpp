// The drive's actions on the demo world, run in-process through the real mission loop: what each
// case's drive file does is read from the drive and event lines it leaves, in order.
#include "game/app/loop/WorldHarness_test.h"
#include "main/DriveRunner.h"
#include "main/DriveScript.h"
#include "main/LineTap.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/app/loop/InputMap.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/objects/model/StatusData.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;
using host::main::DriveRunner;
using host::main::DriveScript;

// What the script does and saw.
struct ScriptPlan {
    bool cutScene = false;  // runs the "fixed" cut-scene (3.8 s, skippable) in its first step
    bool hurtEnemy = false; // damages "enemy1" by 5 in every step as the game's fight does, and
                            // keeps its hull and shield after each step in gHulls
    // Pick-ups placed at set-up, at these offsets from the player's unit.
    std::vector<Vector> pickups;
    bool recordOrders = false; // gives "enemy1" (which has no controller) one that records its orders
};
ScriptPlan gPlan;
std::vector<int> gSavePointsAtSetup;
std::vector<float> gHulls;
std::vector<unsigned int> gPickups; // the handles of the plan's pick-ups

// An order as the unit's controller received it, with the unit's place at that moment.
struct Received {
    unsigned int turn = 0;
    int command = 0;
    std::vector<PathPoint> points;
    KedoVector3 unitAt{0.0f, 0.0f, 0.0f};
    KedoQuaternion unitTurned;
};
std::vector<Received> gOrders;

class RecordingController : public Controller {
public:
    explicit RecordingController(KedoObject* object) : Controller(object) {}
    void SetCommand(const CmdInfo& cmd) override {
        Received r{gameSimWorld->turnNumber,
                   cmd.command,
                   {},
                   GetObject()->GetPosition(),
                   GetObject()->GetRotation()};
        for (int i = 0; cmd.path && i < cmd.path->GetPointCount(); ++i)
            r.points.push_back(cmd.path->GetPoint(i));
        gOrders.push_back(r);
    }
};

// Saves a checkpoint (point 4: a bool, an int, a float) in its tenth step unless it was restored
// from one at its set-up, where it reads the values back and one more than were saved.
class DriveTestScript : public SPMission {
public:
    DriveTestScript() {
        intList = counters;
        intCount = 2;
    }
    void Setup() override {
        const int point = MU::MidMissionGetSavePoint();
        gSavePointsAtSetup.push_back(point);
        const Vector player = MU::GetPosition(MU::GetPlayerHandle(0));
        for (const Vector& d : gPlan.pickups)
            gPickups.push_back(PowerupManager::Add(
                PowerupType{}, {player.x + d.x, player.y + d.y, player.z + d.z}, 0.0f, nullptr, 0.0f));
        if (gPlan.recordOrders) {
            GameObject* enemy = MU::GetPointer(MU::GetHandle("enemy1"));
            auto* controller = new (true) RecordingController(enemy);
            enemy->AttachUserData(controller);
            controller->Release();
        }
        if (point == 0) return;
        restored = true;
        MU::MidMissionLoadPlayer();
        bool b = false;
        int i = 0;
        float f = 0.0f;
        MU::MidMissionLoad(b);
        MU::MidMissionLoad(i);
        MU::MidMissionLoad(f);
        MU::MidMissionLoad(i);
    }
    void Execute() override {
        const int step = ++counters[0];
        if (step == 1 && gPlan.cutScene) counters[1] = MU::RunCin("fixed", true, true);
        if (gPlan.hurtEnemy) {
            GameObject* enemy = MU::GetPointer(MU::GetHandle("enemy1"));
            MU::DamageObjectPtr(enemy, 5.0f);
            const StatusData* status = enemy ? StatusData::Get(enemy) : nullptr;
            gHulls.push_back(status ? status->hull + status->shield : -1.0f);
        }
        if (step == 10 && !restored) {
            MU::MidMissionSavePlayer(4);
            MU::MidMissionSave(true);
            MU::MidMissionSave(7);
            MU::MidMissionSave(2.5f);
        }
    }

private:
    int counters[2];
    bool restored = false;
};

DLLBase* BuildDriveTest() {
    return new DriveTestScript;
}

bool gQuit = false;
void Quit() {
    gQuit = true;
}

host::main::PadScript gPads;
int gPadReads = 0;
void PadRead() {
    gPads.Apply(gPadReads++);
}

class DriveRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        gPlan = ScriptPlan{};
        gSavePointsAtSetup.clear();
        gHulls.clear();
        gPickups.clear();
        gOrders.clear();
        PowerupManager::Release();
        gQuit = false;
        gPads = host::main::PadScript{};
        gPadReads = 0;
        MU::MidMissionResetAll();
        installMissionScript = [this] {
            previous = StartDemoScript(BuildDriveTest);
            InstallPlayerViews();
            host::pad::SetReadHook(PadRead);
        };
    }
    void TearDown() override {
        DriveRunner::Stop();
        host::pad::SetReadHook(nullptr);
        WorldHarness::TearDown();
        StopDemoScript(previous);
        ViewManager::SetLinks(ViewManager::Links{});
        GameCamera::SetLinks(GameCamera::Links{});
        MU::MidMissionResetAll();
        PowerupManager::Release();
    }

    // Reads the drive text, loads the demo world and runs up to `frames` frames; a reset loads the
    // mission again as the game's loop does. False when the drive text is refused.
    void Drive(const std::string& text, int frames) {
        DriveScript script;
        int line = 0;
        std::string message;
        ASSERT_TRUE(script.Parse(text, line, message)) << line << ": " << message;
        // The rules read every line traced, as the game's drive reads every line it prints.
        std::FILE* tap = host::main::OpenLineTap(TraceOut(), DriveRunner::OnLine);
        ASSERT_NE(tap, nullptr);
        RouteTrace(tap);
        DriveRunner::Start(script, TraceOut(), &gPads, Quit);
        Load("demo.wld");
        static const unsigned int kSuccess = CalcLowerCRC("SUCCESS", 0);
        static const unsigned int kFailure = CalcLowerCRC("FAILURE", 0);
        for (int frame = 0; frame < frames && !gQuit; ++frame) {
            host::os::AdvanceTime(kFrameTicks);
            if (!MissionHandler::Process()) {
                if (!loadFilename[0]) return;
                MissionHandler::Exit();
                MissionHandler::Done();
                MissionHandler::Init();
                MissionHandler::Enter();
                ASSERT_TRUE(MissionHandler::Process());
            }
            const unsigned int state = MissionHandler::CurrentState();
            if (state == kSuccess || state == kFailure) DriveRunner::AfterEnd();
        }
    }

    // A pattern as a drive rule reads it ("*" any one field, a final "..." the rest).
    static host::main::DriveRule Pattern(const std::string& text) {
        host::main::DriveRule rule;
        std::istringstream fields(text);
        for (std::string f; fields >> f;) rule.pattern.push_back(f);
        rule.rest = !rule.pattern.empty() && rule.pattern.back() == "...";
        if (rule.rest) rule.pattern.pop_back();
        return rule;
    }
    // The lines, each matched as a pattern ("*" any one field), found in this order; "{label}" in
    // a pattern is the handle the label had after the world loaded. The first one missing, or "".
    static std::string MissingInOrder(const std::string& lines, const std::vector<std::string>& patterns) {
        std::istringstream in(lines);
        std::string line;
        size_t next = 0;
        while (next < patterns.size() && std::getline(in, line))
            if (Pattern(patterns[next]).Matches(line)) ++next;
        return next < patterns.size() ? patterns[next] : "";
    }
    // The turn of the first line matching the pattern, or -1.
    static int TurnOf(const std::string& lines, const std::string& pattern) {
        std::istringstream in(lines);
        const host::main::DriveRule rule = Pattern(pattern);
        for (std::string line; std::getline(in, line);)
            if (rule.Matches(line)) return std::atoi(line.c_str() + line.find(' ') + 1);
        return -1;
    }

    ScriptFeature::BuildFunction previous = nullptr;
};

} // namespace

// Each case: the drive file, the frames run, and lines that must come in this order.
TEST_F(DriveRun, ActionsLeaveTheirLinesInOrder) {
    struct Case {
        const char* name;
        const char* drive;
        int frames;
        std::vector<std::string> expected;
        int traceObjects = 0; // the object trace every so many turns
    };
    // The demo world's player is sequence 105, its first enemy 106.
    const Case cases[] = {
        {"kill by the player",
         "at 30 kill enemy1 by player\n",
         40,
         {"drive 30 kill enemy1 by player", "event 30 explode 106", "event 30 death 106 *",
          "event 30 kill 105 106"}},
        {"names of nothing are printed and change nothing",
         "at 5 kill nobody\nat 6 move player to path nopath\nat 7 damage #9999 10 by player\n"
         "at 8 skip\nat 9 take\n",
         12,
         {"drive 5 none nobody", "drive 6 none nopath", "drive 7 none #9999", "drive 8 skip",
          "drive 9 take"}},
        {"on, every and a delay",
         "on event * checkpoint save ... : +5 savepoint 9\nevery event * checkpoint save ... : hull player "
         "50\n",
         30,
         {"event 10 checkpoint save 4", "drive 10 hull player 50", "drive 15 savepoint 9",
          "event 15 checkpoint save 9", "drive 16 hull player 50"}},
        {"on and every read the object trace's lines as well",
         "on objects 20 ... : kill enemy1 by player\nevery 107 hover_enemy ... : +2 hull player 50\n",
         45,
         {"objects 10 *", "107 hover_enemy ...", "drive 12 hull player 50", "objects 20 *",
          "drive 20 kill enemy1 by player", "event 20 explode 106", "drive 22 hull player 50", "objects 30 *",
          "drive 32 hull player 50"},
         10},
        {"reset keeps the checkpoint; the turns of the second load count from 0",
         "at 20 reset\nat 2:3 quit\nat 3:1 kill player\n",
         200,
         {"event 10 checkpoint save 4", "event 10 checkpoint value 0 b 1", "event 10 checkpoint value 1 i 7",
          "event 10 checkpoint value 2 f 2.5", "drive 20 reset", "event * mission RESET",
          "event 0 checkpoint load 4", "event 0 checkpoint read 0 b 1", "event 0 checkpoint read 1 i 7",
          "event 0 checkpoint read 2 f 2.5", "event 0 checkpoint read 3 none", "drive 3 quit"}},
        {"reset fresh clears the checkpoint",
         "at 20 reset fresh\nat 2:3 quit\n",
         200,
         {"drive 20 reset fresh", "event 20 checkpoint clear", "event * mission RESET", "drive 3 quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        traceObjectsEvery = c.traceObjects;
        Drive(c.drive, c.frames);
        const std::string lines = Lines();
        EXPECT_EQ(MissingInOrder(lines, c.expected), "") << lines.substr(0, 20000);
    }
    // The reset fresh case restarted from nothing; a load that never comes acted on nothing.
    EXPECT_EQ(gSavePointsAtSetup, (std::vector<int>{0, 0}));
}

TEST_F(DriveRun, ResetRestoresAndQuitEndsTheRun) {
    Drive("at 20 reset\nat 2:3 quit\nat 3:1 kill player\n", 400);
    EXPECT_TRUE(gQuit);
    EXPECT_EQ(gSavePointsAtSetup, (std::vector<int>{0, 4}));
    // Nothing of the second load ran past the turn of the quit; the third load never came.
    const std::string lines = Lines();
    EXPECT_EQ(TurnOf(lines, "event 5 ..."), -1)
        << lines.substr(lines.size() > 3000 ? lines.size() - 3000 : 0);
    EXPECT_EQ(TurnOf(lines, "drive * kill ..."), -1);
}

// Damage credited to its source, the hull set, a unit moved with its motion stopped.
TEST_F(DriveRun, DamageHullAndMoveChangeTheUnit) {
    Drive("at 5 hull player 77\nat 6 damage enemy1 20 by player\nat 8 move enemy2 to at 10,30,20\n", 9);
    const std::string lines = Lines();
    EXPECT_EQ(MissingInOrder(lines, {"drive 5 hull player 77", "drive 6 damage enemy1 20 by player",
                                     "drive 8 move enemy2 to at 10,30,20"}),
              "");
    const int player = MU::GetPlayerHandle(0);
    const int enemy = MU::GetHandle("enemy1");
    EXPECT_FLOAT_EQ(MU::GetCurHealth(player), 77.0f);
    EXPECT_EQ(MU::GetWhoShotMe(enemy), player);
    EXPECT_TRUE(MU::DidPlayerShootMe(enemy));
    const Vector at = MU::GetPosition(MU::GetHandle("enemy2"));
    EXPECT_NEAR(at.x, 10.0f, 0.5f);
    EXPECT_NEAR(at.z, 20.0f, 0.5f);
}

// A cut-scene refuses a skip for its first 2 s: a skip asked for at 1 s waits and is taken then.
TEST_F(DriveRun, SkipWaitsForTheCutSceneToTakeIt) {
    gPlan.cutScene = true;
    Drive("at 60 skip\n", 400);
    const std::string lines = Lines();
    const int start = TurnOf(lines, "event * cin start * fixed");
    const int skip = TurnOf(lines, "drive * skip");
    const int end = TurnOf(lines, "event * cin end * fixed");
    ASSERT_GE(start, 0) << lines;
    EXPECT_GE(skip, start + 120);
    EXPECT_LE(skip, start + 125);
    // Played out, the scene would end after 3.8 s and its fade.
    EXPECT_GT(end, skip);
    EXPECT_LT(end, start + 3 * 60);
}

TEST_F(DriveRun, PadLinesReachTheirPort) {
    Drive("at 5 pad 2 buttons=A stick=10,-20\n", 10);
    host::pad::Status pads[host::pad::kMaxControllers];
    host::pad::Read(pads);
    EXPECT_EQ(pads[2].button & host::pad::kButtonA, host::pad::kButtonA);
    EXPECT_EQ(pads[2].stickX, 10);
    EXPECT_EQ(pads[2].stickY, -20);
    EXPECT_NE(Lines().find("drive 5 pad 2 buttons=A stick=10,-20\n"), std::string::npos);
}

// The protected flag holds the game's own damage off the unit until it is lowered again.
TEST_F(DriveRun, ProtectHoldsDamageOffUntilLifted) {
    gPlan.hurtEnemy = true;
    Drive("at 0 protect enemy1 on\nat 20 protect enemy1 off\n", 40);
    EXPECT_EQ(MissingInOrder(Lines(), {"drive 0 protect enemy1 on", "drive 20 protect enemy1 off"}), "");
    ASSERT_GE(gHulls.size(), 30u);
    // Steps 1 to 20 ran protected (turns 0 to 19); the step of turn 20 runs after the action.
    for (size_t step = 1; step < 20; ++step) EXPECT_EQ(gHulls[step], gHulls[0]) << step;
    EXPECT_LT(gHulls[20], gHulls[19]);
    EXPECT_LT(gHulls[29], gHulls[20]);
}

// A take collects the pick-up nearest the player's unit and no other.
TEST_F(DriveRun, TakeCollectsThePickUpNearestThePlayer) {
    gPlan.pickups = {Vector{30.0f, 0.0f, 0.0f}, Vector{0.0f, 0.0f, 8.0f}, Vector{-12.0f, 0.0f, 12.0f}};
    Drive("at 5 take\nat 6 take\n", 10);
    EXPECT_EQ(MissingInOrder(Lines(), {"drive 5 take", "drive 6 take"}), "");
    ASSERT_EQ(gPickups.size(), 3u);
    EXPECT_TRUE(PowerupManager::IsAlive(gPickups[0]));
    EXPECT_FALSE(PowerupManager::IsAlive(gPickups[1]));
    EXPECT_FALSE(PowerupManager::IsAlive(gPickups[2]));
}

// A landing is ordered at the unit's own place, turned as it stands; a take-off has no place.
TEST_F(DriveRun, LandAndTakeoffOrderTheUnit) {
    gPlan.recordOrders = true;
    Drive("at 5 land enemy1\nat 8 takeoff enemy1\nat 9 land nobody\n", 12);
    EXPECT_EQ(
        MissingInOrder(Lines(), {"drive 5 land enemy1", "drive 8 takeoff enemy1", "drive 9 none nobody"}),
        "");
    ASSERT_EQ(gOrders.size(), 2u);
    EXPECT_EQ(gOrders[0].turn, 5u);
    EXPECT_EQ(gOrders[0].command, CmdInfo::kLand);
    ASSERT_EQ(gOrders[0].points.size(), 1u);
    const PathPoint& at = gOrders[0].points[0];
    EXPECT_FLOAT_EQ(at.position.x, gOrders[0].unitAt.x);
    EXPECT_FLOAT_EQ(at.position.y, gOrders[0].unitAt.y);
    EXPECT_FLOAT_EQ(at.position.z, gOrders[0].unitAt.z);
    // The demo world turns enemy1 half round: its rotation is no identity to be kept by chance.
    const KedoQuaternion& turned = gOrders[0].unitTurned;
    EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(at.orientation.w, turned.w);
    EXPECT_FLOAT_EQ(at.orientation.x, turned.x);
    EXPECT_FLOAT_EQ(at.orientation.y, turned.y);
    EXPECT_FLOAT_EQ(at.orientation.z, turned.z);
    EXPECT_EQ(gOrders[1].turn, 8u);
    EXPECT_EQ(gOrders[1].command, CmdInfo::kTakeoff);
    EXPECT_TRUE(gOrders[1].points.empty());
}
