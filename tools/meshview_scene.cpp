/*
 * Sets up and draws the viewers' scene: render states, a model, a light, a camera and the finished
 * picture. A viewer starts the display and engine first, through StartHeadlessOnDisc or on its
 * own, then sets the states, loads the model and places a camera before DrawFrame.
 * WritePresentedPicture comes last, because it reads back what a frame has presented. Models and
 * lights are handed to the caller, who releases them. Angles arrive in degrees and are turned into
 * radians here.
 */
#include "tools/meshview_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/gx/GLBackend.h"
#include "host/gx/GLPng.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"
#include "tools/ToolDisc.h"
#include "tools/ToolMeshContext.h"
#include "tools/ToolNumber.h"

namespace meshview {

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// Any up hint not along the front.
KedoVector3 UpHint(const KedoVector3& front) {
    // Dividing by the length is avoided by scaling the threshold, so a front of any length works.
    // For (0.4, -0.7, 0.6) the length is about 1.005 and 0.7 stays below 0.904, so +y is taken;
    // (0, 1, 0) gets +z.
    return std::fabs(front.y) > 0.9f * std::sqrt(DotProduct(front, front)) ? KedoVector3(0.0f, 0.0f, 1.0f)
                                                                           : KedoVector3(0.0f, 1.0f, 0.0f);
}

} // namespace

void SetRenderStates(KedoVideo* video) {
    // The game's defaults: back faces culled (kind 1 value 3).
    static const int32_t pairs[][2] = {
        {2, 0},  {25, 0}, {1, 3},  {3, 1},  {7, 1},  {12, 4},  {26, 0},  {4, 3},           {5, 2},  {8, 0},
        {9, 1},  {16, 1}, {10, 5}, {11, 6}, {13, 0}, {14, 8},  {15, 1},  {39, 0x505050FF}, {42, 1}, {43, 0},
        {41, 1}, {44, 1}, {45, 0}, {46, 1}, {47, 0}, {38, 1},  {18, 1},  {17, 0},          {27, 0}, {40, 3},
        {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {48, 0},  {49, 0},  {36, 0x7F000000}, {6, 0},  {28, 0},
        {29, 1}, {30, 1}, {31, 1}, {32, 8}, {33, 0}, {34, -1}, {35, -1}, {0, 0},
    };
    // Static storage keeps the array alive after the return; its entries are refilled from the
    // table on every call.
    static KedoRenderState list[sizeof pairs / sizeof pairs[0]];
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i)
        list[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    video->SetRenderStates(list);
}

KedoObject* LoadModel(KedoVideo* video, MeshCache& cache, const char* name) {
    tooldisc::MeshLoadContext context(video);
    KedoEntity* entity = cache.UseItem(name, &context, 1.0f);
    // An entity alone does not prove success, so the context's loaded flag must be set too. The
    // caller owns the duplicate, while the entity's reference is given back on both outcomes.
    KedoObject* model = entity && context.loaded ? entity->Duplicate(false) : nullptr;
    if (entity) entity->Release();
    return model;
}

int CountFaces(const KedoObject& object) {
    int faces = 0;
    if (const KedoGeometry* g = object.GetGeometry())
        if (const KedoSegmentList* segments = g->GetSegments())
            for (auto* s = segments->GetFirst(); s; s = s->GetNext()) faces += s->GetValue()->GetFaceCount();
    // Starting from the first child leaves the object's own siblings out of the count. A node
    // without geometry adds nothing itself, but its children are still visited.
    for (const KedoObject* child = object.GetChild(); child; child = child->GetSibling())
        faces += CountFaces(*child);
    return faces;
}

KedoLight* MakeLight(KedoVideo* video, const KedoVector3& direction) {
    KedoLightDescriptor desc{};
    desc.type = KEDO_LIGHT_DIRECTIONAL;
    for (float& c : desc.color) c = 1.0f;
    KedoLight* light = video->CreateLight(desc);
    // The light shines along its local +z axis.
    light->SetObjectMatrix(DirectionMatrix(direction, UpHint(direction), KedoVector3()));
    light->SetEnable(true);
    light->SetActive(true);
    return light;
}

float FitDistance(const KedoVector3& halfSizes, float fov) {
    // The floor of 0.5 keeps the camera away from the centre when the box is tiny or empty.
    const float radius = std::max(0.5f, std::sqrt(DotProduct(halfSizes, halfSizes)));
    // A sphere of this radius touches the edges of the view at radius / sin(fov / 2); 1.15 adds a
    // margin. Half sizes (1, 1, 1) with a fov of 0.966912 give 1.15 * 1.732 / 0.4648, about 4.29.
    return 1.15f * radius / std::sin(fov / 2.0f);
}

void PlaceCamera(KedoCamera* camera, const KedoVector3& centre, float yaw, float pitch, float distance) {
    const float cy = std::cos(yaw * kDegrees), sy = std::sin(yaw * kDegrees);
    const float cp = std::cos(pitch * kDegrees), sp = std::sin(pitch * kDegrees);
    // The direction the camera looks in.
    const KedoVector3 front(-sy * cp, -sp, cy * cp);
    // The front has length 1, so stepping back along it puts the eye exactly at the distance. At
    // yaw 90 and pitch 0 the front is (-1, 0, 0) and the eye sits on the +x side.
    const KedoVector3 eye(centre.x - front.x * distance, centre.y - front.y * distance,
                          centre.z - front.z * distance);
    // The up hint is fixed, so the pitch must stay short of 90 degrees either way, where the front
    // would run along it.
    camera->SetObjectMatrix(DirectionMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f), eye));
    camera->UpdatePosition(0.0f);
}

void AimCamera(KedoCamera* camera, const KedoVector3& eye, float yaw, float pitch) {
    const float cp = std::cos(pitch * kDegrees), sp = std::sin(pitch * kDegrees);
    // Yaw turns the opposite way from PlaceCamera: 90 looks along +x here and along -x there.
    const KedoVector3 front(std::sin(yaw * kDegrees) * cp, -sp, std::cos(yaw * kDegrees) * cp);
    // The front already has length 1, so its y is compared directly; the hint changes at a pitch
    // of about 64 degrees.
    const KedoVector3 up =
        std::fabs(front.y) > 0.9f ? KedoVector3(0.0f, 0.0f, 1.0f) : KedoVector3(0.0f, 1.0f, 0.0f);
    camera->SetObjectMatrix(DirectionMatrix(front, up, eye));
    camera->UpdatePosition(0.0f);
}

bool ParseCamera(char* const* values, float (&eye)[3], float& yaw, float& pitch) {
    for (int k = 0; k < 3; ++k)
        if (!tooltext::ParseFloat(values[k], eye[k])) return false;
    // The eye and angles may already be overwritten when this returns false. The <= form also
    // turns down a pitch that is not a number.
    return tooltext::ParseFloat(values[3], yaw) && tooltext::ParseFloat(values[4], pitch) &&
           std::fabs(pitch) <= 89.0f;
}

OptionTaken TakeViewOption(int argc, char** argv, int& i, ViewOptions& o) {
    const char* a = argv[i];
    if (std::strcmp(a, "--out") == 0 && i + 1 < argc && !o.out) {
        o.out = argv[++i];
    } else if (std::strcmp(a, "--disc") == 0 && i + 1 < argc && !o.discGiven) {
        o.disc = argv[++i];
        o.discGiven = true;
    } else if (std::strcmp(a, "--camera") == 0 && i + 5 < argc && !o.camera) {
        if (!ParseCamera(argv + i + 1, o.eye, o.yaw, o.pitch)) return OptionTaken::Malformed;
        o.camera = true;
        // The index stops on the last value, leaving the caller's loop to step past it. On No or
        // Malformed it has not moved.
        i += 5;
    } else {
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
}

bool StartHeadlessOnDisc(const char* tool, const char* disc) {
    host::os::Init();
    host::os::SetDeterministic(true);
    std::string error;
    if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return false;
    }
    RegisterEngineSteps();
    tooldisc::StartEngine();
    if (!tooldisc::UseDisc(disc)) {
        // The display is already running here, so it has to be stopped before reporting failure.
        host::gx::StopDisplay();
        return false;
    }
    // Textures, meshes and descriptions are found by their bare names anywhere on the disc.
    KedoFile::AddPath("/", true);
    return true;
}

bool WritePresentedPicture(const char* tool, const char* path) {
    std::vector<uint32_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!host::gx::GrabPicture(rgba, width, height)) {
        std::fprintf(stderr, "%s: nothing was presented\n", tool);
        return false;
    }
    if (!host::gx::WritePng(path, rgba, width, height, error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return false;
    }
    return true;
}

void DrawFrame(KedoVideo* video, KedoCamera* camera, KedoSceneManager& scene) {
    DrawPresentedFrame(video, camera, [&] { scene.Render(camera, video); });
}

} // namespace meshview
