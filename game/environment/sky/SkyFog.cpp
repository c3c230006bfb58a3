#include "game/environment/sky/SkyFog.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SkyFogInfo skyFogInfo{};

namespace {

KedoMeshGeometry* FogGeom = nullptr;

// The height divides the elevation: 0 or less is taken as this.
constexpr float kMinHeight = 0.001f;

// The first value becomes the fog colour before every draw.
KedoRenderState SkyFog_renderStates[] = {{16u, 1}, {10u, 5}, {11u, 6}, {3u, 0}, {7u, 0},
                                         {1u, 1},  {38u, 0}, {17u, 0}, {0u, 0}};
KedoSurfaceStage SkyFog_surfaceStages0[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 1},
                                            {3u, 2},  {1u, 4},  {5u, 1},  {6u, 2},  {4u, 4},
                                            {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};

// Each half's vertex colours for the fog colour and height they were last worked out for: a vertex's
// colour depends on nothing else but its elevation, which is the same in every quadrant of a half.
// A fog dome built again with the same colour and height takes them from here: plain values, the
// same as worked out anew.
struct FogColours {
    KedoColor fog{0, 0, 0, 0};
    float height = 0.0f;
    bool made[2] = {};
    KedoColor colours[2][SkyPatch::kVertices];
};
FogColours fogColours;

void AddSegment(KedoVideo* video, KedoMaterial* material, int quadrant, bool lower, bool textured) {
    const bool full = skyInfo.enableBits & SKY_ENABLE_FULLSPHERE;
    const float vScale = full ? 0.5f : 1.0f;
    const KedoColor fog = skyInfo.fogColor;
    FogColours& memo = fogColours;
    if (std::memcmp(&memo.fog, &fog, sizeof fog) != 0 ||
        std::memcmp(&memo.height, &skyFogInfo.height, sizeof memo.height) != 0) {
        memo.fog = fog;
        memo.height = skyFogInfo.height;
        memo.made[0] = memo.made[1] = false;
    }
    KedoColor* colours = memo.colours[lower ? 1 : 0];
    if (!memo.made[lower ? 1 : 0]) {
        SkyPatch::Vertex v[SkyPatch::kVertices];
        SkyPatch::Vertices(quadrant, lower, skyFogInfo.angle, vScale, v);
        for (int i = 0; i < SkyPatch::kVertices; ++i)
            colours[i] = KedoColor(fog.r, fog.g, fog.b, uint8_t(SkyFog::Alpha(v[i].elevation, fog.a)));
        memo.made[lower ? 1 : 0] = true;
    }
    SkyPatch::AddSegment(video, FogGeom, material, quadrant, lower, skyFogInfo.angle, vScale, colours,
                         nullptr, textured);
}

} // namespace

int SkyFog::Alpha(float elevation, int fogAlpha) {
    const float height = std::max(skyFogInfo.height, kMinHeight);
    const float c = std::clamp(std::fabs(elevation) / height, 0.0f, 1.0f);
    const float f = (1.0f + std::cos(3.1415927f * c)) / 2.0f;
    return int(float(fogAlpha) * f * f);
}

void SkyFog::Init() {
    std::memset(&skyFogInfo, 0, sizeof skyFogInfo);
    skyFogInfo.height = 0.7853982f;
}

bool SkyFog::Build() {
    if (FogGeom) FogGeom->Release();
    FogGeom = nullptr;
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return false;
    KedoSurface* texture =
        skyFogInfo.texture[0] ? video->UseSurface(skyFogInfo.texture, SkyKeys::Context(3, 2)) : nullptr;
    KedoMaterial* material = SkyKeys::FlexibleMaterial(video);
    if (material) {
        material->AttachRenderStates(SkyFog_renderStates);
        material->AttachSurface(texture, 0);
        if (texture) material->AttachSurfaceStages(SkyFog_surfaceStages0, 0);
    }
    if (texture) texture->Release();
    FogGeom = new (false) KedoMeshGeometry("sky");
    const bool textured = material && material->GetSurface(0);
    for (int q = 0; q < 4; ++q) {
        AddSegment(video, material, q, false, textured);
        if (skyInfo.enableBits & SKY_ENABLE_FULLSPHERE) AddSegment(video, material, q, true, textured);
    }
    if (material) material->Release();
    return true;
}

void SkyFog::Submit(KedoCamera* camera) {
    if (!FogGeom || !camera) return;
    const KedoMatrix world = SkyPatch::Placement(camera);
    SkyFog_renderStates[0].value = SkyColorWord(skyInfo.fogColor);
    FogGeom->Render(nullptr, camera, world, 4);
}

void SkyFog::Close() {
    if (FogGeom) FogGeom->Release();
    FogGeom = nullptr;
    std::memset(&skyFogInfo, 0, sizeof skyFogInfo);
}

KedoMeshGeometry* SkyFog::GetGeometry() {
    return FogGeom;
}
