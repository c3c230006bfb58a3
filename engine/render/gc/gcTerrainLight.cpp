// Terrain lighting of objects.
#include "engine/render/gc/gcTerrainLight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoQuaternion.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/os/OS.h"

namespace mtx = host::mtx;

namespace {

// A console light whose colour the terrain light sets per draw.
class TerrainLamp : public gcLight {
public:
    explicit TerrainLamp(const KedoLightDescriptor& desc) : gcLight(desc) {}
    void SetColour(const KedoColorValue& c) {
        mDesc.color[0] = c.r;
        mDesc.color[1] = c.g;
        mDesc.color[2] = c.b;
        mDesc.color[3] = c.a;
    }
};

bool m_enable = false;
gcNativeSurface* m_colorMap = nullptr;
gcNativeSurface* m_lightMap = nullptr;
float m_terrainSize = 0.0f;
float m_terrainScale = 0.0f;
TerrainLamp* m_terrainLightBot = nullptr;
TerrainLamp* m_terrainLightTop = nullptr;
KedoColorValue m_lightColor{0.0f, 0.0f, 0.0f, 1.0f};
KedoMatrix m_colorMtx = emptyMatrix;

// The light-map stage: linear filtering, coordinates from the position through the texture
// matrix, clamped; colour = texture x current, alpha = current.
KedoSurfaceStage m_stages[] = {{16u, 2}, {17u, 2}, {24u, 2}, {11u, 0x20000}, {13u, 3}, {14u, 3}, {2u, 2},
                               {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},        {4u, 3},  {}};

// The bottom lamp gets this share of red, green and blue but the full alpha: 255 becomes 216.75.
constexpr float kBottomShare = 0.85f;

// Makes a white lamp that is disabled and inactive. It returns null when the allocation yields
// nothing, so code that uses the two lamps tests the pointer first.
TerrainLamp* MakeLamp(const char* name, const KedoVector3& forward) {
    KedoLightDescriptor desc{};
    desc.type = KEDO_LIGHT_DIRECTIONAL;
    for (int i = 0; i < 4; ++i) desc.color[i] = 1.0f;
    desc.ambient[3] = desc.secondColor[3] = 1.0f;
    auto* lamp = new (false) TerrainLamp(desc);
    if (!lamp) return nullptr;
    lamp->SetName(name);
    lamp->SetEnable(false);
    lamp->SetActive(false);
    // A directional light shines along its local z: the direction matrix's front.
    const KedoMatrix m =
        DirectionMatrix(forward, KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 0.0f, 0.0f));
    lamp->SetRotation(KedoQuaternion(m));
    lamp->SetPosition(KedoVector3(m.position.x, m.position.y, m.position.z));
    lamp->SetProperties();
    return lamp;
}

// Adds a half so that the cast rounds: 0.5 gives 127.5 + 0.5 = 128. The range tests come first
// because casting a float that does not fit the byte is undefined; NaN fails the first one and
// gives 0.
uint8_t ToByte(float v) {
    const float b = v * 255.0f + 0.5f;
    if (!(b > 0.0f)) return 0;
    if (b >= 255.0f) return 255;
    return uint8_t(b);
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f; // also NaN
    return v < 1.0f ? v : 1.0f;
}

} // namespace

// Without a height map the light ends up released and off. With one it is switched on even if a
// map or lamp is lacking.
void gcTerrainLight::Initialize(KedoVideo*, gcTerrainObj* terrain) {
    Release();
    const KedoHeightMap* map = terrain ? terrain->GetHeightMap() : nullptr;
    if (!map) {
        host::os::Report("gcTerrainLight: no terrain to light objects with\n");
        return;
    }
    // Set directly and not through Enable, so the lamps made below stay inactive until
    // Enable(true) is called.
    m_enable = true;
    // Extents come from the file as they are: their difference is taken wide enough for any.
    m_terrainSize = float(int64_t(map->maxX) - int64_t(map->minX));
    m_terrainScale = map->metersPerGrid;
    m_colorMap = terrain->GetColorMap();
    if (m_colorMap) m_colorMap->AddRef();
    m_lightMap = terrain->GetLightMap();
    if (m_lightMap) m_lightMap->AddRef();
    m_terrainLightBot = MakeLamp("terrainlight_bot", KedoVector3(0.0f, 1.0f, 0.0f));
    m_terrainLightTop = MakeLamp("terrainlight_top", KedoVector3(0.0f, -1.0f, 0.0f));

    // World x and z to map coordinates. Texel i of a map of w texels sits at i / (w - 1), the
    // point GetColorMapPixel reads it at, and grid point g at world g x scale - size / 2, so world
    // positions land on the texel of their grid point whatever the map's size.
    m_colorMtx = emptyMatrix;
    // The matrix divides by w - 1, so a width below 2 cannot be used. The width serves u and v
    // alike, which presumes a square map.
    const int w = m_colorMap ? m_colorMap->GetWidth() : 0;
    if (w >= 2 && m_terrainScale > 0.0f) {
        // With 33 samples, 2 metres per grid and a 64-texel map, s = 1 / 126 and t = 16 / 63. Grid
        // point 5 lies at x = (5 - 16) x 2 = -22, and -22 / 126 + 16 / 63 = 5 / 63, which is texel
        // 5.
        const float s = 1.0f / (m_terrainScale * float(w - 1));
        const float t = m_terrainSize * 0.5f / float(w - 1);
        m_colorMtx(0, 0) = s;
        m_colorMtx(3, 0) = t;
        m_colorMtx(2, 1) = s;
        m_colorMtx(3, 1) = t;
    } else {
        // Only the matrix goes unset in this case; the lamps and the light map stay in use.
        host::os::Report("gcTerrainLight: terrain without usable colour map or scale\n");
    }
    m_lightColor = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
}

// Can be called twice or before any Initialize, since each pointer is tested and then nulled.
// Size, scale and light colour keep their last values.
void gcTerrainLight::Release() {
    if (m_colorMap) m_colorMap->Release();
    if (m_lightMap) m_lightMap->Release();
    if (m_terrainLightBot) m_terrainLightBot->Release();
    if (m_terrainLightTop) m_terrainLightTop->Release();
    m_colorMap = m_lightMap = nullptr;
    m_terrainLightBot = m_terrainLightTop = nullptr;
    m_colorMtx = emptyMatrix;
    m_enable = false;
}

void gcTerrainLight::Enable(bool on) {
    m_enable = on;
    if (m_terrainLightBot) m_terrainLightBot->SetActive(on);
    if (m_terrainLightTop) m_terrainLightTop->SetActive(on);
}

bool gcTerrainLight::IsEnabled() {
    return m_enable;
}

// The lamps are not touched here; they take the new colour at the next SetupLight.
void gcTerrainLight::SetLightColor(const KedoColor& colour) {
    m_lightColor =
        KedoColorValue{float(colour.r) / 255.0f, float(colour.g) / 255.0f, float(colour.b) / 255.0f, 1.0f};
}

KedoColor gcTerrainLight::GetLightColor() {
    return KedoColor(ToByte(m_lightColor.r), ToByte(m_lightColor.g), ToByte(m_lightColor.b),
                     ToByte(m_lightColor.a));
}

KedoColorValue gcTerrainLight::GetLightColorValue() {
    return m_lightColor;
}

// The hardware lights work in view space, so this has to run again after the camera moves or the
// light colour changes.
void gcTerrainLight::SetupLight(KedoCamera* camera) {
    if (!m_enable || !camera) return;
    mtx::Mtx view;
    gcBuildViewMatrix(camera, view);
    const KedoColorValue& c = m_lightColor;
    if (m_terrainLightTop) {
        m_terrainLightTop->SetColour(c);
        m_terrainLightTop->SetProperties(view);
    }
    if (m_terrainLightBot) {
        m_terrainLightBot->SetColour(
            KedoColorValue{c.r * kBottomShare, c.g * kBottomShare, c.b * kBottomShare, c.a});
        m_terrainLightBot->SetProperties(view);
    }
}

// Appends one stage after those the draw already has, so the object's world matrix and its own
// stages must be set before. Without a free stage, matrix, coordinate or map, the light map is
// left out.
void gcTerrainLight::SetupTerrainShadowPass(KedoCamera* camera) {
    if (!m_enable || !camera || !m_lightMap) return;
    const gcStageManager& sm = g_stageManager;
    // All limits are tested before anything is changed, so a refused pass leaves the stage counts
    // as they were.
    if (sm.hwStages >= gcStageManager::kMaxStages || sm.spare >= gcStageManager::kMaxTexMatrices ||
        sm.texGens >= gcStageManager::kMaxCoords || sm.nextMap >= gcStageManager::kNoMap)
        return;
    const int stage = sm.engineStages;
    if (stage < 0 || stage >= gcStageManager::kMaxStages) return;
    // Model space to world (the object's matrix), then world to the map.
    const KedoMatrix matrix = gcGetLocalToWorldMatrix() * m_colorMtx;
    camera->SetTextureStages(stage, m_lightMap, m_stages, false);
    camera->SetTextureMatrix(stage, matrix);
}

// Multiplies the row vector (x, y, z, 1) by the first two matrix columns. Positions off the map
// end on an edge texel through the clamp in GetColorMapPixel.
KedoColor gcTerrainLight::GetTerrainColor(const KedoVector3& p) {
    const float u =
        m_colorMtx(0, 0) * p.x + m_colorMtx(1, 0) * p.y + m_colorMtx(2, 0) * p.z + m_colorMtx(3, 0);
    const float v =
        m_colorMtx(0, 1) * p.x + m_colorMtx(1, 1) * p.y + m_colorMtx(2, 1) * p.z + m_colorMtx(3, 1);
    return GetColorMapPixel(u, v);
}

KedoColor gcTerrainLight::GetColorMapPixel(float u, float v) {
    if (!m_colorMap || m_colorMap->GetWidth() <= 0 || m_colorMap->GetHeight() <= 0)
        return KedoColor(0, 0, 0, 255);
    // Scaling by width - 1 puts u = 1 on the last texel, so rounding up never leaves the map. For
    // width 64, u = 8.25 / 63 gives columns 8 and 9 with fx = 0.25.
    const float x = Clamp01(u) * float(m_colorMap->GetWidth() - 1);
    const float y = Clamp01(v) * float(m_colorMap->GetHeight() - 1);
    const int x0 = int(std::floor(x)), x1 = int(std::ceil(x));
    const int y0 = int(std::floor(y)), y1 = int(std::ceil(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const KedoColor c00 = m_colorMap->GetPixel(x0, y0);
    const KedoColor c10 = m_colorMap->GetPixel(x1, y0);
    const KedoColor c01 = m_colorMap->GetPixel(x0, y1);
    const KedoColor c11 = m_colorMap->GetPixel(x1, y1);
    // Blends along x in both rows, then between the rows. 248 on the left and 0 on the right with
    // fx = 0.25 give 186. The division by 255 undoes the scaling in ToByte.
    const auto blend = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        const float top = float(a) + (float(b) - float(a)) * fx;
        const float bottom = float(c) + (float(d) - float(c)) * fx;
        return ToByte((top + (bottom - top) * fy) / 255.0f);
    };
    return KedoColor(blend(c00.r, c10.r, c01.r, c11.r), blend(c00.g, c10.g, c01.g, c11.g),
                     blend(c00.b, c10.b, c01.b, c11.b), blend(c00.a, c10.a, c01.a, c11.a));
}

// The pointer is lent without a new reference, and is null after Release; the next three getters
// do the same.
gcLight* gcTerrainLight::GetTopLight() {
    return m_terrainLightTop;
}
gcLight* gcTerrainLight::GetBottomLight() {
    return m_terrainLightBot;
}
gcNativeSurface* gcTerrainLight::GetColorMap() {
    return m_colorMap;
}
gcNativeSurface* gcTerrainLight::GetLightMap() {
    return m_lightMap;
}
const KedoMatrix& gcTerrainLight::GetColorMatrix() {
    return m_colorMtx;
}
float gcTerrainLight::GetTerrainSize() {
    return m_terrainSize;
}
float gcTerrainLight::GetTerrainScale() {
    return m_terrainScale;
}
