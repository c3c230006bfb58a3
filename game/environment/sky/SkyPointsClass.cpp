/*
 * Builds the star field as one segment of random points on a quarter of the unit sphere, then
 * covers the sky by drawing that segment four or eight times under turned matrices.
 * ProcessStarsInfo fills the global skyPointsInfo, Build turns it into geometry, and Render draws
 * what the last Build left, so a changed star setting shows only after the next Build. A null
 * geometry means no stars: that is the state after Init, Done, or a Build with a count of zero or
 * less.
 */
#include "game/environment/sky/SkyPointsClass.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <math.h>
#include <vector>

SkyPointsInfo skyPointsInfo{KedoColor(255, 255, 255, 255), 0, 0};
SkyPointsClass skyPoints;

namespace {

// Both tables are attached without a length, so the empty last entry marks the end. They differ
// only in the value for state 11.
KedoRenderState renderStatesNormal[] = {{16u, 1}, {10u, 5}, {11u, 6}, {3u, 0},
                                        {7u, 0},  {38u, 0}, {17u, 0}, {}};
KedoRenderState renderStatesGlow[] = {{16u, 1}, {10u, 5}, {11u, 2}, {3u, 0}, {7u, 0}, {38u, 0}, {17u, 0}, {}};

// Point primitives whose position and colour each have their own index block.
constexpr int kMultiPoints = 7;

// 361 * 362 / 2 = 65341 stars can be numbered in 16 bits, while 362 would give 65703, past 65535.
// Zero and negative counts pass through unchanged, and Build takes them as no stars.
int HeldCount(int count) {
    if (count <= SkyPointsClass::kMaxCount) return count;
    host::os::Report("Sky: star count %d would need more than 16-bit indices; held to %d\n", count,
                     SkyPointsClass::kMaxCount);
    return SkyPointsClass::kMaxCount;
}

} // namespace

KedoColor SkyPointsClass::Level(KedoColor c, int k) {
    // Squaring before the integer division leaves more levels dim than bright: k = 11 gives 1 +
    // 1008 / 1024 = 1 step, k = 12 gives 1 + 1183 / 1024 = 2, and k = 31 gives 8, the full alpha.
    const int steps = 1 + (7 * (k + 1) * (k + 1)) / 1024;
    return KedoColor(c.r, c.g, c.b, uint8_t(int(c.a) * steps / 8));
}

// Handles one key per call: a setting whose key is absent keeps its earlier value, and an unknown
// name is ignored.
void ProcessStarsInfo(FScope* key) {
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Color"):
        skyPointsInfo.color = SkyKeys::ReadColorAlpha(key);
        break;
    case SkyKeys::Crc("Count"):
        skyPointsInfo.count = HeldCount(key->NextArgInteger());
        break;
    case SkyKeys::Crc("Modulate"):
        skyPointsInfo.modulate = key->NextArgInteger();
        break;
    default:
        break;
    }
}

void SaveStarsInfo(SkyWriter& file) {
    const SkyPointsInfo& s = skyPointsInfo;
    file.Print("StarsInfo()\n{\n");
    file.Print("\tColor(%d, %d, %d, %d);\n", s.color.r, s.color.g, s.color.b, s.color.a);
    file.Print("\tCount(%d);\n", s.count);
    file.Print("\tModulate(%d);\n", s.modulate);
    file.Print("}\n\n");
}

void SkyPointsClass::Init() {
    Done();
    skyPointsInfo = SkyPointsInfo{KedoColor(255, 255, 255, 255), 0, 0};
}

void SkyPointsClass::Done() {
    if (mGeometry) mGeometry->Release();
    // Cleared so that a repeated Done, as when Build follows Init, does not release the geometry
    // twice.
    mGeometry = nullptr;
}

void SkyPointsClass::Build() {
    Done();
    // The console writes the count without the reader's check.
    skyPointsInfo.count = HeldCount(skyPointsInfo.count);
    if (skyPointsInfo.count <= 0) return;
    KedoVideo* video = KedoCamera::mVideo;
    KedoMaterial* material = SkyKeys::FlexibleMaterial(video);
    if (material)
        material->AttachRenderStates(skyPointsInfo.modulate ? renderStatesGlow : renderStatesNormal);
    mGeometry = new (false) KedoMeshGeometry("stars");

    const int n = PointsPerQuarter(skyPointsInfo.count);
    KedoColor palette[kLevels];
    for (int k = 0; k < kLevels; ++k) palette[k] = Level(skyPointsInfo.color, k);
    // Every element is written below; only growth needs new room.
    if (mPositions.size() < size_t(n)) mPositions.resize(size_t(n));
    if (mIndices.size() < size_t(n) * 2) mIndices.resize(size_t(n) * 2);
    // Taken after both resizes, because growth can move the storage. The vectors may be longer
    // than this build needs after a bigger one, so the counts handed over below come from n, not
    // from size().
    Point* positions = mPositions.data();
    uint16_t* indices = mIndices.data();
    uint16_t* levels = indices + n; // the second index block: each star's brightness level
    constexpr float kHalfPi = 1.5707964f;
    for (int i = 0; i < n; ++i) {
        // asin of a uniform draw spreads the stars evenly over the quarter-sphere's area.
        const float e = std::asin(KedoRandFloat());
        const float a = kHalfPi * KedoRandFloat();
        // Sine and cosine of one angle in one call: the C library gives the same values as its two
        // calls apart (every float from 0 to a right angle checked), and g++ makes this call of
        // such a pair in any case.
        float se, ce, sa, ca;
        sincosf(e, &se, &ce);
        sincosf(a, &sa, &ca);
        positions[i] = Point{sa * ce, se, ca * ce};
        indices[i] = uint16_t(i);
        // The mask keeps the level within 0..31, matching the kLevels entries of the palette.
        levels[i] = uint16_t(KedoRand() & 31u);
    }
    KedoSegmenData data{};
    data.material = material;
    data.primitive = kMultiPoints;
    data.vertexCount = n;
    data.indexCount = 2 * n;
    data.indices = indices;
    data.vertices.format = KEDO_FORMAT_DIFFUSE;
    data.vertices.vertexSize = 4;
    data.vertices.streams[KEDO_STREAM_POSITION] = {&positions->x, 3, 3, n};
    // Holds kLevels colours rather than one per star; the second index block picks among them.
    data.vertices.streams[KEDO_STREAM_DIFFUSE] = {palette, 1, 1, kLevels};
    if (KedoSegment* segment = video ? video->CreateSegment(data) : nullptr) {
        mGeometry->AddSegment(segment);
        segment->InitBuffer();
        segment->Release();
    }
    if (material) material->Release();
}

void SkyPointsClass::Render(KedoCamera* camera) {
    if (!mGeometry || !camera) return;
    const float s = skyInfo.visibilityRange;
    const KedoVector3 p = camera->GetWorldPosition();
    KedoMatrix m(KedoVector4(s, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, s, 0.0f, 0.0f),
                 KedoVector4(0.0f, 0.0f, s, 0.0f), KedoVector4(p.x, p.y, p.z, 1.0f));
    const bool full = skyInfo.enableBits & SKY_ENABLE_FULLSPHERE;
    const auto negate = [](KedoVector4& v) { v = KedoVector4(-v.x, -v.y, -v.z, -v.w); };
    for (int q = 0; q < 4; ++q) {
        mGeometry->Render(nullptr, camera, m, 4);
        // Negating right and up together is a half turn about front: a star at (x, y, z) goes to
        // (-x, -y, z), below the horizon. The second pair of calls undoes it before the quarter
        // turn.
        if (full) {
            negate(m.right);
            negate(m.up);
            mGeometry->Render(nullptr, camera, m, 4);
            negate(m.right);
            negate(m.up);
        }
        // A quarter turn about up: right (s, 0, 0) and front (0, 0, s) become (0, 0, s) and (-s,
        // 0, 0). The copy is needed because right is overwritten first.
        const KedoVector4 right = m.right;
        m.right = m.front;
        m.front = right;
        negate(m.front);
    }
}
