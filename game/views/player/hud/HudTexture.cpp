/*
 * Loads and releases the HUD's surfaces: Load hands its caller a reference that Drop gives back,
 * and Drop nulls the pointer so a repeated call does nothing.
 */
#include "game/views/player/hud/HudTexture.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"

KedoSurface* HudTexture::Load(const char* name, uint32_t conversion) {
    if (!KedoCamera::mVideo || !name || !name[0]) return nullptr;
    SURFACE_CONTEXT context{};
    context.conversion = conversion;
    context.flag = 1;
    return KedoCamera::mVideo->UseSurface(name, context);
}

void HudTexture::Drop(KedoSurface*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}
