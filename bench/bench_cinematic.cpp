// Cut-scenes: building the curves of a 20-shot scene when it starts, one update of a playing scene,
// and reading a cinematic file of 50 descriptions.
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/CinematicDescList.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The cinematic view over a forward view, with the visual world's camera active.
void StartViews() {
    ViewManager::Reset();
    ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    ViewCinematic::Register();
    SimSetCurrentView(VIEW_FORWARD);
    ViewManager::SetActiveCamera(gameVisWorld->GetCurrentCamera());
}

// Twenty fixed shots of `time` seconds, 40 m apart round a square, looking at its middle.
Cinematic* TwentyShots(float time) {
    auto* scene = new Cinematic;
    for (int i = 0; i < 20; ++i) {
        const float x = float(i % 5) * 40.0f, z = float(i / 5) * 40.0f;
        // The positions form five columns and four rows: x runs from 0 to 160 and z from 0 to 120,
        // which puts the shared focus (80, 0, 60) at the centre. For example, i = 7 gives x = 80,
        // z = 40 and is passed the number 8.
        scene->AddCameraShot(0, KedoVector3(x, 20.0f, z), 0, KedoVector3(80.0f, 0.0f, 60.0f), time, i + 1);
    }
    return scene;
}

void CinematicBuildCurves(benchmark::State& state) {
    BenchDisc disc("cinematic-curves");
    BenchWorlds worlds(disc);
    StartViews();
    Cinematic* scene = TwentyShots(3.0f);
    for (auto _ : state) {
        // The same scene is run again on each pass with no Stop between, so every pass after the
        // first times a restart of a scene already running.
        scene->Run(false);
        benchmark::DoNotOptimize(scene->GetEndTime());
    }
    scene->Stop();
    // The view's scene is cleared before the reference made by TwentyShots is released.
    ViewCinematic::SetCinematic(nullptr);
    scene->Release();
}
BENCHMARK(CinematicBuildCurves)->Unit(benchmark::kMicrosecond);

void CinematicUpdate(benchmark::State& state) {
    BenchDisc disc("cinematic-update");
    BenchWorlds worlds(disc);
    StartViews();
    // Played one after another, twenty shots of 600 s last 12,000 s, or 720,000 steps of 1/60 s,
    // so the restart below is seldom reached. With short shots the paused restarts would interrupt
    // the loop far more often.
    Cinematic* scene = TwentyShots(600.0f);
    scene->Run(false);
    for (auto _ : state) {
        if (!scene->Update(1.0f / 60.0f)) {
            state.PauseTiming();
            scene->Run(false);
            state.ResumeTiming();
        }
    }
    scene->Stop();
    ViewCinematic::SetCinematic(nullptr);
    scene->Release();
}
BENCHMARK(CinematicUpdate)->Unit(benchmark::kNanosecond);

void CinematicFileRead(benchmark::State& state) {
    BenchDisc disc("cinematic-file");
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "Cinematic()\n{\n    Name(\"scene" + std::to_string(i) + "\");\n";
        for (int s = 0; s < 4; ++s)
            text += "    Shot() { Position(\"camera_path_" + std::to_string(s) + "\"); Focus(\"unit" +
                    std::to_string(s) + "\"); positionkind_bbbbbcbbccccccbbbbccbbbcbbcbbbbcbbbbbbbb(1); }\n";
        text += "}\n";
    }
    disc.Put("bench.CIN", text.data(), text.size());
    BenchWorlds worlds(disc);
    // One list serves every pass, so the check for 50 after the loop also shows that a repeated
    // Load replaces the earlier descriptions: if it appended, two passes would leave 100.
    CinematicDescList list;
    for (auto _ : state) {
        list.Load("bench.wld");
        benchmark::DoNotOptimize(list.GetCount());
    }
    if (list.GetCount() != 50) state.SkipWithError("the file did not read");
}
BENCHMARK(CinematicFileRead)->Unit(benchmark::kMicrosecond);

} // namespace
