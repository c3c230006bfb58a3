/*
 * Bead places are computed afresh from the clock instead of being simulated. Init resets the
 * settings, ProcessRainInfo fills them, and Build derives the scales, the direction, the test box
 * and the random strings; Render then writes one block of triangles and draws it at the visible
 * grid places. Build has to run again after a change of counts, sizes, speed or angle, because
 * Render works from what it derived. Settings, strings, material and splats are static state
 * shared by these functions, and Done releases the last three.
 */
#include "game/environment/weather/RainClass.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"
#include "game/environment/weather/SplatClass.h"
#include "game/environment/weather/WetInfo.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

RainClass::RainInfo RainClass::rainInfo{};
RainClass::RainString* RainClass::rainString = nullptr;
KedoMaterial* RainClass::beadMaterial = nullptr;
KedoVector3 RainClass::direction(0.0f, -1.0f, 0.0f);
KedoVector3 RainClass::worldCenter(0.0f, 0.0f, 0.0f);
KedoVector3 RainClass::blockRadius(0.0f, 0.0f, 0.0f);
uint32_t RainClass::localOffsetX = 0, RainClass::localOffsetY = 0, RainClass::localOffsetZ = 0;
float RainClass::blockSizeInv = 0.0f, RainClass::blockHeightInv = 0.0f, RainClass::scaleSize = 0.0f,
      RainClass::scaleHeight = 0.0f, RainClass::scaleSizeInv = 0.0f, RainClass::scaleHeightInv = 0.0f;
const float RainClass::gridOffset[kBlocks][2] = {
    {-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-2, 0}, {-1, 0}, {0, 0},
    {1, 0},   {2, 0},  {-2, 1}, {-1, 1},  {0, 1},   {1, 1},  {2, 1},  {-1, 2}, {0, 2},  {1, 2}};
SplatClass* RainClass::splatClass = nullptr;

namespace {

KedoRenderState SkyRain_renderStatesNormal[] = {{16u, 1}, {10u, 5}, {11u, 6}, {7u, 0}, {1u, 1},
                                                {38u, 0}, {17u, 0}, {18u, 0}, {}};
KedoRenderState SkyRain_renderStatesGlow[] = {{16u, 1}, {10u, 5}, {11u, 2}, {7u, 0}, {1u, 1},
                                              {38u, 0}, {17u, 0}, {18u, 0}, {}};
KedoSurfaceStage SkyRain_surfaceStages[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                            {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                            {17u, 2}, {16u, 2}, {18u, 2}, {}};
constexpr float k2Pow31 = 2147483648.0f;
constexpr float k2Pow32 = 4294967296.0f;
// The length of the array behind rainString, 0 after it is freed; Build compares it with the new
// count to decide whether the array can be kept.
int previousCount = 0;

// The default settings; the bead colour white and modulate on.
RainClass::RainInfo Defaults() {
    // Value initialisation leaves the counts, the speed and the enabled flag at 0, so nothing
    // rains until settings are read and built.
    RainClass::RainInfo r{};
    r.blockSize[0] = r.blockSize[1] = 50.0f;
    r.beadColor = KedoColor(255, 255, 255, 255);
    r.beadModulate = true;
    return r;
}

// -v * scale truncated towards 0, taken modulo 2^32.
uint32_t Fixed(float v, float scale) {
    // The sign is turned so that the offset cancels the centre. With a block size of 32 the scale
    // is 2^27, so v = 8 gives -2^30, which BeadPosition turns into -8; added to a centre at 8,
    // that is world 0 again.
    const double x = -double(v) * double(scale);
    if (!std::isfinite(x) || std::fabs(x) >= 9.0e18) return 0;
    // Negative values need the way through int64_t: a negative double has no defined conversion to
    // an unsigned type, while signed to unsigned wraps modulo 2^32. The range test above keeps the
    // first conversion defined.
    return uint32_t(uint64_t(int64_t(x)));
}

// A per-millisecond step in fixed point: beyond 32 bits it would wrap anyway, and a float that large
// (or not a number) has no integer to convert to.
int32_t Step(float v) {
    if (!(v > -2147483648.0f)) return v < 0.0f ? INT32_MIN : 0;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return int32_t(v);
}

void FreeStrings() {
    delete[] RainClass::rainString;
    RainClass::rainString = nullptr;
    previousCount = 0;
}

// Once the material exists, later calls re-attach its states, texture and stages, so beadMaterial
// keeps the same pointer until Done.
void MakeMaterial() {
    RainClass::RainInfo& r = RainClass::rainInfo;
    KedoVideo* video = KedoCamera::mVideo;
    r.beadTexture[sizeof r.beadTexture - 1] = '\0';
    KedoSurface* texture =
        video && r.beadTexture[0] ? video->UseSurface(r.beadTexture, SkyKeys::Context(3, 0)) : nullptr;
    if (!RainClass::beadMaterial) RainClass::beadMaterial = SkyKeys::FlexibleMaterial(video);
    if (KedoMaterial* m = RainClass::beadMaterial) {
        m->AttachRenderStates(r.beadModulate ? SkyRain_renderStatesGlow : SkyRain_renderStatesNormal);
        m->AttachSurface(texture, 0);
        m->AttachSurfaceStages(texture ? SkyRain_surfaceStages : nullptr, 0);
    }
    if (texture) texture->Release();
}

} // namespace

// Stores a setting as it is read; limits and derived values wait for Build, so 40 grids stay 40
// until then. A name that matches no case changes nothing.
void ProcessRainInfo(FScope* key) {
    RainClass::RainInfo& r = RainClass::rainInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("BlockSize"):
        r.blockSize[0] = key->NextArgFloat();
        // A single argument makes the block as high as it is wide: BlockSize(40) gives 40 x 40.
        r.blockSize[1] = key->GetArgumentCount() >= 2 ? key->NextArgFloat() : r.blockSize[0];
        break;
    case SkyKeys::Crc("StringGrids"):
        r.stringGrids = key->NextArgInteger();
        break;
    case SkyKeys::Crc("BeadCount"):
        r.beadCount = key->NextArgInteger();
        break;
    case SkyKeys::Crc("BeadSize"):
        r.beadSize[0] = key->NextArgFloat();
        r.beadSize[1] = key->NextArgFloat();
        break;
    case SkyKeys::Crc("BeadSpeed"):
        r.beadSpeed = key->NextArgFloat();
        break;
    case SkyKeys::Crc("BeadColor"):
        r.beadColor = SkyKeys::ReadColorAlpha(key);
        break;
    case SkyKeys::Crc("BeadTexture"):
        SkyKeys::CopyName(r.beadTexture, sizeof r.beadTexture, key->NextArgString(), "rain texture");
        break;
    case SkyKeys::Crc("BeadModulate"):
        r.beadModulate = key->NextArgInteger() != 0;
        break;
    case SkyKeys::Crc("StringAngle"):
        r.stringAngle = key->NextArgFloat() * SkyKeys::kDegToRad;
        break;
    case SkyKeys::Crc("Enabled"):
        r.enabled = key->NextArgInteger() != 0;
        break;
    default:
        break;
    }
}

// Writes the keys that ProcessRainInfo reads, with the angle back in degrees. stringCount is left
// out because Build derives it, and after a Build the counts written are the limited ones.
void SaveRainInfo(SkyWriter& file) {
    const RainClass::RainInfo& r = RainClass::rainInfo;
    file.Print("RainInfo()\n{\n");
    file.Print("\tBlockSize(%f, %f);\n", double(r.blockSize[0]), double(r.blockSize[1]));
    file.Print("\tStringGrids(%d);\n", r.stringGrids);
    file.Print("\tBeadCount(%d);\n", r.beadCount);
    file.Print("\tBeadSize(%f, %f);\n", double(r.beadSize[0]), double(r.beadSize[1]));
    file.Print("\tBeadSpeed(%f);\n", double(r.beadSpeed));
    file.Print("\tBeadColor(%d, %d, %d, %d);\n", r.beadColor.r, r.beadColor.g, r.beadColor.b, r.beadColor.a);
    file.Print("\tBeadTexture(\"%s\");\n", r.beadTexture);
    file.Print("\tBeadModulate(%d);\n", r.beadModulate ? 1 : 0);
    file.Print("\tStringAngle(%f);\n", double(r.stringAngle * SkyKeys::kRadToDeg));
    file.Print("\tEnabled(%d);\n", r.enabled ? 1 : 0);
    file.Print("}\n\n");
}

void RainClass::Init() {
    FreeStrings();
    rainInfo = Defaults();
    worldCenter = KedoVector3(0.0f, 0.0f, 0.0f);
    // With the default of 0 grids this sets direction and scales for a 50 x 50 block but returns
    // before making strings or a material.
    Build();
    delete splatClass;
    splatClass = new SplatClass();
}

void RainClass::Done() {
    FreeStrings();
    if (beadMaterial) beadMaterial->Release();
    beadMaterial = nullptr;
    delete splatClass;
    splatClass = nullptr;
}

// Needs no Build, since strings and material stay in place. While off, Render neither draws nor
// updates the splats either.
void RainClass::Enable(bool on) {
    rainInfo.enabled = on;
}

void RainClass::CreateMaterial(const char* name) {
    if (name && name[0])
        SkyKeys::CopyName(rainInfo.beadTexture, sizeof rainInfo.beadTexture, name, "rain texture");
    MakeMaterial();
}

// A call that reaches the loop gives the strings new random places, even when the array itself is
// kept.
void RainClass::Build() {
    RainInfo& r = rainInfo;
    r.stringGrids = std::min(r.stringGrids, kMaxGrids);
    // RainString has room for kMaxBeads beads, and the loops over beads rely on this limit.
    // Negative counts pass here and are stopped by Render's first test.
    r.beadCount = std::min(r.beadCount, kMaxBeads);
    // Tested before squaring, since a negative grid count would otherwise give a positive number
    // of strings: -3 would make 9.
    r.stringCount = r.stringGrids > 0 ? r.stringGrids * r.stringGrids : 0;
    const float size = r.blockSize[0], height = r.blockSize[1];
    // A block without extent has nowhere to put a bead: no rain rather than a division by 0.
    if (size == 0.0f || height == 0.0f) {
        if (r.stringCount > 0)
            host::os::Report("Sky: rain block %g x %g has no extent; no rain\n", double(size),
                             double(height));
        r.stringCount = 0;
        return;
    }
    direction = KedoVector3(std::sin(r.stringAngle), -std::cos(r.stringAngle), 0.0f);
    blockSizeInv = 1.0f / size;
    blockHeightInv = 1.0f / height;
    // The full signed 32-bit range spans one block, so with a size of 40 the values run from -20
    // to 20. scaleSizeInv and scaleHeightInv below go the other way, from world units to fixed
    // point.
    scaleSize = (size / 2.0f) / k2Pow31;
    scaleHeight = (height / 2.0f) / k2Pow31;
    scaleSizeInv = k2Pow32 / size;
    scaleHeightInv = k2Pow32 / height;
    // Slanted strings reach sideways, so the full width in x grows by height times the sine: 40 x
    // 60 at 30 degrees gives (40 + 30) / 2 = 35.
    blockRadius =
        KedoVector3((size + height * std::fabs(std::sin(r.stringAngle))) / 2.0f, height / 2.0f, size / 2.0f);
    if (r.stringCount <= 0) return;
    if (r.stringCount != previousCount || !rainString) {
        delete[] rainString;
        rainString = new RainString[size_t(r.stringCount)];
        previousCount = r.stringCount;
    }
    for (int i = 0; i < r.stringCount; ++i) {
        RainString& s = rainString[i];
        for (uint32_t& p : s.position) p = KedoRand();
        const float speed = r.beadSpeed + 0.2f * r.beadSpeed * (KedoRandFloat() - 0.5f);
        // The deviation is added without normalising, so this is not exactly a unit vector; its
        // length scales both the string's speed and its beads' tails.
        s.direction[0] = direction.x + 0.2f * (KedoRandFloat() - 0.5f);
        s.direction[1] = direction.y + 0.2f * (KedoRandFloat() - 0.5f);
        s.direction[2] = direction.z + 0.2f * (KedoRandFloat() - 0.5f);
        // Turns units per second into fixed-point steps per millisecond. At speed 20 straight down
        // a block 60 high this comes to about 1.43 million steps, so the 2^32 steps of a whole
        // block take 3000 ms.
        const float k = speed * 0.001f * 2.0f * k2Pow31;
        s.velocity[0] = Step(s.direction[0] * k * blockSizeInv);
        s.velocity[1] = Step(s.direction[1] * k * blockHeightInv);
        s.velocity[2] = Step(s.direction[2] * k * blockSizeInv);
        for (int b = 0; b < r.beadCount; ++b) s.beads[b] = KedoRand();
    }
    MakeMaterial();
}

void RainClass::LocalOffsets(const KedoVector3& c, uint32_t out[3]) {
    out[0] = Fixed(c.x, scaleSizeInv);
    out[1] = Fixed(c.y, scaleHeightInv);
    out[2] = Fixed(c.z, scaleSizeInv);
}

// The sums are unsigned, where overflow is defined and amounts to wrapping by whole blocks.
// Neither a long running clock nor a negative velocity, cast to its value modulo 2^32, needs a
// case of its own.
KedoVector3 RainClass::BeadPosition(const RainString& s, int bead, uint32_t timeMs,
                                    const uint32_t offset[3]) {
    // Shifting a bead in time moves it along its string's path, which is what separates the beads
    // of one string.
    const uint32_t u = timeMs + s.beads[bead];
    const uint32_t qx = s.position[0] + u * uint32_t(s.velocity[0]) + offset[0];
    const uint32_t qy = s.position[1] + u * uint32_t(s.velocity[1]) + offset[1];
    const uint32_t qz = s.position[2] + u * uint32_t(s.velocity[2]) + offset[2];
    // Reading the sum as signed centres the block on 0: with a height of 60, 0x40000000 gives 15
    // and 0xC0000000 gives -15.
    return KedoVector3(float(int32_t(qx)) * scaleSize, float(int32_t(qy)) * scaleHeight,
                       float(int32_t(qz)) * scaleSize);
}

// The result lies at right angles to the rain, and in the first case to the view as well, so the
// flat triangles show their width. Rain (0, -1, 0) and view (0, 0, 1) give (-1, 0, 0).
KedoVector3 RainClass::SideVector(const KedoVector3& F, const KedoVector3& U) {
    const KedoVector3& d = direction;
    const auto cross = [](const KedoVector3& a, const KedoVector3& b) {
        return KedoVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    const auto unit = [](KedoVector3 v) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return l > 0.0f ? KedoVector3(v.x / l, v.y / l, v.z / l) : v;
    };
    const float along = d.x * F.x + d.y * F.y + d.z * F.z;
    // Looking nearly along the rain, the view direction gives no stable side: the up axis does.
    return std::fabs(along) < 0.7f ? unit(cross(d, F)) : unit(cross(U, d));
}

void RainClass::Render(KedoCamera* camera) {
    const RainInfo& r = rainInfo;
    if (!r.enabled || r.stringCount <= 0 || r.beadCount <= 0 || !camera || !rainString) return;
    if (splatClass) splatClass->Render(camera);
    // The splats above are still drawn under water, but their Update and the new centre below are
    // skipped.
    if (wetInfo.flags & UNDERWATER_IS_ON) return;
    const float dt = KedoTime::GetStep();
    const KedoMatrix cm = camera->GetWorldMatrix();
    const KedoVector3 F(cm.front.x, cm.front.y, cm.front.z);
    const float size = r.blockSize[0], height = r.blockSize[1];
    // Puts most of the grid ahead of the camera. Looking level along z with a size of 40, the
    // centre lies 80 ahead and the blocks reach from 20 behind the camera to 180 ahead.
    worldCenter = KedoVector3(cm.position.x + 2.0f * size * F.x, cm.position.y + 0.5f * height * F.y,
                              cm.position.z + 2.0f * size * F.z);
    uint32_t offset[3];
    // Has to use the same centre that places the blocks below: the two cancel, so the beads hold
    // still in the world when the centre moves.
    LocalOffsets(worldCenter, offset);
    localOffsetX = offset[0];
    localOffsetY = offset[1];
    localOffsetZ = offset[2];
    // Comes before the drawing test because splats that start over take random numbers, and a run
    // without drawing must take the same ones.
    if (splatClass) splatClass->Update(camera, dt);
    // The beads take nothing from the random generator and leave nothing behind but vertices: a
    // run that draws nothing has no use for them.
    if (!KedoVideo::Drawing()) return;
    const KedoVector3 s = SideVector(F, KedoVector3(cm.up.x, cm.up.y, cm.up.z));
    const uint32_t t = KedoTime::GetTimeMs();

    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = beadMaterial;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = 3 * r.stringCount * r.beadCount;
    camera->Lock(d, true);
    const float halfW = 0.5f * r.beadSize[0], tail = r.beadSize[1];
    for (int i = 0; i < r.stringCount; ++i) {
        const RainString& str = rainString[i];
        for (int b = 0; b < r.beadCount; ++b) {
            const KedoVector3 l = BeadPosition(str, b, t, offset);
            // The tip trails behind the bead, against its direction, and the two base corners
            // follow at the bead itself. The test's Beads counts on this vertex order.
            d.vertexRecord.Position(l.x - str.direction[0] * tail, l.y - str.direction[1] * tail,
                                    l.z - str.direction[2] * tail);
            d.vertexRecord.Color(r.beadColor);
            d.vertexRecord.UV(0.5f, 1.0f);
            d.vertexRecord.Position(l.x - halfW * s.x, l.y - halfW * s.y, l.z - halfW * s.z);
            d.vertexRecord.Color(r.beadColor);
            d.vertexRecord.UV(0.0f, 0.0f);
            d.vertexRecord.Position(l.x + halfW * s.x, l.y + halfW * s.y, l.z + halfW * s.z);
            d.vertexRecord.Color(r.beadColor);
            d.vertexRecord.UV(1.0f, 0.0f);
        }
    }
    camera->Unlock(d);
    KedoCameraSphere box;
    box.size = blockRadius;
    box.radius = std::sqrt(blockRadius.x * blockRadius.x + blockRadius.y * blockRadius.y +
                           blockRadius.z * blockRadius.z);
    for (const auto& g : gridOffset) {
        const KedoVector3 c(worldCenter.x + g[0] * size, worldCenter.y, worldCenter.z + g[1] * size);
        box.position = KedoVector4(c, 1.0f);
        if (box.VisibilityTest(camera) == -1) continue;
        // A translation is enough: the same vertices fit each block because the pattern repeats
        // with the block size.
        const KedoMatrix placed(KedoVector4(1, 0, 0, 0), KedoVector4(0, 1, 0, 0), KedoVector4(0, 0, 1, 0),
                                KedoVector4(c, 1.0f));
        const KedoMatrix* m = &placed;
        camera->SetWorldMatrix(1, &m);
        camera->Render(d);
    }
}
