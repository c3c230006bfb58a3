// The mesh viewer's scene through the whole console renderer on the OpenGL back end (offscreen):
// the demo disc's vehicle instanced in a 24 x 24 grid (41,472 triangles), each frame drawn
// through the scene manager and presented, in the video device's 640 x 448 frame (the 480-line
// picture less the overscan). The frame rate is the figure to watch (the aim on llvmpipe is at
// least 60 frames per second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "tools/ToolDisc.h"
#include "tools/meshview_scene.h"

namespace {

constexpr int kSide = 24;
constexpr float kFov = 0.966912f;

void BM_VehicleGridFrame(benchmark::State& state) {
    host::os::Init();
    // Retraces come as soon as they are waited for: the frames run as fast as they are drawn.
    host::os::SetDeterministic(true);
    std::string error;
    if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
        state.SkipWithError(("no offscreen OpenGL context: " + error).c_str());
        return;
    }
    RegisterEngineSteps();
    tooldisc::StartEngine();
    std::string name;
    if (!tooldisc::UseDiscOrHostFile("bench_meshview", KEDO_DEMO_DISC, "buggy.gcm", name)) {
        state.SkipWithError("the demo disc is not built");
        host::gx::StopDisplay();
        return;
    }

    gcVideo* video = new (false) gcVideo();
    meshview::SetRenderStates(video);
    int triangles = 0;
    {
        KedoSceneManager scene;
        MeshCache cache;
        std::vector<KedoObject*> models;
        // The loaded model first, then copies of it sharing its geometry.
        if (KedoObject* first = meshview::LoadModel(video, cache, name.c_str())) models.push_back(first);
        for (int i = 0; i < kSide * kSide && !models.empty(); ++i) {
            KedoObject* model = i == 0 ? models[0] : models[0]->Duplicate(false);
            if (!model) break;
            if (i > 0) models.push_back(model);
            model->SetPosition(KedoVector3(3.2f * (float(i % kSide) - (kSide - 1) / 2.0f), 0.0f,
                                           4.5f * (float(i / kSide) - (kSide - 1) / 2.0f)));
            scene.Add(model);
            triangles += meshview::CountFaces(*model);
        }
        if (models.size() != size_t(kSide * kSide)) {
            state.SkipWithError("buggy.gcm did not load");
        } else {
            KedoLight* light = meshview::MakeLight(video, KedoVector3(0.4f, -0.7f, 0.6f));
            const KedoVector3 half(3.2f * kSide / 2.0f, 1.0f, 4.5f * kSide / 2.0f);
            const float distance = 0.8f * meshview::FitDistance(half, kFov);
            KedoCamera* camera = video->CreateCamera(1.0f, 2.0f * distance, kFov, 1.0f);
            meshview::PlaceCamera(camera, KedoVector3(), 20.0f, 40.0f, distance);
            meshview::DrawFrame(video, camera, scene);
            for (auto _ : state) meshview::DrawFrame(video, camera, scene);
            state.counters["triangles"] = triangles;
            state.counters["frames_per_second"] =
                benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
            camera->Release();
            light->SetActive(false);
            light->SetEnable(false);
            light->Release();
        }
        scene.RemoveAll();
        for (KedoObject* m : models) m->Release();
    }
    video->Release();
    host::gx::StopDisplay();
}
BENCHMARK(BM_VehicleGridFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
