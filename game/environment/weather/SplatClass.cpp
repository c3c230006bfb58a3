/*
 * Ages three pools of rain sprites and draws the ground and water ones as one batch of quads each.
 * Sky file keys go through ProcessSplatInfo into the sets of the rain's SplatClass, Build ties the
 * sets to their pools and makes the materials, and Render steps and draws them. The save functions
 * write the same keys back. The screen set is aged only in the cockpit view and is not drawn here.
 * Render also depends on the rain's enabled setting and on the underwater flag in wetInfo.
 */
#include "game/environment/weather/SplatClass.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoStack.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/WetInfo.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Set by the constructor and cleared by the destructor; Render does nothing while it is 0. It
// belongs to the class, not to one object.
int SplatClass::has_splat = 0;

namespace {

KedoRenderState SkySplat_renderStatesNormal[] = {{16u, 1}, {10u, 5}, {11u, 6}, {7u, 0},
                                                 {1u, 1},  {38u, 0}, {17u, 0}, {}};
// Differs from the normal table only in the value of state 11, 2 instead of 6; BuildMaterial picks
// this one for sets with modulate on.
KedoRenderState SkySplat_renderStatesGlow[] = {{16u, 1}, {10u, 5}, {11u, 2}, {7u, 0},
                                               {1u, 1},  {38u, 0}, {17u, 0}, {}};
KedoSurfaceStage SkySplat_surfaceStages[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                             {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                             {17u, 2}, {16u, 2}, {18u, 2}, {}};

constexpr int kCockpitView = 0;

SplatClass::SplatSet MakeSet(SplatClass::Kind kind, int count, KedoColor c, float minW, float maxW,
                             float minH, float maxH, bool modulate, float life, bool centered) {
    // Everything not set below starts at zero: no texture, so no material is built yet, and no
    // pool until Build assigns one.
    SplatClass::SplatSet s{};
    s.count = count;
    s.color = c;
    // The size array goes min width, max width, min height, max height; the update, the file
    // reader and SaveSet all rely on that order.
    s.size[0] = minW;
    s.size[1] = maxW;
    s.size[2] = minH;
    s.size[3] = maxH;
    s.modulate = modulate;
    s.lifeSpan = life;
    s.centered = centered;
    s.distance[0] = 1.0f;
    s.distance[1] = 100.0f;
    s.kind = kind;
    return s;
}

void BuildMaterial(KedoMaterial*& material, const SplatClass::SplatSet& set, const char* kind) {
    // An empty name leaves the present material in place instead of dropping it.
    if (!set.texture[0]) return;
    if (material) material->Release();
    // Cleared at once, because the function may return below without a new one and the destructor
    // would then release the old one twice.
    material = nullptr;
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    KedoSurface* texture = video->UseSurface(set.texture, SkyKeys::Context(3, 0));
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID(kind, 0);
    material = video->CreateMaterial(desc);
    if (material) {
        material->AttachRenderStates(set.modulate ? SkySplat_renderStatesGlow : SkySplat_renderStatesNormal);
        material->AttachSurface(texture, 0);
        material->AttachSurfaceStages(SkySplat_surfaceStages, 0);
    }
    // Gives back the reference from UseSurface, whether or not a material could be made.
    if (texture) texture->Release();
}

// Key names and argument order must match ProcessSplatInfo, or a saved sky would not read back the
// same. MinSize takes entries 0 and 2 and MaxSize entries 1 and 3, as the file pairs width with
// height.
void SaveSet(SkyWriter& file, const char* name, const SplatClass::SplatSet& s) {
    file.Print("SplatInfo(\"%s\")\n{\n", name);
    file.Print("\tCount(%d);\n", s.count);
    file.Print("\tColor(%d, %d, %d, %d);\n", s.color.r, s.color.g, s.color.b, s.color.a);
    file.Print("\tMinSize(%f, %f);\n", double(s.size[0]), double(s.size[2]));
    file.Print("\tMaxSize(%f, %f);\n", double(s.size[1]), double(s.size[3]));
    file.Print("\tVelocity(%f, %f, %f);\n", double(s.velocity[0]), double(s.velocity[1]),
               double(s.velocity[2]));
    file.Print("\tTexture(\"%s\");\n", s.texture);
    file.Print("\tModulate(%d);\n", s.modulate ? 1 : 0);
    file.Print("\tLifeSpan(%f);\n", double(s.lifeSpan));
    file.Print("\tRight(%f, %f, %f);\n", double(s.right[0]), double(s.right[1]), double(s.right[2]));
    file.Print("\tUp(%f, %f, %f);\n", double(s.up[0]), double(s.up[1]), double(s.up[2]));
    file.Print("\tCentered(%d);\n", s.centered ? 1 : 0);
    file.Print("\tDistance(%f, %f);\n", double(s.distance[0]), double(s.distance[1]));
    file.Print("}\n\n");
}

void ReadFloats(FScope* key, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = key->NextArgFloat();
}

} // namespace

int SplatClass::HeldCount(int count) {
    // Only the upper end is held: 200 becomes 128, while a negative count passes through and is
    // treated as no sprites by the update and the drawing.
    if (count <= kPool) return count;
    host::os::Report("Sky: splat count %d is more than the pool of %d; held\n", count, kPool);
    return kPool;
}

SplatClass::SplatClass() {
    water = MakeSet(kWater, 64, KedoColor(0, 63, 0, 128), 0.1f, 3.0f, 0.1f, 3.0f, true, 0.5f, true);
    ground =
        MakeSet(kGround, 128, KedoColor(255, 255, 255, 255), 0.01f, 0.5f, 0.01f, 1.0f, false, 0.5f, false);
    screen = MakeSet(kScreen, 4, KedoColor(63, 63, 63, 255), 0.01f, 0.1f, 0.01f, 0.1f, true, 1.0f, true);
    has_splat = 1;
    // Build comes after the sets are filled, as it reads their textures and gives them their
    // pools.
    Build();
}

SplatClass::~SplatClass() {
    // Rendering is switched off before the materials go; a material may still be null if no
    // texture was ever named.
    has_splat = 0;
    for (KedoMaterial* m : {groundMaterial, waterMaterial, screenMaterial})
        if (m) m->Release();
}

// Wipes every sprite, so any in flight vanish, then splits the one array: ground takes 0 to 127,
// water 128 to 255, screen 256 to 383.
void SplatClass::Build() {
    std::memset(sprites, 0, sizeof sprites);
    ground.pool = sprites;
    water.pool = sprites + kPool;
    screen.pool = sprites + 2 * kPool;
    // The whole pool gets random delays whatever the set's count, so sprites brought in by a
    // larger count later are also out of step with each other.
    for (int i = 0; i < kPool; ++i) {
        water.pool[i].delay = KedoRandFloat();
        ground.pool[i].delay = KedoRandFloat();
        screen.pool[i].delay = KedoRandFloat();
    }
    BuildMaterial(waterMaterial, water, "FlexibleMaterial");
    BuildMaterial(groundMaterial, ground, "FlexibleMaterial");
    BuildMaterial(screenMaterial, screen, "NormalMaterial");
}

void SplatClass::Update(KedoCamera* camera, float dt) {
    UpdateSplatSet(camera, dt, ground);
    UpdateSplatSet(camera, dt, water);
    // Outside the cockpit view the screen sprites stand still and go on from there when it
    // returns.
    if (ViewManager::IsCurrentView(kCockpitView)) UpdateSplatSet(camera, dt, screen);
}

void SplatClass::Render(KedoCamera* camera) {
    if (!has_splat || !RainClass::rainInfo.enabled || !camera) return;
    // Drawing also advances the sprites, so a second call in one frame would age them twice. With
    // the rain off the return above leaves life and delay frozen.
    Update(camera, KedoTime::GetStep());
    // The ground quads stand upright across the view. The camera's forward axis flattened onto the
    // ground shrinks as the view tilts, which would narrow the quads: it is normalised here.
    const KedoMatrix m = camera->GetWorldMatrix();
    float rx = m.front.x, rz = m.front.z;
    const float len = std::sqrt(rx * rx + rz * rz);
    // Looking straight up or down leaves no length to divide by, and the x axis is taken instead.
    // Otherwise x 0.3 and z 0.4 have length 0.5 and become 0.6 and 0.8.
    if (len > 0.0f) {
        rx /= len;
        rz /= len;
    } else {
        rx = 1.0f;
        rz = 0.0f;
    }
    // Rewritten at each draw, so Right and Up values from the sky file do not last for the ground
    // set.
    ground.right[0] = rx;
    ground.right[1] = 0.0f;
    ground.right[2] = rz;
    ground.up[0] = 0.0f;
    ground.up[1] = 1.0f;
    ground.up[2] = 0.0f;
    // Under water only the drawing of the ground set is left out; Update has already aged it.
    if (!(wetInfo.flags & UNDERWATER_IS_ON)) RenderSplatSet(camera, ground, groundMaterial);
    RenderSplatSet(camera, water, waterMaterial);
}

// Each sprite runs through two phases: life counts down while size and alpha follow it, then a
// short delay counts down once life is used up.
void SplatClass::UpdateSplatSet(KedoCamera*, float dt, SplatSet& set) {
    const int count = std::min(set.count, kPool);
    if (count <= 0 || !set.pool) return;
    // The count is rounded down to a whole square: 64 gives 8 by 8, while 128 gives 11 by 11, so
    // the sprites from 121 on are not stepped.
    const int side = int(std::sqrt(float(count)));
    for (int i = 0; i < side * side; ++i) {
        SplatSprite& s = set.pool[i];
        if (s.life > 0.0f) {
            s.life -= dt;
            if (s.life >= 0.0f) {
                // The fraction of life left, 1 at birth and 0 at the end, provided lifeInv is one
                // over the starting life.
                const float f = s.life * s.lifeInv;
                float alpha;
                if (set.kind == kScreen) {
                    // Full alpha until the last fifth of the life, then a straight fade: at f =
                    // 0.1 half of it is left.
                    alpha = float(set.color.a) * (f < 0.2f ? 5.0f * f : 1.0f);
                } else {
                    // Runs from the minimum to the maximum as f falls. With widths 0.1 to 3.0, f =
                    // 0.25 gives 3.0 - 0.25 * 2.9 = 2.275.
                    s.width = set.size[1] + f * (set.size[0] - set.size[1]);
                    s.height = set.size[3] + f * (set.size[2] - set.size[3]);
                    alpha = float(set.color.a) * f;
                }
                // Held to 0 to 255 before the cast, which would otherwise wrap an alpha just
                // outside that range.
                s.color.a = uint8_t(std::clamp(int(std::lround(alpha)), 0, 255));
            } else {
                // The step went past the end of the life, which stays negative; the new delay
                // starts counting down in this same step, just below.
                s.delay = 0.25f * KedoRandFloat();
            }
        }
        if (s.life <= 0.0f && s.delay > 0.0f) s.delay -= dt;
    }
}

// Works in two passes, since the vertex and index counts must be known before the lock: first the
// visible sprites are gathered, then their quads are written.
void SplatClass::RenderSplatSet(KedoCamera* camera, SplatSet& set, KedoMaterial* material) {
    const int count = std::min(set.count, kPool);
    if (count <= 0 || !set.pool || set.kind == kScreen) return;
    const KedoMatrix cm = camera->GetWorldMatrix();
    KedoStack<int> visible(count);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const SplatSprite& s = set.pool[i];
        // Skips sprites whose life has run below zero; written this way round, the test also
        // rejects a life that is not a number.
        if (!(s.life >= 0.0f)) continue;
        // Depth along the view axis, not straight distance: with the camera at the origin looking
        // along +z, a sprite at (50, 0, 10) has depth 10.
        const float d = (s.position[0] - cm.position.x) * cm.front.x +
                        (s.position[1] - cm.position.y) * cm.front.y +
                        (s.position[2] - cm.position.z) * cm.front.z;
        if (d > set.distance[0] && d < set.distance[1]) visible[n++] = i;
    }
    // With nothing to show, the camera is neither locked nor asked to draw.
    if (n == 0) return;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_SPECULAR | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = 4 * n;
    d.indexCount = 6 * n;
    camera->Lock(d, true);
    const auto put = [&](const SplatSprite& s, float x, float y, float z, float u, float v) {
        d.vertexRecord.Position(x, y, z);
        d.vertexRecord.Color(s.color);
        d.vertexRecord.SpecularColor(KedoColor(0, 0, 0, 255));
        d.vertexRecord.UV(u, v);
    };
    for (int k = 0; k < n; ++k) {
        const SplatSprite& s = set.pool[visible[k]];
        const float* p = s.position;
        const float hw = s.width / 2.0f;
        // A ground sprite's position is the middle of its lower edge, and the quad rises from
        // there by its height.
        if (set.kind == kGround) {
            const float rx = hw * set.right[0], rz = hw * set.right[2];
            put(s, p[0] - rx, p[1] + s.height, p[2] - rz, 0.0f, 0.0f);
            put(s, p[0] + rx, p[1] + s.height, p[2] + rz, 1.0f, 0.0f);
            put(s, p[0] + rx, p[1], p[2] + rz, 1.0f, 1.0f);
            put(s, p[0] - rx, p[1], p[2] - rz, 0.0f, 1.0f);
        } else {
            // A water sprite lies flat and centred on its position; its width serves both sides
            // and its height is not used.
            put(s, p[0] - hw, p[1], p[2] - hw, 0.0f, 0.0f);
            put(s, p[0] + hw, p[1], p[2] - hw, 1.0f, 0.0f);
            put(s, p[0] + hw, p[1], p[2] + hw, 1.0f, 1.0f);
            put(s, p[0] - hw, p[1], p[2] + hw, 0.0f, 1.0f);
        }
        if (d.indices) {
            // At most 128 quads are drawn, so the highest index is 4 * 127 + 3 = 511 and fits 16
            // bits. The second quad has b = 4 and triangles 4, 5, 6 and 4, 6, 7.
            const uint16_t b = uint16_t(4 * k);
            const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                     b, uint16_t(b + 2), uint16_t(b + 3)};
            std::memcpy(d.indices + 6 * k, tri, sizeof tri);
        }
    }
    camera->Unlock(d);
    // The vertices are already in world space, so a world matrix left from another draw would move
    // them.
    const KedoMatrix* identity = &identityMatrix;
    camera->SetWorldMatrix(1, &identity);
    camera->Render(d);
}

// Handles one key per call and ignores unknown ones. A new texture name or modulate value shows
// only once Build has made the material again.
void ProcessSplatInfo(FScope* key, SplatClass::SplatSet& s) {
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Count"):
        // Held here so that the stored count, and the one saved later, fits the pool.
        s.count = SplatClass::HeldCount(key->NextArgInteger());
        break;
    case SkyKeys::Crc("Color"):
        s.color = SkyKeys::ReadColorAlpha(key);
        break;
    case SkyKeys::Crc("MinSize"):
        s.size[0] = key->NextArgFloat();
        s.size[2] = key->NextArgFloat();
        break;
    case SkyKeys::Crc("MaxSize"):
        s.size[1] = key->NextArgFloat();
        s.size[3] = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Velocity"):
        ReadFloats(key, s.velocity, 3);
        break;
    case SkyKeys::Crc("Texture"):
        SkyKeys::CopyName(s.texture, sizeof s.texture, key->NextArgString(), "splat texture");
        break;
    case SkyKeys::Crc("Modulate"):
        s.modulate = key->NextArgInteger() != 0;
        break;
    case SkyKeys::Crc("LifeSpan"):
        s.lifeSpan = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Right"):
        ReadFloats(key, s.right, 3);
        break;
    case SkyKeys::Crc("Up"):
        ReadFloats(key, s.up, 3);
        break;
    case SkyKeys::Crc("Centered"):
        s.centered = key->NextArgInteger() != 0;
        break;
    case SkyKeys::Crc("Distance"):
        ReadFloats(key, s.distance, 2);
        break;
    default:
        break;
    }
}

void ProcessWaterSplatInfo(FScope* key) {
    // The sets live inside the rain's splat object; while there is none, the key is dropped, and
    // the save functions below write no block.
    if (RainClass::splatClass) ProcessSplatInfo(key, RainClass::splatClass->water);
}
void ProcessGroundSplatInfo(FScope* key) {
    if (RainClass::splatClass) ProcessSplatInfo(key, RainClass::splatClass->ground);
}
void ProcessScreenSplatInfo(FScope* key) {
    if (RainClass::splatClass) ProcessSplatInfo(key, RainClass::splatClass->screen);
}
void SaveWaterSplatInfo(SkyWriter& file) {
    if (RainClass::splatClass) SaveSet(file, "Water", RainClass::splatClass->water);
}
void SaveGroundSplatInfo(SkyWriter& file) {
    if (RainClass::splatClass) SaveSet(file, "Ground", RainClass::splatClass->ground);
}
void SaveScreenSplatInfo(SkyWriter& file) {
    if (RainClass::splatClass) SaveSet(file, "Screen", RainClass::splatClass->screen);
}
