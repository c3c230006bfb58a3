// Texture-stage lists of the console driver: each engine stage's list (colour and alpha operations
// and arguments, wrap, filter, coordinate source and transform) becomes a TEV stage, its texture
// order, the surface's sampling and a texture-coordinate generation, on the stages the stage
// manager (gcRenderState.h) hands out.
#pragma once

#include <cstdint>

#include "engine/scene/surfaces/KedoRenderState.h"

class KedoSurface;

// How the stage list's wrap (0 clamp, 1 repeat, 2 mirror) and filter settings reach a surface; set
// by the console surfaces, null for none. Filters use the graphics library's numbering.
using gcSurfaceWrapFn = void (*)(KedoSurface* surface, int wrapS, int wrapT);
using gcSurfaceFilterFn = void (*)(KedoSurface* surface, uint32_t minFilter, uint32_t magFilter);
inline gcSurfaceWrapFn gcSurfaceSetWrap = nullptr;
inline gcSurfaceFilterFn gcSurfaceSetFilter = nullptr;

// Programs the TEV stage of engine stage `stage` from a texture-stage list ended by kind 0 (null:
// pass the rasterised colour).
void SetTextureStages(int stage, KedoSurface* surface, const KedoSurfaceStage* stages);
