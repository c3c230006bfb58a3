// A mission script of the test program runs a described cut-scene of the demo world from the real
// mission loop, as a mission's script does: the cut-scene takes the view at once, moves the camera
// along its shots frame by frame and gives the view back when it ends. With KEDO_CINPLAY naming the
// cinplay tool, the camera path is also checked against the tool's for the same description.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/app/loop/InputMap.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;

// The description the script runs: from wherever the camera is to a point, then a hold.
constexpr const char* kDescription = "fixed";

// What the script saw.
struct CutSceneLog {
    int id = 0;
    int firstTurnRunning = 0; // the script's step in which the cut-scene was first seen running
    int lastTurnRunning = 0;  // ... and last seen running
};
CutSceneLog gCut;

struct CameraPose {
    float time = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float yaw = 0.0f, pitch = 0.0f;
};

// Runs the description in its first step, interruptible and with the player's inputs taken away,
// then watches it.
class CutSceneScript : public SPMission {
public:
    CutSceneScript() {
        intList = counters;
        intCount = 2;
    }
    void Setup() override {}
    void Execute() override {
        const int turn = ++counters[0];
        if (turn == 1) {
            counters[1] = MU::RunCin(kDescription, true, true);
            gCut.id = counters[1];
        }
        if (MU::IsCinRunning(counters[1])) {
            if (gCut.firstTurnRunning == 0) gCut.firstTurnRunning = turn;
            gCut.lastTurnRunning = turn;
        }
    }

private:
    int counters[2]; // the step, the cut-scene's id
};

DLLBase* BuildCutScene() {
    return new CutSceneScript;
}

class CutSceneRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        installMissionScript = [this] {
            previous = ScriptFeature::InstallFactory("demoscript", BuildCutScene);
            InstallPlayerViews();
        };
    }
    void TearDown() override {
        WorldHarness::TearDown();
        ScriptFeature::InstallFactory("demoscript", previous);
        ViewManager::SetLinks(ViewManager::Links{});
        GameCamera::SetLinks(GameCamera::Links{});
    }

    // The camera of a frame the cut-scene is on screen, as cinplay gives it: the forward axis's yaw,
    // and its pitch positive looking down.
    static CameraPose Pose(const Cinematic& scene) {
        CameraPose pose;
        pose.time = scene.GetElapsed();
        const KedoCamera* camera = ViewManager::GetActiveCamera();
        if (!camera) return pose;
        const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
        pose.x = m.position.x;
        pose.y = m.position.y;
        pose.z = m.position.z;
        pose.yaw = std::atan2(m.front.x, m.front.z);
        pose.pitch = std::atan2(-m.front.y, std::sqrt(m.front.x * m.front.x + m.front.z * m.front.z));
        return pose;
    }

    ScriptFeature::BuildFunction previous = nullptr;
};

} // namespace

TEST_F(CutSceneRun, AScriptCutScenePlaysInTheMissionLoopAndGivesTheViewBack) {
    gCut = CutSceneLog{};
    KedoSeed(12345);
    Load("demo.wld");
    std::vector<CameraPose> poses;
    std::vector<float> times;
    bool seen = false;
    // Ten seconds of frames of 1/60 s at most; the cut-scene lasts 3.8 s.
    for (int frame = 0; frame < 600; ++frame) {
        host::os::AdvanceTime(kFrameTicks);
        ASSERT_TRUE(MissionHandler::Process()) << frame;
        const Cinematic* scene = ViewCinematic::GetCinematic();
        if (!scene || !scene->IsRunning()) {
            if (seen) break;
            continue;
        }
        seen = true;
        EXPECT_EQ(ViewManager::GetCurrentView(), VIEW_CINEMATIC) << frame;
        poses.push_back(Pose(*scene));
        times.push_back(scene->GetElapsed());
    }
    ASSERT_TRUE(seen);
    // The mission's first cut-scene has id 1; the script saw it run from the step that started it
    // until it ended, and the view went back to the player's.
    EXPECT_EQ(gCut.id, 1);
    EXPECT_EQ(gCut.firstTurnRunning, 1);
    EXPECT_GT(gCut.lastTurnRunning, 200);
    EXPECT_FALSE(MU::IsCinRunning(gCut.id));
    EXPECT_EQ(MU::GetCinId(gCut.id), 0);
    EXPECT_NE(ViewManager::GetCurrentView(), VIEW_CINEMATIC);
    // The cut-scene's time runs on in whole physics steps of 1/60 s, none, one or two a frame, up
    // to its end at 3.8 s, as the 0.8 s hold after the 3 s shot ends.
    ASSERT_GT(times.size(), 200u);
    for (size_t i = 1; i < times.size(); ++i) {
        const float steps = (times[i] - times[i - 1]) * 60.0f;
        EXPECT_NEAR(steps, std::round(steps), 1e-2f) << i;
        EXPECT_LE(steps, 2.5f) << i;
    }
    EXPECT_NEAR(times.back(), 3.8f, 1.0f / 60.0f);

    // With cinplay named, the tool plays the same description: at every time both show, the same
    // camera, as far as the printed digits go.
    const char* tool = std::getenv("KEDO_CINPLAY");
    if (!tool) return;
    const std::string command =
        std::string("'") + tool + "' --disc '" + KEDO_DEMO_DISC + "' demo.wld " + kDescription;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::map<long, std::vector<CameraPose>> played; // by the time in thousandths of a second
    bool ended = false;
    char text[256];
    while (std::fgets(text, sizeof text, pipe)) {
        int frame = 0;
        CameraPose p;
        if (std::sscanf(text, "frame %d time %f pos %f %f %f yaw %f pitch %f", &frame, &p.time, &p.x, &p.y,
                        &p.z, &p.yaw, &p.pitch) == 7)
            played[std::lround(p.time * 1000.0f)].push_back(p);
        else if (std::strncmp(text, "end ", 4) == 0)
            ended = true;
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_TRUE(ended);
    size_t compared = 0;
    for (const CameraPose& mine : poses) {
        const auto same = played.find(std::lround(mine.time * 1000.0f));
        if (same == played.end()) continue;
        ++compared;
        // Each side rounds to 1/1000; the two may sum their steps in another order.
        bool matched = false;
        for (const CameraPose& p : same->second)
            matched |= std::fabs(p.x - mine.x) <= 2e-3f && std::fabs(p.y - mine.y) <= 2e-3f &&
                       std::fabs(p.z - mine.z) <= 2e-3f && std::fabs(p.yaw - mine.yaw) <= 2e-3f &&
                       std::fabs(p.pitch - mine.pitch) <= 2e-3f;
        EXPECT_TRUE(matched) << "at " << mine.time << " s";
    }
    // The frames fall on the same times nearly always; a few may group their steps otherwise.
    EXPECT_GE(compared * 10, poses.size() * 9) << compared << " of " << poses.size();
}
