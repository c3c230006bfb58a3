/*
 * Reads, saves and draws cloud puffs. Keys from the sky file fill the shared skyPuffInfo record
 * through ProcessPuffInfo, and SavePuffInfo writes that record back in the same form. Submit draws
 * the placed puffs in visiblePuffs, each taking its object from the type record it names, and then
 * advances the texture scrolling. Init has to run before a new file is read, because bodies are
 * numbered from the last reset.
 */
#include "game/environment/sky/SkyPuff.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/objects/KedoObject.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstring>

SkyPuffInfo skyPuffInfo{};

namespace {

VisiblePuff visiblePuffs[SkyPuff::kVisible] = {};
// Puff bodies read since the puffs were last reset.
int bodiesRead = 0;

struct CloudTile {
    float x, z;
};
constexpr CloudTile kCloudTiles[9] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                      {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

void ReadFloats(FScope* key, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = key->NextArgFloat();
}

void ReadPuff(FScope* body, SkyPuffItem& item) {
    while (FScope* key = body->NextFunction()) {
        switch (key->GetNameCRC()) {
        case SkyKeys::Crc("Scale"):
            ReadFloats(key, item.scale, 3);
            break;
        case SkyKeys::Crc("Fade"):
            ReadFloats(key, item.fade, 3);
            break;
        case SkyKeys::Crc("TextureCoords"):
            ReadFloats(key, item.textureCoords, 2);
            break;
        case SkyKeys::Crc("TextureSpeed"):
            ReadFloats(key, item.textureSpeed, 2);
            break;
        default:
            break;
        }
    }
}

} // namespace

void ProcessPuffInfo(FScope* key) {
    SkyPuffInfo& p = skyPuffInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("TypeCount"):
        p.typeCount = key->NextArgInteger();
        break;
    case SkyKeys::Crc("Count"):
        p.count = key->NextArgInteger();
        break;
    case SkyKeys::Crc("Type"):
        p.type = key->NextArgInteger();
        break;
    case SkyKeys::Crc("TileSize"):
        p.tileSize = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Puff"): {
        // The n-th body fills record n and the count covers it: a saved block, which gives the
        // count and then as many bodies, reads back as it was. There are eight records; a ninth
        // body is left out.
        const int at = bodiesRead++;
        if (at >= SkyPuffInfo::kTypes) {
            host::os::Report("Sky: Puff body %d left out: at most %d\n", at, SkyPuffInfo::kTypes);
            break;
        }
        ReadPuff(key, p.puffs[at]);
        // The count is only ever raised here: Count(5) followed by two bodies stays 5, while
        // Count(2) followed by three bodies becomes 3.
        if (p.count < at + 1) p.count = at + 1;
        break;
    }
    default:
        break;
    }
}

void SavePuffInfo(SkyWriter& file) {
    const SkyPuffInfo& p = skyPuffInfo;
    file.Print("PuffInfo()\n{\n");
    file.Print("\tTypeCount(%d);\n", int(p.typeCount));
    file.Print("\tCount(%d);\n", int(p.count));
    file.Print("\tType(%d);\n", int(p.type));
    file.Print("\tTileSize(%f);\n", double(p.tileSize));
    // The count comes straight from the file and can exceed eight, so the record size bounds the
    // loop too.
    for (int i = 0; i < p.count && i < SkyPuffInfo::kTypes; ++i) {
        const SkyPuffItem& t = p.puffs[i];
        // The brace of a Puff body is followed straight by its first key.
        file.Print("\tPuff()\n\t{");
        file.Print("\t\tScale(%f, %f, %f);\n", double(t.scale[0]), double(t.scale[1]), double(t.scale[2]));
        file.Print("\t\tFade(%f, %f, %f);\n", double(t.fade[0]), double(t.fade[1]), double(t.fade[2]));
        file.Print("\t\tTextureCoords(%f, %f);\n", double(t.textureCoords[0]), double(t.textureCoords[1]));
        file.Print("\t\tTextureSpeed(%f, %f);\n", double(t.textureSpeed[0]), double(t.textureSpeed[1]));
        file.Print("\t}\n");
    }
    file.Print("}\n\n");
}

void SkyPuff::Init() {
    bodiesRead = 0;
    std::memset(visiblePuffs, 0, sizeof visiblePuffs);
    std::memset(&skyPuffInfo, 0, sizeof skyPuffInfo);
}

void SkyPuff::Submit(KedoCamera* camera) {
    SkyPuffInfo& info = skyPuffInfo;
    if (info.count == 0 || !camera) return;
    const KedoVector3 p = camera->GetWorldPosition();
    const float tile = info.tileSize;
    // fmod gives how far the camera has moved into its tile; taking that off makes the block jump
    // by whole tiles, so the puffs do not slide along with the camera. With a tile of 100 and the
    // camera at x 250, fmod gives 50, tx is 200 and the copies stand at 100, 200 and 300 plus v.x.
    // A tile of 0 bypasses fmod, which would return NaN.
    const float tx = tile != 0.0f ? p.x - std::fmod(p.x, tile) : p.x;
    const float tz = tile != 0.0f ? p.z - std::fmod(p.z, tile) : p.z;
    const float baseY = info.type != 0 ? 0.0f : p.y;
    const int count = info.count < kVisible ? info.count : kVisible;
    for (int k = 0; k < count; ++k) {
        const VisiblePuff& v = visiblePuffs[k];
        if (v.type < 0 || v.type >= SkyPuffInfo::kTypes) continue;
        KedoObject* object = info.puffs[v.type].object;
        // A type without an object has nothing to draw.
        if (!object) continue;
        // The rotation comes from the object; the position is replaced for each of the nine
        // copies.
        KedoMatrix m(object->GetRotation(), object->GetPosition());
        for (const CloudTile& t : kCloudTiles) {
            m.position = KedoVector4(tx + v.x + t.x * tile, baseY + v.y, tz + v.z + t.z * tile, 1.0f);
            object->RenderAll(camera, m, 0);
        }
    }
    const float step = KedoTime::GetStep();
    for (int i = 0; i < info.typeCount && i < SkyPuffInfo::kTypes; ++i) {
        SkyPuffItem& t = info.puffs[i];
        // fmod keeps the coordinate between -1 and 1, so it does not lose precision by growing:
        // 0.95 with a speed of 0.5 and a step of 0.2 gives 1.05, stored as 0.05. Negative speeds
        // lead to negative values.
        for (int c = 0; c < 2; ++c)
            t.textureCoords[c] = std::fmod(step * t.textureSpeed[c] + t.textureCoords[c], 1.0f);
    }
}

void SkyPuff::Close() {
    // Init zeroes the object pointers without releasing them, so the references have to be given
    // back first.
    for (SkyPuffItem& t : skyPuffInfo.puffs)
        if (t.object) t.object->Release();
    Init();
}

VisiblePuff* SkyPuff::GetVisible() {
    return visiblePuffs;
}
