// terrainview NAME [--out FILE.png] [--camera X Y Z YAW PITCH] [--patches] [--disc DIR]:
// loads a terrain (NAME, a ".gxw" disc path such as Meshes/valley.gxw) on the console video device
// and draws it headless through a console camera, with the demo crate standing on it in the light
// of one directional sun and casting its shadow onto the ground through a shadow camera.
//
// --camera places the eye at world (X, Y, Z) metres; YAW turns it about the vertical axis (0 looks
// along +z, 90 along +x) and PITCH tilts it down (degrees, -89 to 89). Without it the eye stands
// above the terrain's near edge looking across it.
// --out writes the presented picture as PNG.
// --patches prints, for the last frame drawn, one line per patch in the order drawn:
//     COPY X0 X1 Z0 Z1 near|far
// COPY is the copy of the terrain (0 to 8 = 3 z + x of the mirrored copies around it, 4 the terrain
// itself), X0 X1 Z0 Z1 the patch's first and last grid column and row, then whether it was drawn as
// a near (per-layer, detailed) or far (blended) patch.
// --disc is the disc folder (default: the build's demo disc).
// Exit status: 0 done (picture written), 1 the terrain did not load or no picture could be made,
// 2 a wrong command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/render/gc/terrainfile/gcTerrainRender.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/gx/GLBackend.h"
#include "host/vi/VI.h"
#include "tools/meshview_scene.h"

namespace {

constexpr float kFov = 0.966912f;
// The crate is enlarged so that it and its shadow show at the terrain's scale.
constexpr float kCasterScale = 4.0f;
constexpr int kShadowSize = 127;
constexpr int kShadowTexture = 128;
constexpr uint32_t kSkyColour = 0x96B4D7FFu;

int Usage() {
    std::fprintf(stderr, "usage: terrainview NAME [--out FILE.png] [--camera X Y Z YAW PITCH] [--patches] "
                         "[--disc DIR]\n");
    return 2;
}

struct Options {
    const char* terrain = nullptr;
    meshview::ViewOptions view{.disc = KEDO_DEMO_DISC};
    bool patches = false;
};

// False, after a line naming the argument that could not be taken, for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const meshview::OptionTaken taken = meshview::TakeViewOption(argc, argv, i, o.view);
        if (taken == meshview::OptionTaken::Malformed) {
            std::fprintf(stderr, "terrainview: %s takes X Y Z YAW PITCH (pitch -89 to 89)\n", a);
            return false;
        }
        if (taken == meshview::OptionTaken::Yes) continue;
        if (std::strcmp(a, "--patches") == 0) {
            o.patches = true;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "terrainview: unknown option '%s' (or given twice, or without its value)\n",
                         a);
            return false;
        } else if (o.terrain) {
            std::fprintf(stderr, "terrainview: one terrain only, not '%s' too\n", a);
            return false;
        } else {
            o.terrain = a;
        }
    }
    if (o.terrain && !o.view.out && !o.patches) {
        std::fprintf(stderr, "terrainview: give --out FILE.png, --patches or both\n");
        return false;
    }
    return o.terrain != nullptr;
}

struct PatchLine {
    int copy;
    int x0, x1, z0, z1;
    bool nearPatch;
};

void RecordPatch(void* user, int copy, const _QTreeNode* node, bool nearPatch) {
    static_cast<std::vector<PatchLine>*>(user)->push_back(
        PatchLine{copy, node->x0, node->x1, node->z0, node->z1, nearPatch});
}

KedoVector3 UpHint(const KedoVector3& front) {
    return std::fabs(front.y) > 0.9f ? KedoVector3(0.0f, 0.0f, 1.0f) : KedoVector3(0.0f, 1.0f, 0.0f);
}

// The ground height under world (x, z), from the nearest grid sample.
float GroundHeight(const KedoHeightMap& map, int32_t samples, float x, float z) {
    const float mpg = map.metersPerGrid > 0.0f ? map.metersPerGrid : 1.0f;
    const int cx = std::clamp(int(std::lround(x / mpg)) + samples / 2, 0, samples - 1);
    const int cz = std::clamp(int(std::lround(z / mpg)) + samples / 2, 0, samples - 1);
    return float(map.heightRows[cz][cx]) * map.heightGranularity;
}

// The shadow camera looks at the caster along the light from far away, its narrow lens fitted to
// the caster, and renders the caster's silhouette into its texture.
void DrawShadowTexture(gcShadowCamera* shadow, KedoObject* caster, const KedoVector3& light) {
    const KedoVector4& d = caster->GetDimensions();
    const float radius = std::max(0.5f, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    const float distance = 100.0f;
    const KedoVector3 centre = caster->GetWorldPosition();
    shadow->SetObjectMatrix(DirectionMatrix(light, UpHint(light), centre - light * distance));
    shadow->UpdatePosition(0.0f);
    shadow->SetZoom(2.0f * std::atan(1.5f * radius / distance), distance - 2.0f * radius,
                    distance + 2.0f * radius, 1.0f);
    shadow->SetViewport(0, 0, kShadowTexture, kShadowTexture);
    shadow->SetViewMatrix();
    shadow->BeginScene();
    caster->RenderAll(shadow, caster->GetWorldMatrix(nullptr), 0);
    shadow->EndScene();
}

// The mesh viewer's render states with the sky's linear fog on the far ground.
void SetRenderStates(KedoVideo* video) {
    meshview::SetRenderStates(video);
    const float start = 400.0f, end = 1400.0f;
    uint32_t startBits = 0, endBits = 0;
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    static KedoRenderState list[5];
    list[0] = KedoRenderState(KedoRenderStatesTypes(20), int32_t(kSkyColour));
    list[1] = KedoRenderState(KedoRenderStatesTypes(21), 3);
    list[2] = KedoRenderState(KedoRenderStatesTypes(22), int32_t(startBits));
    list[3] = KedoRenderState(KedoRenderStatesTypes(23), int32_t(endBits));
    list[4] = KedoRenderState(KedoRenderStatesTypes(0), 0);
    video->SetRenderStates(list);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();

    if (!meshview::StartHeadlessOnDisc("terrainview", options.view.disc)) return 1;

    int status = 1;
    gcVideo* video = new (false) gcVideo();
    SetRenderStates(video);
    gcVideo::SetClearColor(KedoColor(150, 180, 215, 255));
    std::string name = options.terrain;
    KedoTerrain* terrain = video->CreateTerrain(name.data());
    if (!terrain) {
        const std::string file = gcTerrainObj::FileName(options.terrain);
        std::fprintf(stderr, "terrainview: terrain %s did not load from \"%s\"", options.terrain,
                     file.c_str());
        // The terrain file replaces the name's last three characters: a name without a
        // three-letter extension loses part of itself.
        const char* dot = std::strrchr(options.terrain, '.');
        if (!dot || std::strlen(dot) != 4)
            std::fprintf(stderr, " (give the file's name, as in Meshes/valley.gxw)");
        std::fprintf(stderr, "\n");
    } else {
        auto* gc = static_cast<gcTerrainObj*>(terrain);
        const KedoHeightMap* map = gc->GetHeightMap();
        const KedoVector3 lo = gc->GetExtentMin(), hi = gc->GetExtentMax();
        const float size = std::max(hi.x - lo.x, hi.z - lo.z);

        const KedoVector3 sun = Normalize(KedoVector3(0.4f, -0.7f, 0.6f));
        KedoLight* light = meshview::MakeLight(video, sun);
        KedoSceneManager scene;
        MeshCache cache;
        KedoObject* caster = meshview::LoadModel(video, cache, "crate.gcm");
        if (caster) {
            caster->Scale(kCasterScale);
            const float half = caster->GetDimensions().y;
            caster->SetPosition(
                KedoVector3(0.0f, GroundHeight(*map, gc->GetSamples(), 0.0f, 0.0f) + half + 2.0f, 0.0f));
            scene.Add(caster);
        } else {
            std::fprintf(stderr, "terrainview: no shadow caster (crate.gcm did not load)\n");
        }
        auto* shadow = new (false) gcShadowCamera(kShadowSize, kShadowTexture);

        KedoVector3 eye(0.0f, hi.y + 0.2f * size, lo.z - 0.1f * size);
        float yaw = 0.0f, pitch = 25.0f;
        if (options.view.camera) {
            eye = KedoVector3(options.view.eye[0], options.view.eye[1], options.view.eye[2]);
            yaw = options.view.yaw;
            pitch = options.view.pitch;
        }
        KedoCamera* camera = video->CreateCamera(1.0f, 3.0f * size + 500.0f, kFov, 1.0f);
        meshview::AimCamera(camera, eye, yaw, pitch);
        const KedoRect pane = camera->GetPane();

        std::vector<PatchLine> patches;
        // The first frames settle the display buffers; the last one presented is the picture.
        for (int frame = 0; frame < 3; ++frame) {
            patches.clear();
            DrawPresentedFrame(
                video, camera,
                [&] {
                    scene.Render(camera, video);
                    camera->FlushSolid();
                    terrainrender::SetPatchObserver(RecordPatch, &patches);
                    terrain->Render(camera, identityMatrix, 0);
                    terrainrender::SetPatchObserver(nullptr, nullptr);
                    if (caster) terrain->ShadowRenderHack(camera, shadow, caster, light);
                },
                [&] {
                    if (caster) DrawShadowTexture(shadow, caster, sun);
                    camera->SetViewport(pane.left, pane.top, pane.right, pane.bottom);
                },
                [&] { shadow->FinishCopy(); });
        }
        status = 0;
        if (options.patches)
            for (const PatchLine& p : patches)
                std::printf("%d %d %d %d %d %s\n", p.copy, p.x0, p.x1, p.z0, p.z1,
                            p.nearPatch ? "near" : "far");
        if (options.view.out && !meshview::WritePresentedPicture("terrainview", options.view.out)) status = 1;
        camera->Release();
        shadow->Release();
        light->SetActive(false);
        light->SetEnable(false);
        light->Release();
        scene.RemoveAll();
        if (caster) caster->Release();
        terrain->Release();
    }
    video->Release();
    host::gx::StopDisplay();
    return status;
}
