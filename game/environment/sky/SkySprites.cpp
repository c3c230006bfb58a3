/*
 * Draws textured patches of a sphere centred on the camera. ProcessSpritesInfo fills numbered
 * slots in skySpritesInfo, Build gives each used slot a material and a grid size in visibleSprite
 * at the same index, and Submit generates the vertices from both arrays on each call. Build must
 * follow a change of texture, modulate flag or size, since Submit neither loads textures nor
 * recomputes the grid. SaveSpritesInfo writes the used slots in degrees, while memory holds
 * radians.
 */
#include "game/environment/sky/SkySprites.h"

#include "engine/config/FScope.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

SkySpritesInfo skySpritesInfo{};
VisibleSprite visibleSprite[SkySpritesInfo::kSprites] = {};

namespace {

// Both lists hold the same states and differ only in the value for state 11. The closing empty
// entry stays last, as Build passes no length.
KedoRenderState SkySprites_renderStatesNormal[] = {{16u, 1}, {10u, 5}, {11u, 6}, {3u, 0}, {7u, 0},
                                                   {1u, 1},  {38u, 0}, {17u, 0}, {}};
KedoRenderState SkySprites_renderStatesGlow[] = {{16u, 1}, {10u, 5}, {11u, 2}, {3u, 0}, {7u, 0},
                                                 {1u, 1},  {38u, 0}, {17u, 0}, {}};
// Coordinate set 0, wrap, texture times the vertex colour in colour and alpha, linear filtering.
KedoSurfaceStage SkySprites_surfaceStages[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                               {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                               {17u, 2}, {16u, 2}, {18u, 2}, {}};

// Zeroed slots have no size, so clearing the records marks every sprite unused; saving, building
// and drawing all skip such slots.
bool Used(const SKY_SPRITE& s) {
    return s.size[0] > 0.0f && s.size[1] > 0.0f;
}

void ReleaseMaterial(VisibleSprite& v) {
    if (v.material) v.material->Release();
    v.material = nullptr;
}

// Keys missing from the body leave their fields alone, so a second block for the same slot changes
// only what it names.
void ReadSprite(FScope* body, SKY_SPRITE& s) {
    while (FScope* key = body->NextFunction()) {
        switch (key->GetNameCRC()) {
        case SkyKeys::Crc("Position"):
            s.position[0] = key->NextArgFloat() * SkyKeys::kDegToRad;
            s.position[1] = key->NextArgFloat() * SkyKeys::kDegToRad;
            break;
        case SkyKeys::Crc("Rotation"):
            s.rotation = key->NextArgFloat() * SkyKeys::kDegToRad;
            break;
        case SkyKeys::Crc("Size"):
            s.size[0] = key->NextArgFloat() * SkyKeys::kDegToRad;
            // A single argument makes a square: Size(10) sets both angles to 10 degrees.
            s.size[1] = key->GetArgumentCount() >= 2 ? key->NextArgFloat() * SkyKeys::kDegToRad : s.size[0];
            break;
        case SkyKeys::Crc("Color"):
            s.color = SkyKeys::ReadColorAlpha(key);
            break;
        case SkyKeys::Crc("Modulate"):
            s.modulate = key->NextArgInteger();
            break;
        case SkyKeys::Crc("Texture"):
            SkyKeys::CopyName(s.texture, sizeof s.texture, key->NextArgString(), "sprite texture");
            break;
        default:
            break;
        }
    }
}

} // namespace

// The first three rows are the images of the x, y and z axes. Roll alone turns x into (cos, sin,
// 0); the third row shows that positive pitch tips +z downwards, to a y of -sin(pitch).
KedoMatrix RollPitchYawMatrix(float roll, float pitch, float yaw, const KedoVector3& position) {
    const float sr = std::sin(roll), cr = std::cos(roll);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    return KedoMatrix(KedoVector4(sp * sr * sy + cr * cy, sr * cp, sp * sr * cy - cr * sy, 0.0f),
                      KedoVector4(sp * cr * sy - sr * cy, cr * cp, sp * cr * cy + sr * sy, 0.0f),
                      KedoVector4(sy * cp, -sp, cy * cp, 0.0f), KedoVector4(position, 1.0f));
}

void ProcessSpritesInfo(FScope* key) {
    if (key->GetNameCRC() != SkyKeys::Crc("Sprite")) return;
    const int i = key->NextArgInteger();
    // An index outside 0 to 63 drops the whole body.
    if (i >= 0 && i < SkySpritesInfo::kSprites) ReadSprite(key, skySpritesInfo.sprites[i]);
}

void SaveSpritesInfo(SkyWriter& file) {
    file.Print("SpritesInfo()\n{\n");
    for (int i = 0; i < SkySpritesInfo::kSprites; ++i) {
        const SKY_SPRITE& s = skySpritesInfo.sprites[i];
        if (!Used(s)) continue;
        const float k = SkyKeys::kRadToDeg;
        file.Print("\tSprite(%d)\n\t{\n", i);
        file.Print("\t\tPosition(%f, %f);\n", double(s.position[0] * k), double(s.position[1] * k));
        file.Print("\t\tRotation(%f);\n", double(s.rotation * k));
        file.Print("\t\tSize(%f, %f);\n", double(s.size[0] * k), double(s.size[1] * k));
        file.Print("\t\tColor(%d, %d, %d, %d);\n", s.color.r, s.color.g, s.color.b, s.color.a);
        file.Print("\t\tModulate(%d);\n", s.modulate);
        file.Print("\t\tTexture(\"%s\");\n", s.texture);
        file.Print("\t}\n");
    }
    file.Print("}\n\n");
}

// An angle of 30 degrees gives 16/6, rounded up to 3 cells, so 4 vertices. A full turn gives 33,
// which makes 33 * 33 = 1089 vertices the largest grid.
int SkySprites::Divisions(float angle) {
    constexpr float kPi = 3.1415927f;
    // Past a full turn a sprite only wraps onto itself: its cells stop there, which keeps the
    // count of an absurd size within an integer and its vertices within 16-bit indices.
    return int(std::ceil(16.0f * std::min(angle, 2.0f * kPi) / kPi)) + 1;
}

void SkySprites::Init() {
    // Materials go first, because the memset below wipes the pointers to them.
    for (VisibleSprite& v : visibleSprite) ReleaseMaterial(v);
    std::memset(visibleSprite, 0, sizeof visibleSprite);
    std::memset(&skySpritesInfo, 0, sizeof skySpritesInfo);
}

void SkySprites::Close() {
    Init();
}

void SkySprites::Build() {
    KedoVideo* video = KedoCamera::mVideo;
    skySpritesInfo.count = 0;
    for (int i = 0; i < SkySpritesInfo::kSprites; ++i) {
        SKY_SPRITE& s = skySpritesInfo.sprites[i];
        VisibleSprite& v = visibleSprite[i];
        if (!Used(s)) {
            ReleaseMaterial(v);
            // Submit tests these, so the slot stays undrawn if its size is set again before the
            // next Build.
            v.columns = v.rows = 0;
            continue;
        }
        ReleaseMaterial(v);
        if (s.texture[0] && strcasecmp(s.texture, "NULL") != 0 && video) {
            KedoSurface* texture = video->UseSurface(s.texture, SkyKeys::Context(3, 0));
            v.material = SkyKeys::FlexibleMaterial(video);
            if (v.material) {
                v.material->AttachRenderStates(s.modulate ? SkySprites_renderStatesGlow
                                                          : SkySprites_renderStatesNormal);
                v.material->AttachSurface(texture, 0);
                v.material->AttachSurfaceStages(SkySprites_surfaceStages, 0);
            }
            if (texture) texture->Release();
        }
        v.columns = Divisions(s.size[0]);
        v.rows = Divisions(s.size[1]);
        ++skySpritesInfo.count;
    }
}

void SkySprites::Submit(KedoCamera* camera) {
    if (!camera) return;
    const float r = skyInfo.visibilityRange;
    const KedoVector3 p = camera->GetWorldPosition();
    // Unit directions scaled by the visibility range and moved to the camera put the sprites at
    // that distance, so moving the camera brings none closer. The matrix is set even when there
    // are no sprites to draw.
    const KedoMatrix world(KedoVector4(r, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, r, 0.0f, 0.0f),
                           KedoVector4(0.0f, 0.0f, r, 0.0f), KedoVector4(p, 1.0f));
    const KedoMatrix* placed = &world;
    camera->SetWorldMatrix(1, &placed);
    if (skySpritesInfo.count == 0) return;
    for (int i = 0; i < SkySpritesInfo::kSprites; ++i) {
        const SKY_SPRITE& s = skySpritesInfo.sprites[i];
        const VisibleSprite& v = visibleSprite[i];
        // Build never makes fewer than two of either; a sprite changed since is left for it.
        if (!Used(s) || v.columns < 2 || v.rows < 2) continue;
        const int columns = v.columns, rows = v.rows;
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_SPECULAR | KEDO_FORMAT_TEX1;
        d.material = v.material;
        d.primitive = KedoRenderDescriptor::kTriangleStrip;
        d.vertexCount = columns * rows;
        // Each of the rows - 1 strips takes 2 * columns indices, and two more join each
        // neighbouring pair. A 3 by 3 grid needs 6 + 2 + 6 = 14, which is 2 * 4 * 2 - 2. The index
        // loops below must write exactly this many.
        d.indexCount = 2 * (columns + 1) * (rows - 1) - 2;
        camera->Lock(d, true);
        // Elevation is negated because positive pitch turns +z downwards. Roll comes first, while
        // the patch still faces +z, so the sprite spins about its own centre.
        const KedoMatrix m =
            RollPitchYawMatrix(s.rotation, -s.position[1], s.position[0], KedoVector3(0, 0, 0));
        // The patch is built round +z, from minus half to plus half of each angle: 30 degrees
        // across 4 columns puts beta at -15, -5, 5 and 15 degrees, with tu at 0, 1/3, 2/3 and 1.
        for (int j = 0; j < rows; ++j) {
            const float alpha = -0.5f * s.size[1] + float(j) * s.size[1] / float(rows - 1);
            const float tv = float(j) / float(rows - 1);
            for (int c = 0; c < columns; ++c) {
                const float beta = -0.5f * s.size[0] + float(c) * s.size[0] / float(columns - 1);
                const float tu = float(c) / float(columns - 1);
                const KedoVector3 dir(std::sin(beta) * std::cos(alpha), std::sin(alpha),
                                      std::cos(beta) * std::cos(alpha));
                const KedoVector4 out = m.RotateVector(KedoVector4(dir, 0.0f));
                d.vertexRecord.Position(out.x, out.y, out.z);
                d.vertexRecord.Color(s.color);
                d.vertexRecord.SpecularColor(KedoColor(255, 0, 0, 0));
                d.vertexRecord.UV(tu, tv);
            }
        }
        if (d.indices) {
            int k = 0;
            for (int row = 0; row + 1 < rows; ++row) {
                // Repeating the last index of one strip and the first of the next gives triangles
                // without area, so one draw covers all rows. With 3 columns and 3 rows the
                // sequence is 0 3 1 4 2 5, then 5 3, then 3 6 4 7 5 8.
                if (row > 0) {
                    d.indices[k++] = uint16_t((row + 1) * columns - 1);
                    d.indices[k++] = uint16_t(row * columns);
                }
                for (int c = 0; c < columns; ++c) {
                    d.indices[k++] = uint16_t(row * columns + c);
                    d.indices[k++] = uint16_t((row + 1) * columns + c);
                }
            }
        }
        camera->Unlock(d);
        camera->Render(d);
    }
}
