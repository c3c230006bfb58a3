/*
 * Fades the terrain fog between a surface and a bottom colour and range by how deep the camera is
 * under water. Init_Underwater sets the defaults, ProcessWaterInfo replaces them key by key from a
 * sky file, and Simulate_Underwater applies them to the camera's position. All of it works on the
 * global wetInfo, whose flags the rain splats also read.
 */
#include "game/environment/weather/WetInfo.h"

#include "engine/config/FScope.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderItem.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWorldTerrain.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>

WetInfo wetInfo{};
// 1 at or above the surface, falling to 0 at the full drop.
float wetState = 1.0f;
// Held to the drop, and not reset when the camera comes up again.
float lastDepth = 0.0f;

namespace {
// bottomDrop divides the depth: a file's 0 or less is taken as this.
constexpr float kMinBottomDrop = 0.001f;
} // namespace

void Init_Underwater() {
    // White is what stays if WaterColour writes nothing.
    KedoColor top(255, 255, 255, 255);
    SkyWorldTerrain::WaterColour(top);
    wetInfo = WetInfo{};
    wetInfo.topColor = top;
    // A quarter of each top channel, so 200 becomes 50; alpha is kept.
    wetInfo.bottomColor = KedoColor(uint8_t(top.r >> 2), uint8_t(top.g >> 2), uint8_t(top.b >> 2), top.a);
    wetInfo.topRange = 50.0f;
    wetInfo.bottomRange = 30.0f;
    wetInfo.bottomDrop = 5.0f;
    wetInfo.flags = 0;
    wetState = 1.0f;
}

void ProcessWaterInfo(FScope* key) {
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("TopColor"):
        wetInfo.topColor = SkyKeys::ReadColor(key);
        break;
    case SkyKeys::Crc("BottomColor"):
        wetInfo.bottomColor = SkyKeys::ReadColor(key);
        break;
    case SkyKeys::Crc("TopRange"):
        wetInfo.topRange = key->NextArgFloat();
        break;
    case SkyKeys::Crc("BottomRange"):
        wetInfo.bottomRange = key->NextArgFloat();
        break;
    case SkyKeys::Crc("BottomDrop"):
        wetInfo.bottomDrop = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Enabled"):
        // The number replaces the whole flag word, including the bit that says the camera is under
        // water.
        wetInfo.flags = uint32_t(key->NextArgInteger());
        break;
    default:
        break;
    }
}

void SaveWaterInfo(SkyWriter& file) {
    const WetInfo& w = wetInfo;
    file.Print("WaterInfo()\n{\n");
    file.Print("\tTopColor(%d, %d, %d);\n", w.topColor.r, w.topColor.g, w.topColor.b);
    file.Print("\tBottomColor(%d, %d, %d);\n", w.bottomColor.r, w.bottomColor.g, w.bottomColor.b);
    file.Print("\tTopRange(%f);\n", double(w.topRange));
    file.Print("\tBottomRange(%f);\n", double(w.bottomRange));
    file.Print("\tBottomDrop(%f);\n", double(w.bottomDrop));
    file.Print("\tEnabled(%d);\n", int(w.flags));
    file.Print("}\n\n");
}

void Simulate_Underwater(KedoCamera* camera) {
    if (!(wetInfo.flags & UNDERWATER_ENABLED)) return;
    const KedoVector3 p = camera ? camera->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
    float level = 0.0f;
    // Without water here the fog, wetState and flags keep their last values.
    if (!SkyWorldTerrain::WaterLevel(p.x, p.z, level)) return;
    float depth = level - p.y;
    if (depth > 0.0f) {
        // A drop of 0 or less would divide by nothing: the bottom is then reached at once.
        const float drop = std::max(wetInfo.bottomDrop, kMinBottomDrop);
        depth = std::min(depth, drop);
        // With a drop of 5, a depth of 2 gives t = 0.6, and 5 or more gives 0.
        const float t = 1.0f - depth / drop;
        const KedoColor top = wetInfo.topColor, bottom = wetInfo.bottomColor;
        const KedoColorValue fog{(bottom.r + t * float(int(top.r) - int(bottom.r))) / 255.0f,
                                 (bottom.g + t * float(int(top.g) - int(bottom.g))) / 255.0f,
                                 (bottom.b + t * float(int(top.b) - int(bottom.b))) / 255.0f, 1.0f};
        SetTerrainFogColorValue(fog);
        // With the default ranges, t = 0.6 gives 30 + 0.6 * 20 = 42, so the fog runs from 21 to
        // 42.
        const float range = wetInfo.bottomRange + t * (wetInfo.topRange - wetInfo.bottomRange);
        SetTerrainFogRange(0.5f * range, range);
        wetState = t;
        lastDepth = depth;
    } else {
        // Exactly at the water level: above water after all.
        wetInfo.flags &= ~UNDERWATER_IS_ON;
        wetState = 1.0f;
    }
}
