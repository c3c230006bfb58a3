/*
 * Draws a textured sheet over the camera as one triangle grid per draw. ProcessFlatInfo fills the
 * shared skyFlatInfo, except the colour, which lives in skyInfo; Build makes the material from it,
 * and Submit lays the grid out along the camera's heading. Settings have to be read before Build,
 * which is where the texture name is looked up, and without its material Submit draws nothing.
 * Init drops the references and restores the defaults.
 */
#include "game/environment/sky/SkyFlat.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Init writes the same defaults out again, so both places have to change together.
SkyFlatInfo skyFlatInfo{"", nullptr, nullptr, {50.0f, 50.0f}, 0, {0.0f, 0.0f}, 100.0f};

namespace {

// Smallest cell edge: GridSize rounds the cell count down and Submit stretches the cells to fill
// the distance, so 1000 units become seven cells of about 142.9.
constexpr float kCell = 128.0f;

KedoRenderState normalStates[] = {{16u, 1}, {10u, 5}, {11u, 6}, {3u, 0}, {7u, 0},
                                  {1u, 1},  {38u, 0}, {17u, 0}, {}};
KedoRenderState glowStates[] = {{16u, 1}, {10u, 5}, {11u, 2}, {3u, 0}, {7u, 0},
                                {1u, 1},  {38u, 0}, {17u, 0}, {}};
// Coordinates generated from the vertex position through the texture matrix; wrap; texture times
// the vertex colour in colour and alpha; linear filtering.
KedoSurfaceStage surfaceStages[] = {{24u, 2}, {11u, 0x20000}, {13u, 1}, {14u, 1}, {2u, 0},  {3u, 2},  {1u, 4},
                                    {5u, 0},  {6u, 2},        {4u, 4},  {17u, 2}, {16u, 2}, {18u, 2}, {}};
// Build hands its address to the material once and Submit only assigns new values, so it has to
// stay in place as long as the material lives.
KedoMatrix textureMatrix;

KedoRenderState* States() {
    return skyFlatInfo.modulate ? glowStates : normalStates;
}

} // namespace

void ProcessFlatInfo(FScope* key) {
    SkyFlatInfo& f = skyFlatInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Height"):
        f.height[0] = key->NextArgFloat();
        // A single value makes the sheet level: Height(70) sets both heights to 70.
        f.height[1] = key->GetArgumentCount() >= 2 ? key->NextArgFloat() : f.height[0];
        break;
    case SkyKeys::Crc("Texture"):
        SkyKeys::CopyName(f.texture, sizeof f.texture, key->NextArgString(), "flat layer texture");
        break;
    case SkyKeys::Crc("Color"):
        skyInfo.flatColor = SkyKeys::ReadColorAlpha(key);
        break;
    case SkyKeys::Crc("Modulate"):
        f.modulate = key->NextArgInteger();
        break;
    case SkyKeys::Crc("TextureSpeed"):
        f.textureSpeed[0] = key->NextArgFloat();
        f.textureSpeed[1] = key->NextArgFloat();
        break;
    case SkyKeys::Crc("TileSize"):
        f.tileSize = key->NextArgFloat();
        break;
    default:
        break;
    }
}

void SaveFlatInfo(SkyWriter& file) {
    const SkyFlatInfo& f = skyFlatInfo;
    const KedoColor c = skyInfo.flatColor;
    file.Print("FlatInfo()\n{\n");
    file.Print("\tHeight(%f, %f);\n", double(f.height[0]), double(f.height[1]));
    file.Print("\tTexture(\"%s\");\n", f.texture);
    file.Print("\tColor(%d, %d, %d, %d);\n", c.r, c.g, c.b, c.a);
    file.Print("\tModulate(%d);\n", f.modulate);
    file.Print("\tTextureSpeed(%f, %f);\n", double(f.textureSpeed[0]), double(f.textureSpeed[1]));
    file.Print("\tTileSize(%f);\n", double(f.tileSize));
    file.Print("}\n\n");
}

void SkyFlat::Init() {
    if (skyFlatInfo.surface) skyFlatInfo.surface->Release();
    if (skyFlatInfo.material) skyFlatInfo.material->Release();
    skyFlatInfo = SkyFlatInfo{"", nullptr, nullptr, {50.0f, 50.0f}, 0, {0.0f, 0.0f}, 100.0f};
}

void SkyFlat::Build() {
    SkyFlatInfo& f = skyFlatInfo;
    KedoVideo* video = KedoCamera::mVideo;
    if (f.surface) f.surface->Release();
    f.surface = video && f.texture[0] ? video->UseSurface(f.texture, SkyKeys::Context(3, 2)) : nullptr;
    if (f.material) f.material->Release();
    f.material = SkyKeys::FlexibleMaterial(video);
    if (!f.material) return;
    f.material->AttachRenderStates(States());
    f.material->AttachSurface(f.surface, 0);
    f.material->AttachSurfaceStages(surfaceStages, 0);
    f.material->AttachSurfaceMatrix(&textureMatrix, 0);
    textureMatrix = KedoMatrix();
}

void SkyFlat::GridSize(float far, float halfWidth, int& across, int& along) {
    across = int(halfWidth / kCell);
    along = int(far / kCell);
}

KedoMatrix SkyFlat::TextureMatrix(float cameraX, float cameraZ, float time) {
    const float tile = skyFlatInfo.tileSize;
    const float t = time / tile;
    // With a wrapping texture only the fraction matters, and dropping whole repeats keeps the
    // offset small as time grows: speed 10, tile 100 and time 12.5 give 1.25, kept as 0.25.
    const float uOff = std::fmod(t * skyFlatInfo.textureSpeed[0], 1.0f);
    const float vOff = std::fmod(t * skyFlatInfo.textureSpeed[1], 1.0f);
    // The x row feeds u and the z row feeds v; the y row is zero, so height does not shift the
    // texture.
    return KedoMatrix(KedoVector4(1.0f / tile, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 0.0f),
                      KedoVector4(0.0f, 1.0f / tile, 1.0f, 0.0f),
                      KedoVector4(cameraX / tile + uOff, cameraZ / tile + vOff, 0.0f, 1.0f));
}

const KedoMatrix& SkyFlat::GetTextureMatrix() {
    return textureMatrix;
}

void SkyFlat::Submit(KedoCamera* camera) {
    if (!camera || !skyFlatInfo.material) return;
    const SkyFlatInfo& f = skyFlatInfo;
    const KedoMatrix world = camera->GetWorldMatrix();
    const KedoVector3 p(world.position.x, world.position.y, world.position.z);
    // With FIXED the heights count from the camera, otherwise from world zero: height 100 with the
    // camera at 50 gives 150 or 100.
    const float h0 = f.height[0] + ((skyInfo.enableBits & SKY_ENABLE_FIXED) ? p.y : 0.0f);
    const float dh = f.height[1] - f.height[0];
    const float far = camera->GetFarPlane();
    const float halfWidth = camera->GetScaleX() != 0.0f ? far / camera->GetScaleX() : 0.0f;
    int a, b;
    GridSize(far, halfWidth, a, b);
    // A view less than a cell wide or deep has no grid: the layer is left out rather than divided
    // by an empty dimension.
    if (a <= 0 || b <= 0) return;
    float dx = world.front.x, dz = world.front.z;
    const float len2 = dx * dx + dz * dz;
    // Looking nearly straight up or down leaves no usable heading to normalise, so the grid then
    // faces +z.
    if (len2 <= 0.0001f) {
        dx = 0.0f;
        dz = 1.0f;
    } else {
        const float inv = 1.0f / std::sqrt(len2);
        dx *= inv;
        dz *= inv;
    }
    // The side vector is the heading turned by a quarter: heading +z gives side +x. The steps are
    // sized so that a of them reach the half-width and b the far distance.
    const float sideX = dz * halfWidth / float(a), sideZ = -dx * halfWidth / float(a);
    const float fwdX = dx * far / float(b), fwdZ = dz * far / float(b);

    textureMatrix = TextureMatrix(p.x, p.z, KedoTime::GetTime());
    // Chosen again at each draw, so a changed modulate takes effect without another Build.
    f.material->AttachRenderStates(States());

    const int columns = 2 * a + 1, rows = 2 * b + 1;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE;
    d.renderFlags = 1;
    d.material = f.material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = columns * rows;
    d.indexCount = 6 * 2 * a * 2 * b;
    camera->Lock(d, true);
    const KedoMatrix* identity = &identityMatrix;
    // The vertices below are already in world space, so no further world transform may be applied.
    camera->SetWorldMatrix(1, &identity);
    const KedoColor c = skyInfo.flatColor;
    const float b2 = float(b) * float(b);
    int n = 0;
    for (int j = -b; j <= b; ++j) {
        for (int i = -a; i <= a; ++i) {
            // Squared distance in cells, reaching 1 at row b: with b = 7, row 2 gives 4/49, so
            // heights 100 and 300 give about 116.3 and alpha 200 becomes 183. Past 1 the height
            // goes on changing, but alpha stays 0 because the formula would turn negative.
            const float d2 = float(i * i + j * j) / b2;
            const uint8_t alpha = d2 < 1.0f ? uint8_t(int(float(c.a) * (1.0f - d2))) : 0;
            d.vertexRecord.PutColouredVertex(n++, p.x + float(i) * sideX + float(j) * fwdX, h0 + dh * d2,
                                             p.z + float(i) * sideZ + float(j) * fwdZ,
                                             KedoColor(c.r, c.g, c.b, alpha));
        }
    }
    if (d.indices) {
        int k = 0;
        for (int j = 0; j < rows - 1; ++j) {
            for (int i = 0; i < columns - 1; ++i) {
                // Vertices were written row by row, so w lies one row ahead of v. Both triangles
                // share the edge from v + 1 to w and wind the same way.
                const int v = j * columns + i, w = v + columns;
                const uint16_t tri[6] = {uint16_t(v),     uint16_t(v + 1), uint16_t(w),
                                         uint16_t(w + 1), uint16_t(w),     uint16_t(v + 1)};
                for (uint16_t x : tri) d.indices[k++] = x;
            }
        }
    }
    camera->Unlock(d);
    camera->Render(d);
}

void SkyFlat::Close() {
    Init();
}
