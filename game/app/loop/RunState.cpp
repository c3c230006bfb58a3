/*
 * Runs one frame of the mission: it turns elapsed time and input into a move, simulates the turns
 * that are ready, then updates scene, views and sound. Pause and skip requests are settled first,
 * by comparing this frame's buttons with the last frame's. The move is submitted before the turn
 * loop, which may run no turn or several. Each turn carries on the checksum stored in the
 * simulation world, and optional hooks run before and after it.
 */
#include <cmath>

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoTime.h"
#include "engine/render/gc/gcVideo.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/loop/GameKeyHandler.h"
#include "game/app/loop/InputMap.h"
#include "game/app/loop/MissionHandler.h"
#include "game/app/loop/PlayerStatistics.h"
#include "game/environment/sky/Sky.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "platform/input/Input.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundEngine.h"

float RunState::sTimeScale = 1.0f;
float RunState::mRunStateTimer = 0.0f;

namespace {

RunState::TurnHook gTurnHook = nullptr;
RunState::BeforeTurnHook gBeforeTurnHook = nullptr;
bool oldPausePressed = false;
bool oldSkipPressed = false;
constexpr int ATTRACT_MODE_DEMO_TIME = 39;

// The skip and pause controls of player p, in the device button table.
bool SkipDown(int p) {
    // Each player's controls lie 32 entries apart: for player 2, skip is entry 332 and pause is
    // entry 341.
    return discrete_value[268 + 32 * p];
}
bool PauseDown(int p) {
    return discrete_value[277 + 32 * p];
}
bool Active(int p) {
    // One bit per player: a mask of 5 makes players 0 and 2 active.
    return (gShellSettings.mInputMask >> p) & 1;
}
bool CinematicSkippable() {
    return ViewManager::GetCurrentView() == VIEW_CINEMATIC && ViewCinematic::IsSkippable();
}

} // namespace

// Maps the camera's direction in the x-z plane onto 0 to 255. Facing +z gives 0 degrees and 128,
// facing +x gives 90 degrees and 192; 180 degrees reaches 256, which the mask wraps to 0. A null
// camera also gives 0.
uint8_t RunState::HeadingByte(KedoCamera* camera) {
    if (!camera) return 0;
    KedoVector3 d = camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    float deg = 57.2958f * std::atan2(d.x, d.z);
    KedoValue::Record(deg, KedoValue::kUnchecked);
    return uint8_t(int(256.0f * ((180.0f + deg) / 360.0f)) & 0xFF);
}

void RunState::SetTurnHook(TurnHook hook) {
    gTurnHook = hook;
}

void RunState::SetBeforeTurnHook(BeforeTurnHook hook) {
    gBeforeTurnHook = hook;
}

void RunState::RunServer() {
    KedoTime::Update();
    float step = KedoTime::GetStep();
    // A long frame counts as at most 0.1 s, so a stall of 0.25 s advances the game by 0.1 s. Only
    // dt is scaled by sTimeScale; the autoplay and attract timers run on the unscaled step.
    if (step > 0.1f) step = 0.1f;
    float dt = step * sTimeScale;
    gShellSettings.mAutoPlayTimer += step;
    gameVisWorld->moveCounter = 0;

    NextInputs(step);

    // Pause and cut-scene skip requests.
    bool pause = false;
    bool skip = false;
    int pausePlayer = 0;
    // The loop stops at the first pause found, so the lowest-numbered player pressing it owns the
    // pause.
    for (int p = 0; p < 4 && !pause; ++p) {
        if (gShellSettings.mAutoPlayMode == 1 &&
            gShellSettings.mAutoPlayTimer > gShellSettings.mAutoPlayTime) {
            pause = true;
            pausePlayer = 0;
        } else if (PauseDown(p) && Active(p)) {
            pause = true;
            pausePlayer = gShellSettings.mAutoPlayMode == 1 ? 0 : p;
        }
        if (SkipDown(p) && Active(p) && CinematicSkippable()) skip = true;
    }
    if (gShellSettings.mAutoPlayMode > 0) {
        if (CinematicSkippable()) {
            oldSkipPressed = true; // skips on this frame's release
            skip = false;
        } else if (gShellSettings.mAutoPlayMode == 2) {
            pause = true;
            pausePlayer = 0;
        }
    }
    bool attractEnded = false;
    // Pause acts once, on the frame the button goes down, while skip acts on release. A pause that
    // starts now takes precedence over a skip.
    if (pause && !oldPausePressed) {
        if (gShellSettings.mAttractMode == 1) {
            ShellSettings_PostMission();
            PauseState::ShowStatistics(-1);
            attractEnded = true;
        } else if (GameKeyHandler::IsScreenShotMode()) {
            PauseState::ShowStatistics(-1);
        } else {
            PauseState::ShowStatistics(pausePlayer);
        }
        MissionHandler::MissionPause();
    } else if (oldSkipPressed && !skip) {
        ViewCinematic::SetSkipFlag(true);
    }
    oldPausePressed = pause;
    oldSkipPressed = skip;

    // When the pause above has already ended the demo, this block is left out, so PostMission and
    // MissionPause don't run twice in a frame.
    if (gShellSettings.mAttractMode == 1 && !attractEnded) {
        mRunStateTimer += step;
        if (mRunStateTimer > 13.0f && mRunStateTimer < 26.0f)
            GameCamera::Instance(0)->firstPerson = true;
        else if (mRunStateTimer < 13.0f || mRunStateTimer > 26.0f)
            GameCamera::Instance(0)->firstPerson = false;
        // The fade-out can start after 38 s, leaving about a second before the demo ends at 39 s.
        if (mRunStateTimer > float(ATTRACT_MODE_DEMO_TIME) - 1.0f && ScreenTrans::IsIn()) {
            ScreenTrans::TransOut(5, 0.8f);
        }
        if (mRunStateTimer > float(ATTRACT_MODE_DEMO_TIME)) {
            ShellSettings_PostMission();
            PauseState::ShowStatistics(-1);
            MissionHandler::MissionPause();
        }
    }

    // The move of this frame.
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    NetGame::Move move{};
    move.heading = HeadingByte(gameVisWorld->GetCurrentCamera());
    for (int p = 0; p < 4; ++p) Pack(user_controls[p], move.pad[p]);
    KedoValue::Record(user_controls[0].throttle, KedoValue::kUnchecked);
    NetGame::Turns::Submit(move);
    gameVisWorld->moveCounter += 1;

    while (NetGame::Turns::LoadNext()) {
        if (gBeforeTurnHook) gBeforeTurnHook(gameSimWorld->turnNumber);
        // Restores the checksum saved by the previous turn, so whatever was recorded between turns
        // doesn't leak into this one.
        KedoValue::SetCheckSum(gameSimWorld->turnChecksum);
        // The number rises between the hooks: for turn number 41, the before hook gets 41 and the
        // after hook gets 42.
        gameSimWorld->turnNumber += 1;
        KedoValue::Record(gameSimWorld->turnNumber, KedoValue::kTurn);
        KedoValue::Record(dt, KedoValue::kTurnExtra);
        gameSimWorld->simTime += dt;
        gameSimWorld->TeamControlUpdate(dt);
        PathPlanMgr::Update();
        KedoValue::Record(1021, KedoValue::kTurnExtra);
        GameFeature::ControlAll(dt);
        KedoValue::Record(1022, KedoValue::kTurnExtra);
        gameSimWorld->PhysicsUpdate(dt);
        KedoValue::Record(1023, KedoValue::kTurnExtra);
        gameSimWorld->GetObjectList().Simulate();
        GameFeature::SimulateAll(dt);
        // Saved before it is itself recorded, so the stored value covers the turn's work but not
        // its own record.
        gameSimWorld->turnChecksum = KedoValue::GetCheckSum();
        KedoValue::Record(gameSimWorld->turnChecksum, KedoValue::kTurn);
        if (gTurnHook) gTurnHook(gameSimWorld->turnNumber, gameSimWorld->turnChecksum);
    }

    // From here on the work is done once per frame, even when no turn ran.
    gameVisWorld->SceneCleanDead();
    Update_Light_Model(dt);
    gameVisWorld->SceneUpdate(dt);
    GameFeature::PostSimulateAll(dt);
    ViewManager::Process();

    // The sound follows the current camera.
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    // Comes after ViewManager::Process, so the listener takes the camera that is current once the
    // views have run. Without a camera it keeps its last placement.
    if (SoundEngine* engine = SoundEngine::sInstance) {
        engine->Update();
        KedoCamera* camera = gameVisWorld->GetCurrentCamera();
        if (Listener* listener = engine->GetListener(0); listener && camera) {
            KedoMatrix m = camera->GetWorldMatrix();
            listener->Enable(true);
            listener->SetGeo(m.position, m.front, m.up);
        }
    }
}
