// pseview [--disc DIR] NAME [--time S] [--step S] [--camera X Y Z YAW PITCH] [--out FILE.png]:
// starts an emitter of the particle description NAME (read from "NAME.pse" anywhere on the disc)
// at the origin with no turn, steps it by S seconds (default 1/60) until the time (default 1) and
// draws it headless on the console video device, then prints
//     drawn <n> points <p> finished <0|1>
// n: the particle records the last draw handed to the particle caches (sub-emitter particles
// included; domes, ribbons, lights and mesh particles draw outside the caches and are not counted),
// p: the emitter points the emitter holds, and whether it has finished (every particle died).
//
// --camera places the eye at world (X, Y, Z); YAW turns it about the vertical axis (0 looks along
// +z, 90 along +x) and PITCH tilts it down (degrees, -89 to 89). Without it the eye stands 20 units
// behind the origin looking at it.
// --out writes the picture (640 x 480) as PNG.
// --disc is the disc folder (default: the build's demo disc).
// Exit status: 0 done, 1 the description did not load or no picture could be made, 2 a wrong
// command line.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"
#include "game/environment/particles/ParticleLightCache.h"
#include "game/environment/particles/ParticleManager.h"
#include "host/gx/GLBackend.h"
#include "tools/ToolNumber.h"
#include "tools/meshview_scene.h"

namespace {

constexpr float kFov = 0.966912f;
constexpr float kBehind = 20.0f;

int Usage() {
    std::fprintf(stderr, "usage: pseview [--disc DIR] NAME [--time S] [--step S] [--camera X Y Z YAW PITCH] "
                         "[--out FILE.png]\n");
    return 2;
}

struct Options {
    const char* name = nullptr;
    meshview::ViewOptions view{.disc = KEDO_DEMO_DISC};
    float time = 1.0f;
    float step = 1.0f / 60.0f;
};

// False, after a line naming the argument that could not be taken, for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& o) {
    bool timeGiven = false, stepGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const meshview::OptionTaken taken = meshview::TakeViewOption(argc, argv, i, o.view);
        if (taken == meshview::OptionTaken::Malformed) {
            std::fprintf(stderr, "pseview: %s takes X Y Z YAW PITCH (pitch -89 to 89)\n", a);
            return false;
        }
        if (taken == meshview::OptionTaken::Yes) continue;
        if (std::strcmp(a, "--time") == 0 && i + 1 < argc && !timeGiven) {
            if (!tooltext::ParseFloat(argv[++i], o.time) || !(o.time >= 0.0f) || o.time > 3600.0f) {
                std::fprintf(stderr, "pseview: --time takes 0 to 3600 seconds, not '%s'\n", argv[i]);
                return false;
            }
            timeGiven = true;
        } else if (std::strcmp(a, "--step") == 0 && i + 1 < argc && !stepGiven) {
            if (!tooltext::ParseFloat(argv[++i], o.step) || !(o.step >= 0.0001f) || o.step > 10.0f) {
                std::fprintf(stderr, "pseview: --step takes 0.0001 to 10 seconds, not '%s'\n", argv[i]);
                return false;
            }
            stepGiven = true;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "pseview: unknown option '%s' (or given twice, or without its value)\n", a);
            return false;
        } else if (o.name) {
            std::fprintf(stderr, "pseview: one description only, not '%s' too\n", a);
            return false;
        } else {
            o.name = a;
        }
    }
    return o.name != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();

    if (!meshview::StartHeadlessOnDisc("pseview", options.view.disc)) return 1;

    int status = 1;
    gcVideo* video = new (false) gcVideo();
    meshview::SetRenderStates(video);
    gcVideo::SetClearColor(KedoColor(40, 48, 64, 255));
    ParticleManager::Init();
    ParticleLightCache::Create();
    ParticleEmitterDesc* desc = ParticleEmitterDesc::Get(options.name);
    if (!desc) {
        std::fprintf(stderr,
                     "pseview: particle description %s did not load (no \"%s%s\" on the disc, or no "
                     "\"ParticleEmitter\" in it)\n",
                     options.name, options.name, std::strstr(options.name, ".pse") ? "" : ".pse");
    } else {
        ParticleEmitterObject* object = ParticleManager::CreateObjectHandled(
            KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), desc, nullptr, false, false);
        desc->Release(); // the object holds it
        bool finished = false;
        const int steps = int(std::lround(options.time / options.step));
        for (int i = 0; i < steps && !finished; ++i) finished = !object->Update(options.step);

        KedoLight* light = meshview::MakeLight(video, Normalize(KedoVector3(0.4f, -0.7f, 0.6f)));
        KedoCamera* camera = video->CreateCamera(0.5f, 2000.0f, kFov, 1.0f);
        const KedoVector3 eye =
            options.view.camera ? KedoVector3(options.view.eye[0], options.view.eye[1], options.view.eye[2])
                                : KedoVector3(0.0f, 0.0f, -kBehind);
        meshview::AimCamera(camera, eye, options.view.camera ? options.view.yaw : 0.0f,
                            options.view.camera ? options.view.pitch : 0.0f);
        int drawn = 0;
        // The first frames settle the display buffers; the last one presented is the picture.
        for (int frame = 0; frame < 3; ++frame) {
            DrawPresentedFrame(video, camera, [&] {
                ParticleLightCache::Update(camera);
                ParticleManager::Render(camera);
                object->RenderAll(camera, object->GetWorldMatrix(nullptr), 0);
                drawn = KedoParticleCache::sFreeIndex;
                camera->FlushSolid();
                KedoParticleCache::RenderAll(camera);
                KedoParticleCache::RenderAllDistortion(camera);
                ParticleGeometryMeshCache::RenderAll(camera);
            });
        }
        std::printf("drawn %d points %d finished %d\n", drawn, object->CountPoints(), finished ? 1 : 0);
        status = 0;
        if (options.view.out && !meshview::WritePresentedPicture("pseview", options.view.out)) status = 1;
        camera->Release();
        light->SetActive(false);
        light->SetEnable(false);
        light->Release();
        object->Release();
    }
    ParticleLightCache::Destroy();
    ParticleManager::Destroy();
    video->Release();
    host::gx::StopDisplay();
    return status;
}
