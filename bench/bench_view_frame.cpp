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
// a ratio of at most 1.3. Beside it, `reduced_frame_ms` and `reduced_frame_ratio` (and their processor
// times): the reduced frame, the terrain, the craft and the HUD alone, without the passes that came
// later (sky, props and grass, shadows, effects, weather), timed the same way. Then each pass drawn
// alone (`<pass>_ms`), and a table printed before the results: every step of the view's frame with
// its draws, vertices, copies, shaded fragments, depth-passed samples and time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "bench/ViewFrameCensus.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/MissionHandler.h"
#include "game/environment/effects/AfterburnerManager.h"
#include "game/environment/effects/BlurManager.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/effects/HeatHazeManager.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"
#include "game/environment/particles/ParticleLightCache.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/CoronaFeature.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/missions/Crane.h"
#include "game/objects/model/GameObject.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/HealthBarManager.h"
#include "game/views/player/hud/MapRadar.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"
#include "platform/rules/TRCManager.h"

namespace {

constexpr unsigned int kMeasuredTurn = 120;
constexpr unsigned int kLastTurn = 100000; // a run the benchmark never ended
constexpr int kHudKey = 987654;
constexpr int kPassFrames = 60;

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

// Wall time and the process's processor time (the rasteriser's threads included), which
// depends far less on the machine's other load than the wall time does.
struct Clock {
    double wallMs = 0.0;
    double cpuMs = 0.0;

    static Clock Now() {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {std::chrono::duration<double, std::milli>(wall).count(),
                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) * 1e-6};
    }
    // Per frame, of `frames` frames since `start`.
    Clock Since(const Clock& start, double frames) const {
        return {(wallMs - start.wallMs) / frames, (cpuMs - start.cpuMs) / frames};
    }
};

// Each pass of the view drawn alone in presented frames, less an empty frame's cost: the passes'
// shares of the whole frame, as `<pass>_ms` (wall) and `<pass>_cpu_ms` counters.
void PassShares(KedoVideo* video, KedoCamera* camera) {
    const auto none = [] {};
    const auto measure = [&](auto draw, auto beforeScene) {
        DrawPresentedFrame(video, camera, draw, beforeScene);
        const Clock start = Clock::Now();
        for (int i = 0; i < kPassFrames; ++i) DrawPresentedFrame(video, camera, draw, beforeScene);
        return Clock::Now().Since(start, double(kPassFrames));
    };
    const Clock empty = measure(none, none);
    gState->counters["empty_ms"] = empty.wallMs;
    gState->counters["empty_cpu_ms"] = empty.cpuMs;
    const auto report = [&](const char* pass, const Clock& c) {
        gState->counters[std::string(pass) + "_ms"] = c.wallMs - empty.wallMs;
        gState->counters[std::string(pass) + "_cpu_ms"] = c.cpuMs - empty.cpuMs;
    };
    report("sky", measure([camera] { Draw_Sky(camera, 0); }, none));
    // The scene manager's pass: the terrain, the props and their grass, the units.
    report("scene", measure([camera] { gameVisWorld->SceneRender(camera); }, none));
    report("shadows", measure(none, [camera] {
               KedoSceneManager::sRenderShadowState = true;
               g_ShadowCollector.BeginFrame(camera);
               gameVisWorld->CollectShadows(camera, &g_ShadowCollector);
               g_ShadowCollector.GenerateMaps(camera);
               g_ShadowCollector.EndFrame();
               KedoSceneManager::sRenderShadowState = false;
           }));
    // The submitted features (coronas, dust, exhaust, particles) and the sprite and particle batches.
    report("effects", measure(
                          [camera] {
                              GameFeature::SubmitAll(camera);
                              KedoSpriteCache::RenderAll(camera);
                              KedoParticleCache::RenderAll(camera);
                          },
                          none));
    report("coronas", measure([camera] { CoronaFeature::Submit(camera); }, none));
    report("hud", measure([camera] { GameFeature::RenderAll(camera); }, none));
}

// The reduced frame: the terrain, the player's craft and the HUD with its text, without the later
// passes (sky, props and grass, shadows, effects, weather): the craft before the terrain as the
// scene's opaque pass draws them, then the view's HUD hooks and the corner mark.
void DrawReducedFrame(KedoCamera* camera) {
    if (GameObject* craft = ViewManager::GetActiveObject(0))
        craft->RenderAll(camera, craft->GetWorldMatrix(nullptr), KEDO_RENDERFLAG_CLIP);
    camera->FlushSolid();
    DrawTerrainAlone(camera);
    camera->Flush();
    GameFeature::RenderAll(camera);
    DrawTextUtil::Draw(camera, ".", 0.0f, 470.0f, -1, 1.0f, 1.0f);
}

// The frame as the view draws it, step by step under the census: the display copy of the frame
// before, the shadow textures, the sky, the scene, each effect and each HUD hook, in the order and
// with the brackets of the view's own drawing. The submit and HUD lists are called hook by hook in
// their key order; the table's last lines say whether as many hooks are registered as are called.
void CensusFrame(viewcensus::Census& census, KedoVideo* video, KedoCamera* camera) {
    census.Step("display copy", [video] { video->Blit(); });
    ParticleLightCache::Update(camera);
    camera->SetViewMatrix();
    census.Step("shadows", [camera] {
        KedoSpriteCache::Enable(false);
        KedoSceneManager::sRenderShadowState = true;
        g_ShadowCollector.BeginFrame(camera);
        gameVisWorld->CollectShadows(camera, &g_ShadowCollector);
        g_ShadowCollector.GenerateMaps(camera);
        KedoSceneManager::sRenderShadowState = false;
        KedoSpriteCache::Enable(true);
    });
    census.Step("sky", [camera] {
        camera->BeginScene();
        Draw_Sky(camera, 0);
        camera->EndScene();
    });
    census.Step("scene", [camera] {
        camera->BeginScene();
        gameVisWorld->SceneRender(camera);
        camera->EndScene();
    });
    camera->BeginScene();
    census.Step("fx rain", [camera] { RainClass::Render(camera); });
    census.Step("fx lightning", [camera] { SkyLightning::Submit(camera); });
    census.Step("fx coronas", [camera] { CoronaFeature::Submit(camera); });
    census.Step("fx particles submit", [camera] { ParticleManager::Render(camera); });
    census.Step("fx exhaust", [camera] { AfterburnerManager::Render(camera); });
    census.Step("fx dust", [camera] { DustEffectManager::Render(camera); });
    census.Step("fx crane", [camera] { Crane::Render(camera); });
    census.Step("fx disc check", [camera] { TRCManager::Render(camera); });
    census.Step("fx sprites", [camera] { KedoSpriteCache::RenderAll(camera); });
    census.Step("fx blur", [camera] { BlurManager::Render(camera); });
    census.Step("fx screen capture", [camera] {
        if (KedoFrameBufferTexture::sInstance)
            KedoFrameBufferTexture::sInstance->DriverCaptureScreen(camera, 0, false);
    });
    census.Step("fx heat haze", [camera] { HeatHazeManager::Render(camera); });
    census.Step("fx distortion", [camera] { KedoParticleCache::RenderAllDistortion(camera); });
    census.Step("fx particle meshes", [camera] { ParticleGeometryMeshCache::RenderAll(camera); });
    census.Step("fx particles", [camera] { KedoParticleCache::RenderAll(camera); });
    census.Step("hud radar", [camera] { MapRadar::Render(camera); });
    census.Step("hud cross-hair", [camera] { CrossHairManager::RenderCallback(camera); });
    census.Step("hud health bars", [camera] { HealthBarManager::Render(camera); });
    census.Step("hud objectives", [camera] { ObjectiveDisplay::Render(camera); });
    census.Step("hud bars", [camera] { BarHandler::RenderCallback(camera); });
    census.Step("hud text", [camera] { HudText(camera); });
    census.Step("hud transition", [camera] { ScreenTrans::Render(camera); });
    camera->EndScene();
    g_ShadowCollector.EndFrame();
    census.Step("dot", [camera] { DrawTextUtil::Draw(camera, ".", 0.0f, 470.0f, -1, 1.0f, 1.0f); });
    RestoreSkyFog();
}

void PrintCensus(KedoVideo* video, KedoCamera* camera) {
    constexpr int kFrames = 10;
    viewcensus::Census census;
    for (int i = 0; i < kFrames; ++i) CensusFrame(census, video, camera);
    census.counting = false;
    for (int i = 0; i < kFrames; ++i) CensusFrame(census, video, camera);
    // The terrain alone and the frame of terrain, craft and HUD, for comparison: counted frames,
    // then timed ones.
    const auto compare = [&](const char* drawing, const char* copy, void (*draw)(KedoCamera*)) {
        for (int i = 0; i < 2 * kFrames; ++i) {
            census.counting = i < kFrames;
            census.Step(drawing, [camera, draw] {
                camera->SetViewMatrix();
                camera->BeginScene();
                draw(camera);
                camera->EndScene();
            });
            census.Step(copy, [video] { video->Blit(); });
        }
    };
    compare("terrain alone", "terrain: display copy", DrawTerrainAlone);
    compare("reduced frame", "reduced: display copy", DrawReducedFrame);
    std::printf("One frame of the view at turn %u, step by step (mean of %d frames):\n", kMeasuredTurn,
                kFrames);
    census.Print(kFrames);
    std::printf("submit hooks registered %d (called 7), HUD hooks of the view %d (called 7)\n",
                GameFeature::Count(GameFeature::kSubmit), GameFeature::RenderCount(VIEW_ID(gView)));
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
    const Clock wholeStart = Clock::Now();
    for (auto _ : *gState) ViewManager::Process();
    const Clock whole = Clock::Now().Since(wholeStart, double(gState->iterations()));
    if (gGpu) {
        // As many frames of the terrain alone, then of the terrain, craft and HUD, each run timed
        // by hand after a frame that lets the drawing before it finish.
        const auto timeFrames = [video, camera](void (*draw)(KedoCamera*)) {
            const auto frame = [video, camera, draw] {
                DrawPresentedFrame(video, camera, [camera, draw] { draw(camera); });
            };
            frame();
            const Clock start = Clock::Now();
            for (int64_t i = 0; i < gState->iterations(); ++i) frame();
            return Clock::Now().Since(start, double(gState->iterations()));
        };
        const Clock terrain = timeFrames(DrawTerrainAlone);
        const Clock reduced = timeFrames(DrawReducedFrame);
        gState->counters["whole_ms"] = whole.wallMs;
        gState->counters["terrain_ms"] = terrain.wallMs;
        gState->counters["ratio"] = whole.wallMs / terrain.wallMs;
        gState->counters["whole_cpu_ms"] = whole.cpuMs;
        gState->counters["terrain_cpu_ms"] = terrain.cpuMs;
        gState->counters["cpu_ratio"] = whole.cpuMs / terrain.cpuMs;
        gState->counters["reduced_frame_ms"] = reduced.wallMs;
        gState->counters["reduced_frame_cpu_ms"] = reduced.cpuMs;
        gState->counters["reduced_frame_ratio"] = reduced.wallMs / terrain.wallMs;
        gState->counters["reduced_frame_cpu_ratio"] = reduced.cpuMs / terrain.cpuMs;
        PassShares(video, camera);
        PrintCensus(video, camera);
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
