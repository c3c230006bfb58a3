#include "game/environment/sky/SkyDome.h"

#include "engine/config/FScope.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyPatch.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SkyDomeInfo skyDomeInfo{};

namespace {

KedoMeshGeometry* DomeGeom = nullptr;

// Kind 36 carries the fog colour, rewritten at every draw; no blending, depth or fog.
KedoRenderState SkyDome_renderStates[] = {{36u, 0}, {16u, 0}, {10u, 2}, {11u, 1}, {3u, 0},
                                          {7u, 0},  {1u, 1},  {38u, 0}, {17u, 0}, {0u, 0}};
// Texture times the vertex colour, then the specular colour added back.
KedoSurfaceStage SkyDome_surfaceStages0[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                             {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                             {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};
KedoSurfaceStage SkyDome_surfaceStages1[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 1},
                                             {3u, 4},  {1u, 7},  {5u, 1},  {6u, 4},  {4u, 7},
                                             {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};

void ReadLight(FScope* body, SkyLight& light) {
    while (FScope* key = body->NextFunction()) {
        switch (key->GetNameCRC()) {
        case SkyKeys::Crc("Position"):
            light.azimuth = key->NextArgFloat() * SkyKeys::kDegToRad;
            light.elevation = key->NextArgFloat() * SkyKeys::kDegToRad;
            break;
        case SkyKeys::Crc("Color"):
            for (float& c : light.color) c = key->NextArgFloat() / 255.0f;
            break;
        case SkyKeys::Crc("Range"):
            light.range = key->NextArgFloat();
            break;
        case SkyKeys::Crc("Attenuation"):
            light.attenuation = key->NextArgFloat();
            break;
        default:
            break;
        }
    }
}

// A light that is on, with its direction worked out once for a whole patch rather than per vertex.
struct Glow {
    const SkyLight* light;
    KedoVector3 dir;
};

int LitGlows(Glow* out) {
    int n = 0;
    for (const SkyLight& l : skyDomeInfo.lights) {
        if (!(l.range > 0.0f)) continue;
        out[n++] = Glow{&l, KedoVector3(std::sin(l.azimuth) * std::cos(l.elevation), std::sin(l.elevation),
                                        std::cos(l.azimuth) * std::cos(l.elevation))};
    }
    return n;
}

// The ambient colour plus each glow that reaches p, in the lights' order.
KedoVector3 GlowsAt(const KedoVector3& p, const Glow* glows, int count) {
    KedoVector3 sum(skyDomeInfo.ambient[0], skyDomeInfo.ambient[1], skyDomeInfo.ambient[2]);
    for (int i = 0; i < count; ++i) {
        const SkyLight& l = *glows[i].light;
        const KedoVector3& dir = glows[i].dir;
        const KedoVector3 diff(p.x - dir.x, p.y - dir.y, p.z - dir.z);
        const float d = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
        if (d >= l.range) continue;
        const float f = std::pow(1.0f - d / l.range, l.attenuation);
        sum.x += l.color[0] * f;
        sum.y += l.color[1] * f;
        sum.z += l.color[2] * f;
    }
    return sum;
}

// The patches' vertex colours for the lighting they were last worked out for (the ambient colour
// and the lights; a patch's colours depend on nothing else, its texture, angle and shape aside). A
// dome built again under the same lighting (the same sky loaded again, or a sky that differs in
// other blocks) takes them from here instead of summing every glow at every vertex again: plain
// values, the same as worked out anew.
struct DomeColours {
    float ambient[3] = {};
    SkyLight lights[SkyDomeInfo::kLights] = {};
    bool made[2][4] = {};
    KedoColor diffuse[2][4][SkyPatch::kVertices];
    KedoColor specular[2][4][SkyPatch::kVertices];
};
DomeColours domeColours;

void MakeColours(const SkyPatch::Vertex* v, KedoColor* diffuse, KedoColor* specular) {
    Glow glows[SkyDomeInfo::kLights];
    const int lit = LitGlows(glows);
    for (int i = 0; i < SkyPatch::kVertices; ++i) {
        const KedoVector3 c = GlowsAt(KedoVector3(v[i].x, v[i].y, v[i].z), glows, lit);
        int d[3], s[3];
        SkyDome::SplitColor(c.x, d[0], s[0]);
        SkyDome::SplitColor(c.y, d[1], s[1]);
        SkyDome::SplitColor(c.z, d[2], s[2]);
        diffuse[i] = KedoColor(uint8_t(d[0]), uint8_t(d[1]), uint8_t(d[2]), 255);
        specular[i] = KedoColor(uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), 255);
    }
}

} // namespace

void ProcessDomeInfo(FScope* key) {
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Texture"):
        SkyKeys::CopyName(skyDomeInfo.texture, sizeof skyDomeInfo.texture, key->NextArgString(),
                          "dome texture");
        break;
    case SkyKeys::Crc("Angle"):
        skyDomeInfo.angle = key->NextArgFloat() / 360.0f;
        break;
    case SkyKeys::Crc("Ambient"):
        for (float& c : skyDomeInfo.ambient) c = key->NextArgFloat() / 255.0f;
        break;
    case SkyKeys::Crc("Light"): {
        const int i = key->NextArgInteger();
        if (i >= 0 && i < SkyDomeInfo::kLights) ReadLight(key, skyDomeInfo.lights[i]);
        break;
    }
    default:
        break;
    }
}

void SaveDomeInfo(SkyWriter& file) {
    const SkyDomeInfo& d = skyDomeInfo;
    file.Print("DomeInfo()\n{\n");
    file.Print("\tTexture(\"%s\");\n", d.texture);
    file.Print("\tAngle(%f);\n", double(d.angle * 360.0f));
    file.Print("\tAmbient(%f, %f, %f);\n", double(d.ambient[0] * 255.0f), double(d.ambient[1] * 255.0f),
               double(d.ambient[2] * 255.0f));
    for (int i = 0; i < SkyDomeInfo::kLights; ++i) {
        const SkyLight& l = d.lights[i];
        if (!(l.range > 0.0f)) continue;
        file.Print("\tLight(%d)\n\t{\n", i);
        file.Print("\t\tPosition(%f, %f);\n", double(l.azimuth * SkyKeys::kRadToDeg),
                   double(l.elevation * SkyKeys::kRadToDeg));
        file.Print("\t\tColor(%f, %f, %f);\n", double(l.color[0] * 255.0f), double(l.color[1] * 255.0f),
                   double(l.color[2] * 255.0f));
        file.Print("\t\tRange(%f);\n", double(l.range));
        file.Print("\t\tAttenuation(%f);\n", double(l.attenuation));
        file.Print("\t}\n");
    }
    file.Print("}\n\n");
}

void SkyDome::Init() {
    std::memset(&skyDomeInfo, 0, sizeof skyDomeInfo);
}

KedoVector3 SkyDome::LightAt(const KedoVector3& p) {
    Glow glows[SkyDomeInfo::kLights];
    return GlowsAt(p, glows, LitGlows(glows));
}

void SkyDome::SplitColor(float sum, int& diffuse, int& specular) {
    // A light at an infinite angle sums to NaN, which has no integer value: it gives black, as the
    // conversion of NaN to a byte does on the console and the PC alike.
    if (std::isnan(sum)) {
        diffuse = specular = 0;
        return;
    }
    const float k = std::clamp(sum, 0.0f, 1.0f);
    diffuse = int(255.0f * k);
    specular = int(255.0f * std::clamp(0.5f * (sum - k), 0.0f, 1.0f));
}

void SkyDome_AddSegment(KedoMaterial* material, int quadrant, int lower) {
    const bool full = skyInfo.enableBits & SKY_ENABLE_FULLSPHERE;
    const bool textured = material && material->GetSurface(0);
    const float vScale = full ? 0.5f : 1.0f;
    DomeColours& memo = domeColours;
    if (std::memcmp(memo.ambient, skyDomeInfo.ambient, sizeof memo.ambient) != 0 ||
        std::memcmp(memo.lights, skyDomeInfo.lights, sizeof memo.lights) != 0) {
        std::memcpy(memo.ambient, skyDomeInfo.ambient, sizeof memo.ambient);
        std::memcpy(memo.lights, skyDomeInfo.lights, sizeof memo.lights);
        std::memset(memo.made, 0, sizeof memo.made);
    }
    // The positions, and so the colours, are those of the quadrant's ring of the half.
    const int half = lower != 0 ? 1 : 0, q = quadrant & 3;
    if (!memo.made[half][q]) {
        SkyPatch::Vertex v[SkyPatch::kVertices];
        SkyPatch::Vertices(quadrant, lower != 0, skyDomeInfo.angle, vScale, v);
        MakeColours(v, memo.diffuse[half][q], memo.specular[half][q]);
        memo.made[half][q] = true;
    }
    SkyPatch::AddSegment(KedoCamera::mVideo, DomeGeom, material, quadrant, lower != 0, skyDomeInfo.angle,
                         vScale, memo.diffuse[half][q], memo.specular[half][q], textured);
}

int SkyDome::Build() {
    if (DomeGeom) DomeGeom->Release();
    DomeGeom = nullptr;
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return 1;
    KedoSurface* texture =
        skyDomeInfo.texture[0] ? video->UseSurface(skyDomeInfo.texture, SkyKeys::Context(1, 2)) : nullptr;
    KedoMaterial* material = SkyKeys::FlexibleMaterial(video);
    if (material) {
        material->AttachRenderStates(SkyDome_renderStates);
        if (texture) {
            material->AttachSurface(texture, 0);
            material->AttachSurfaceStages(SkyDome_surfaceStages0, 0);
            material->AttachSurfaceStages(SkyDome_surfaceStages1, 1);
        }
    }
    if (texture) texture->Release();
    DomeGeom = new (false) KedoMeshGeometry("sky");
    for (int q = 0; q < 4; ++q) {
        SkyDome_AddSegment(material, q, 0);
        if (skyInfo.enableBits & SKY_ENABLE_FULLSPHERE) SkyDome_AddSegment(material, q, 1);
    }
    if (material) material->Release();
    return 1;
}

void SkyDome::Submit(KedoCamera* camera) {
    if (!DomeGeom || !camera) return;
    const KedoMatrix world = SkyPatch::Placement(camera);
    SkyDome_renderStates[0].value = SkyColorWord(skyInfo.fogColor);
    DomeGeom->Render(nullptr, camera, world, 4);
}

void SkyDome::Close() {
    if (DomeGeom) DomeGeom->Release();
    DomeGeom = nullptr;
    Init();
}

KedoMeshGeometry* SkyDome::GetGeometry() {
    return DomeGeom;
}
