// One frame of the player's view over the demo world, measured inside a running game: the demo
// disc's world is loaded and run as the game runs it, and at turn 120 (the craft resting over the
// valley, the camera behind it) the benchmark draws the current view's frame again and again. The
// game runs once a process, so the case runs a fixed number of frames, and the two cases are two
// programs built from this file (KEDO_VIEW_FRAME_GPU 0 or 1).
//
// ViewFrameCpu: without a graphics device (the game's --no-gpu), the processor's side of one frame
// of the view (camera placement, the three scene passes, the particle and sprite batches, the HUD
// hooks) with a HUD line of 200 glyphs of text. Aim: at most 1 ms.
//
// ViewFrameGpu: on the offscreen OpenGL context (llvmpipe on a machine without a graphics card) at
// 640 x 480, the whole frame (terrain, craft, HUD text), each presented, and then as many frames of
// the terrain alone drawn from the same camera: `terrain_ms` is the wall time of one of those and
// `ratio` the whole frame's over it. The software rasteriser finishes a frame's drawing while later
// commands are issued, so the two kinds are run in runs of their own rather than interleaved. Aim:
// a ratio of at most 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/MissionHandler.h"
#include "game/environment/GameTerrain.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/ViewManager.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"

namespace {

constexpr unsigned int kMeasuredTurn = 120;
constexpr unsigned int kLastTurn = 100000; // a run the benchmark never ended
constexpr int kHudKey = 987654;

benchmark::State* gState = nullptr;
bool gGpu = false;
bool gMeasured = false;
int gView = -1;
int gHudDraws = 0;

// 200 glyphs over five lines of 40.
void HudText(KedoCamera* camera) {
    ++gHudDraws;
    static const std::string line = "Objective: hold the valley ford 01234567";
    for (int i = 0; i < 5; ++i)
        DrawTextUtil::Draw(camera, line.c_str(), 40.0f, 60.0f + 20.0f * float(i), -1, 1.0f, 1.0f);
}

// A presented frame reaches the display, as in the game.
void Present() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
}

void DrawTerrainAlone(KedoCamera* camera) {
    if (g_GameTerrain) g_GameTerrain->RenderAll(camera, g_GameTerrain->GetObjectMatrix(), 0);
}

// After every lock-step turn: at the measured turn the timed loop runs; then the run ends.
void OnTurn(unsigned int turn, int) {
    if (turn == kLastTurn || (gMeasured && turn > kMeasuredTurn)) host::os::RequestQuit();
    if (turn != kMeasuredTurn || !gState) return;
    gView = ViewManager::GetCurrentView();
    GameFeature::RenderAdd(VIEW_ID(gView), kHudKey, HudText);
    ViewManager::Process(); // places the camera for the terrain-only frames
    KedoCamera* camera = gameVisWorld->GetCurrentCamera();
    KedoVideo* video = gameVisWorld->GetVideo();
    const int before = gameVisWorld->renderedFrames;
    gHudDraws = 0;
    const auto wholeStart = std::chrono::steady_clock::now();
    for (auto _ : *gState) ViewManager::Process();
    const double wholeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wholeStart).count() /
        double(gState->iterations());
    if (gGpu) {
        // As many frames of the terrain alone, timed by hand, after a frame that lets the last
        // whole frame's drawing finish.
        const auto terrainFrame = [video, camera] {
            DrawPresentedFrame(video, camera, [camera] { DrawTerrainAlone(camera); });
        };
        terrainFrame();
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < gState->iterations(); ++i) terrainFrame();
        const double terrainMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
            double(gState->iterations());
        gState->counters["whole_ms"] = wholeMs;
        gState->counters["terrain_ms"] = terrainMs;
        gState->counters["ratio"] = wholeMs / terrainMs;
    }
    GameFeature::RenderDel(VIEW_ID(gView), kHudKey);
    gState->counters["view"] = gView;
    gState->counters["views_drawn"] = gameVisWorld->renderedFrames - before;
    gState->counters["hud_draws"] = gHudDraws;
    gMeasured = true;
}

void RunGame(benchmark::State& state, bool gpu) {
    host::os::Init();
    std::string error;
    if (gpu) {
        if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
            state.SkipWithError(("no offscreen OpenGL context: " + error).c_str());
            return;
        }
    } else {
        host::gx::StartDisplay(host::gx::Display::None, error);
    }
    if (!host::dvd::Mount(KEDO_DEMO_DISC, "")) {
        state.SkipWithError("the demo disc is not built");
        host::gx::StopDisplay();
        return;
    }
    host::os::SetDeterministic(true);
    host::audio::StartOutput(host::audio::Output::Discard, "", error);
    host::pad::StartDevices(false);
    KedoStartup::InitEngine();
    gcVideo::SetPresentHook(Present);
    RunState::SetTurnHook(OnTurn);
    gState = &state;
    gGpu = gpu;
    gMeasured = false;
    char program[] = "bench_view_frame";
    char world[] = "demo.wld";
    char* argv[] = {program, world, nullptr};
    GameMain(2, argv);
    RunState::SetTurnHook(nullptr);
    gcVideo::SetPresentHook(nullptr);
    gState = nullptr;
    host::pad::StopDevices();
    host::audio::StopOutput();
    host::gx::StopDisplay();
    if (!gMeasured) state.SkipWithError("the demo world did not run to the measured turn");
}

#if KEDO_VIEW_FRAME_GPU
void ViewFrameGpu(benchmark::State& state) {
    RunGame(state, true);
}
BENCHMARK(ViewFrameGpu)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
#else
void ViewFrameCpu(benchmark::State& state) {
    RunGame(state, false);
}
BENCHMARK(ViewFrameCpu)->Iterations(2000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
#endif

} // namespace
