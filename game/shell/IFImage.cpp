/*
 * Holds one surface reference at a time, taken in Init and given back by the next Init or the
 * destructor.
 */
#include "game/shell/IFImage.h"

#include <algorithm>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/views/Draw2DUtil.h"

IFImage::~IFImage() {
    if (surface) surface->Release();
}

void IFImage::Init(const char* texture, const KedoColorValue& c, float u0, float v0, float u1, float v1) {
    if (surface) surface->Release();
    // Cleared at once, because without a texture or video no new surface replaces it and the
    // destructor would release the old one again.
    surface = nullptr;
    if (texture && KedoCamera::mVideo) {
        SURFACE_CONTEXT context{};
        context.conversion = 1;
        context.flag = 1;
        surface = KedoCamera::mVideo->UseSurface(texture, context);
    }
    colour = c;
    texels[0] = u0, texels[1] = v0, texels[2] = u1, texels[3] = v1;
}

void IFImage::Render() {
    if (!visible) return;
    // Clamped first, since converting an out-of-range float to uint8_t is undefined; 0.5 gives
    // 127.
    const auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    Draw2DUtil::SetColor(byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a));
    Draw2DUtil::DrawExt(surface, x, y, width, height, texels[0], texels[1], texels[2], texels[3]);
}
