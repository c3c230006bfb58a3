/*
 * Reads colours and names from sky settings and prepares what the video device needs for textures
 * and materials. Nothing is kept between calls, but the colour readers use up the key's arguments
 * in order, so a caller has to reach them at the right argument.
 */
#include "game/environment/sky/SkyKeys.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cstring>

KedoColor SkyKeys::ReadColor(FScope* key) {
    // Clamped before the cast, since 300 as a byte would wrap to 44. Separate statements fix the
    // reading order, which C++ does not guarantee among function arguments.
    const int r = std::clamp(key->NextArgInteger(), 0, 255);
    const int g = std::clamp(key->NextArgInteger(), 0, 255);
    const int b = std::clamp(key->NextArgInteger(), 0, 255);
    return KedoColor(uint8_t(r), uint8_t(g), uint8_t(b), 255);
}

KedoColor SkyKeys::ReadColorAlpha(FScope* key) {
    int c[4];
    for (int& v : c) v = std::clamp(key->NextArgInteger(), 0, 255);
    return KedoColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
}

void SkyKeys::CopyName(char* field, std::size_t size, const char* text, const char* what) {
    if (!text) text = "";
    const std::size_t n = std::strlen(text);
    // One byte is held back for the terminator, so a 32-byte field keeps 31 characters.
    const std::size_t kept = std::min(n, size - 1);
    std::memcpy(field, text, kept);
    field[kept] = '\0';
    if (kept < n)
        host::os::Report("Sky: %s \"%s\" is longer than %zu characters; cut\n", what, text, size - 1);
}

SURFACE_CONTEXT SkyKeys::Context(unsigned int conversion, unsigned int alphaMode) {
    SURFACE_CONTEXT context{};
    context.conversion = conversion;
    context.alphaMode = alphaMode;
    context.flag = 1;
    return context;
}

KedoMaterial* SkyKeys::FlexibleMaterial(KedoVideo* video) {
    if (!video) return nullptr;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    return video->CreateMaterial(desc);
}
