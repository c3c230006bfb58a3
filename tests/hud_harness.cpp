// The HUD's test harness: the game on the demo disc, headless, with a mission script of its own in
// place of the demo's, put in through the script table's factory hook. The script moves the player's
// craft up the valley, adds two objectives and a bonus one, puts markers on both enemy walkers (the
// first with the pointer arrow) and on the first point of the patrol loop, a health bar over the first
// walker and one at the top of the screen for the second (their labels are plain text), and shows a
// centre message. With --split
// it also makes a second craft for player 2, turns the match switches on for two players and draws a
// split screen through a view of its own: player 1 in the top half, player 2 in the bottom half, each
// with its HUD.
//
//   hud_harness DISC FRAMES [--split] FRAME:FILE...
//
// Writes the screenshots asked for; exit status 0 when all were written, 1 (with a message) when the
// display could not start or a screenshot is missing, 2 for a bad command line or disc.
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "tests/PictureHarness.h"

#include <cmath>

namespace {

using MU = MissionUtility;

class HudScript : public SPMission {
public:
    HudScript() {
        handleList = handles;
        handleCount = kHandles;
        intList = ids;
        intCount = kIds;
    }
    void Setup() override {
        // Up the valley, the walkers some 50 to 60 m ahead.
        MU::MoveObject(MU::GetPlayerHandle(0), Vector{0.0f, 2.5f, 0.0f}, true);
        ids[0] = MU::AddObjective("hud.destroy_walkers");
        ids[1] = MU::AddObjective("hud.reach_beacon");
        ids[2] = MU::AddBonusObjective("hud.bonus_crates");
        handles[0] = MU::GetHandle("walker1");
        handles[1] = MU::GetHandle("walker2");
        MU::Objectify(handles[0], "hud.walker", true, true, 0.0f);
        MU::Objectify(handles[1], "hud.walker", false, true, 0.0f);
        MU::Objectify("patrol_loop", 0, "hud.beacon", false, true, 0.0f, 4.0f);
        MU::AddHealthBar(handles[0], "Walker 1", 300.0f);
        MU::AddScreenTopHealthBar(handles[1], "Walker 2");
        MU::DisplayText("hud.walkers_ahead", 10.0f, -1.0f);
    }
    void Execute() override {}

protected:
    static constexpr int kHandles = 3;
    static constexpr int kIds = 3;
    int handles[kHandles] = {};
    int ids[kIds] = {};
};

DLLBase* BuildHudScript() {
    return new HudScript;
}

// The camera of one split-screen viewport: 14 m behind the player's craft and 5 m above it.
void PlaceBehind(KedoCamera* camera, const GameObject* unit) {
    const KedoMatrix m = unit->GetWorldMatrix();
    KedoVector3 front(m.front.x, 0.0f, m.front.z);
    const float length = std::sqrt(front.x * front.x + front.z * front.z);
    front = length > 0.0f ? front * (1.0f / length) : KedoVector3(0.0f, 0.0f, 1.0f);
    const KedoVector3 at = unit->GetWorldPosition();
    const KedoVector3 eye = at - front * 14.0f + KedoVector3(0.0f, 5.0f, 0.0f);
    KedoVector3 look = at + front * 10.0f - eye;
    look = look * (1.0f / std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z));
    PlaceCamera(camera, NormalMatrix(look, KedoVector3(0.0f, 1.0f, 0.0f), eye));
}

void NoViewStep() {}

// Entered, the split view uncovers the screen as every player view does.
void SplitEnter() {
    if (!ScreenTrans::IsIn()) ScreenTrans::TransIn(TRANS_RANDOM, 0.8f);
}

// Both players' viewports of one frame, top and bottom, each drawn with its player's HUD.
void SplitProcess() {
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera) return;
    KedoVideo* video = KedoCamera::mVideo;
    if (video) video->BeginFrame(camera);
    for (int player = 0; player < 2; ++player) {
        const GameObject* unit = ViewManager::GetActiveObject(player);
        if (!unit) continue;
        gCurrentActiveObject = player;
        camera->SetViewport(0, 240 * player, 639, 240 * player + 239);
        PlaceBehind(camera, unit);
        RenderExternalView(camera, player == 0, true);
    }
    if (video) video->EndFrame(camera);
    camera->SetViewport(0, 0, 639, 479);
    gCurrentActiveObject = 0;
}

class SplitScript : public HudScript {
public:
    void Setup() override {
        HudScript::Setup();
        MultiplayerManager::Enable(true);
        MultiplayerManager::playerCount = 2;
        MultiplayerManager::players[0].team = MultiplayerManager::players[1].team = 1;
        const int second =
            MU::CreateObject("hover_buggy", Vector{-12.0f, 2.5f, 10.0f}, "player2", 1, 1, Quat{}, 1);
        GameObject* craft = MU::GetPointer(second);
        if (!craft) return;
        gameSimWorld->SetPlayer(craft, 1);
        ViewManager::SetActiveObject(craft, 1);
    }
    // The mission makes its own view current once the world is in: the split view takes over at the
    // first step.
    void Execute() override {
        if (switched || !ViewManager::GetActiveObject(1)) return;
        switched = true;
        ViewManager::Register(VIEW_MULTIPLAYER, "HUDSPLIT", 0, NoViewStep, NoViewStep, SplitEnter,
                              SplitProcess, NoViewStep);
        ViewManager::SetCurrentView(VIEW_MULTIPLAYER);
    }

private:
    bool switched = false;
};

DLLBase* BuildSplitScript() {
    return new SplitScript;
}

} // namespace

int main(int argc, char** argv) {
    PictureHarness harness("hud_harness", "DISC FRAMES [--split] FRAME:FILE...", "demo.wld", "--split");
    if (const int status = harness.Start(argc, argv)) return status;
    ScriptFeature::InstallFactory("demoscript", harness.FlagGiven() ? BuildSplitScript : BuildHudScript);
    return harness.Run();
}
