/*
 * Generates the two greyscale textures of capsule-shaped lights and builds the lights themselves.
 * Init fills both maps texel by texel from the static value functions and keeps them until the
 * next Init or destruction. Build needs no maps: it only checks the description's type and passes
 * this shape to the new light.
 */
#include "game/environment/CapsuleShape.h"

#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/CapsuleTxLight.h"

#include <cmath>

CapsuleShape sCapsuleClass;

namespace {

KedoSurface* MakeMap(KedoVideo* video, int width, int height, uint8_t (*value)(int x, int y)) {
    if (!video) return nullptr;
    SURFACE_CONTEXT context;
    context.flag = 1;
    KedoSurface* surface = video->MakeSurface(width, height, context);
    if (!surface) return nullptr;
    surface->Lock(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t v = value(x, y);
            surface->SetPixel(x, y, KedoColor(v, v, v, v));
        }
    surface->Unlock(0);
    return surface;
}

} // namespace

CapsuleShape::CapsuleShape() : KedoTxLightShape(CapsuleData::kTxLightKind) {}

CapsuleShape::~CapsuleShape() {
    ReleaseMaps();
}

// Clearing the pointers lets Init and the destructor both call this without releasing a map twice.
void CapsuleShape::ReleaseMaps() {
    if (mLightMap) mLightMap->Release();
    if (mAttenuationMap) mAttenuationMap->Release();
    mLightMap = mAttenuationMap = nullptr;
}

uint8_t CapsuleShape::LightMapValue(int x, int y) {
    constexpr int kLast = kLightMapSize - 1;
    if (x == 0 || y == 0 || x == kLast || y == kLast) return 255;
    // Distance from the centre texel in units of half the map, squared.
    const float dx = float(std::abs(x - 16)) * 0.0625f;
    const float dy = float(std::abs(y - 16)) * 0.0625f;
    const float s = dx * dx + dy * dy;
    // The cut at 1 keeps the product within a byte: texel (24, 16) gives s = 0.25 and 63, while
    // (1, 1) gives about 1.76 and so 255.
    return s > 1.0f ? 255 : uint8_t(255.0f * s);
}

uint8_t CapsuleShape::AttenuationValue(int x) {
    if (x <= 0 || x >= kAttenuationWidth - 1) return 255;
    // Both halves meet at zero on texels 127 and 128 and climb by 2 to 252 at texels 1 and 254.
    return uint8_t(x <= 127 ? 2 * (127 - x) : 2 * (x - 128));
}

void CapsuleShape::Init(KedoVideo* video) {
    ReleaseMaps();
    mLightMap = MakeMap(video, kLightMapSize, kLightMapSize, LightMapValue);
    mAttenuationMap = MakeMap(video, kAttenuationWidth, 1, [](int x, int) { return AttenuationValue(x); });
}

KedoTxLight* CapsuleShape::Build(KedoUnknown& data) {
    // Only a capsule description says how to build one; anything else builds nothing.
    const CapsuleData* capsule = KedoCast<CapsuleData>(&data);
    if (!capsule) return nullptr;
    return new (false) CapsuleTxLight(this, *capsule);
}
