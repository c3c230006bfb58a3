// meshview MESH [--out FILE.png] [--yaw DEG] [--pitch DEG] [--distance D] [--light X Y Z] [--disc DIR]:
// loads a mesh (with its ".gct" textures) through the mesh cache on the console video device and
// draws it through a console camera lit by one white directional light.
//
// The camera orbits the model's centre: at yaw 0 and pitch 0 it looks along +z at the model; YAW
// turns the camera about the vertical axis and PITCH raises it (degrees; defaults 30 and 20; pitch
// within -89..89).
// --distance is the camera's distance from the centre (default: the whole model fits the view).
// --light is the direction the light shines in, in world space (default 0.4 -0.7 0.6).
// With --out the frame is rendered offscreen and the presented picture written as PNG. Without it,
// a window opens and the pad's main stick turns the model (the keyboard stands for port 0's pad);
// Escape or closing the window quits.
// Without --disc, MESH is a host path and its folder is the disc; with it, a disc path or a bare
// name found anywhere on the disc. Engine messages go to stderr.
// Exit status: 0 picture written (or window closed), 1 the mesh did not load or no picture could
// be made, 2 a wrong command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "host/gx/GLBackend.h"
#include "host/gx/GLPng.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"
#include "tools/ToolDisc.h"
#include "tools/ToolNumber.h"
#include "tools/meshview_scene.h"

namespace {

// The game's vertical field of view.
constexpr float kFov = 0.966912f;

int Usage() {
    std::fprintf(stderr, "usage: meshview MESH [--out FILE.png] [--yaw DEG] [--pitch DEG] [--distance D] "
                         "[--light X Y Z] [--disc DIR]\n");
    return 2;
}

struct Options {
    const char* mesh = nullptr;
    const char* disc = nullptr;
    const char* out = nullptr;
    float yaw = 30.0f;
    float pitch = 20.0f;
    float distance = 0.0f; // 0: fit the model
    KedoVector3 light{0.4f, -0.7f, 0.6f};
};

// False, after a line naming the argument that could not be taken, for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool more = i + 1 < argc;
        if (std::strcmp(a, "--out") == 0 && more && !o.out) {
            o.out = argv[++i];
        } else if (std::strcmp(a, "--disc") == 0 && more && !o.disc) {
            o.disc = argv[++i];
        } else if (std::strcmp(a, "--yaw") == 0 && more) {
            if (!tooltext::ParseFloat(argv[++i], o.yaw)) {
                std::fprintf(stderr, "meshview: --yaw takes degrees, not '%s'\n", argv[i]);
                return false;
            }
        } else if (std::strcmp(a, "--pitch") == 0 && more) {
            if (!tooltext::ParseFloat(argv[++i], o.pitch) || std::fabs(o.pitch) > 89.0f) {
                std::fprintf(stderr, "meshview: --pitch takes -89 to 89 degrees, not '%s'\n", argv[i]);
                return false;
            }
        } else if (std::strcmp(a, "--distance") == 0 && more) {
            if (!tooltext::ParseFloat(argv[++i], o.distance) || o.distance <= 0.0f) {
                std::fprintf(stderr, "meshview: --distance takes a length above 0, not '%s'\n", argv[i]);
                return false;
            }
        } else if (std::strcmp(a, "--light") == 0 && i + 3 < argc) {
            if (!tooltext::ParseFloat(argv[i + 1], o.light.x) ||
                !tooltext::ParseFloat(argv[i + 2], o.light.y) ||
                !tooltext::ParseFloat(argv[i + 3], o.light.z)) {
                std::fprintf(stderr, "meshview: --light takes three numbers, not '%s %s %s'\n", argv[i + 1],
                             argv[i + 2], argv[i + 3]);
                return false;
            }
            i += 3;
            // Only the direction counts: scaled to a largest component of 1, so that neither tiny nor
            // huge components lose it; (0, 0, 0) has none.
            const float largest =
                std::max({std::fabs(o.light.x), std::fabs(o.light.y), std::fabs(o.light.z)});
            if (largest == 0.0f) {
                std::fprintf(stderr, "meshview: --light 0 0 0 has no direction\n");
                return false;
            }
            o.light = KedoVector3(o.light.x / largest, o.light.y / largest, o.light.z / largest);
        } else if (a[0] == '-') {
            std::fprintf(stderr, "meshview: unknown option '%s' (or given twice, or without its value)\n", a);
            return false;
        } else if (o.mesh) {
            std::fprintf(stderr, "meshview: one mesh only, not '%s' too\n", a);
            return false;
        } else {
            o.mesh = a;
        }
    }
    return o.mesh != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();

    host::os::Init();
    std::string error;
    const bool window = !options.out;
    if (window) {
        if (!host::gx::DisplayAvailable() || !host::gx::StartDisplay(host::gx::Display::Window, error)) {
            std::fprintf(stderr, "meshview: no window (%s); give --out FILE.png to render offscreen\n",
                         error.empty() ? "no display" : error.c_str());
            return 1;
        }
    } else {
        host::os::SetDeterministic(true);
        if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
            std::fprintf(stderr, "meshview: %s\n", error.c_str());
            return 1;
        }
    }

    RegisterEngineSteps();
    tooldisc::StartEngine();
    std::string name;
    if (!tooldisc::UseDiscOrHostFile("meshview", options.disc, options.mesh, name)) {
        host::gx::StopDisplay();
        return 1;
    }

    int status = 1;
    gcVideo* video = new (false) gcVideo();
    meshview::SetRenderStates(video);
    gcVideo::SetClearColor(KedoColor(48, 56, 72, 255));
    {
        KedoSceneManager scene;
        MeshCache cache;
        KedoObject* model = meshview::LoadModel(video, cache, name.c_str());
        if (!model) {
            std::fprintf(stderr, "meshview: mesh %s did not load\n", options.mesh);
        } else {
            scene.Add(model);
            KedoLight* light = meshview::MakeLight(video, options.light);
            // The model is re-centred on its origin; its dimensions are half sizes about it.
            const KedoVector4& d = model->GetDimensions();
            const KedoVector3 half(d.x, d.y, d.z);
            const float radius = std::sqrt(DotProduct(half, half));
            const float distance =
                options.distance > 0.0f ? options.distance : meshview::FitDistance(half, kFov);
            const KedoVector3 centre = model->GetWorldPosition();
            KedoCamera* camera = video->CreateCamera(std::max(0.05f, (distance - radius) * 0.5f),
                                                     distance + 4.0f * radius + 1.0f, kFov, 1.0f);

            if (!window) {
                // The first frames settle the display buffers; the last one presented is the picture.
                meshview::PlaceCamera(camera, centre, options.yaw, options.pitch, distance);
                for (int frame = 0; frame < 3; ++frame) meshview::DrawFrame(video, camera, scene);
                if (meshview::WritePresentedPicture("meshview", options.out)) status = 0;
            } else {
                host::pad::Init();
                host::pad::StartDevices(true);
                float yaw = options.yaw, pitch = options.pitch;
                while (!host::os::QuitRequested()) {
                    host::pad::Status pads[host::pad::kMaxControllers];
                    host::pad::Read(pads);
                    host::pad::Clamp(pads);
                    // Full deflection turns the model about two degrees a frame.
                    yaw += float(pads[0].stickX) / 48.0f;
                    pitch = std::clamp(pitch - float(pads[0].stickY) / 48.0f, -89.0f, 89.0f);
                    meshview::PlaceCamera(camera, centre, yaw, pitch, distance);
                    meshview::DrawFrame(video, camera, scene);
                }
                host::pad::StopDevices();
                status = 0;
            }
            camera->Release();
            light->SetActive(false);
            light->SetEnable(false);
            light->Release();
            scene.RemoveAll();
            model->Release();
        }
    }
    video->Release();
    host::gx::StopDisplay();
    return status;
}
