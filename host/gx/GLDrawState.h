// The GL side of a draw's state: the pixel pipeline (viewport, depth range, scissor, culling,
// depth, colour mask, blending, logic op) and the uniforms of the generated programs.
#pragma once

#include "host/gx/GLApi.h"
#include "host/gx/GXState.h"
#include "host/gx/ShaderCache.h"
#include "host/gx/ShaderGen.h"

namespace host::gx {

// The EFB formats with an alpha channel; the others keep alpha at 255.
bool FormatHasAlpha(PixelFmt format);

// How the program treats pixels failing the alpha compare: their depth is still written when the
// depth update happens before texturing (the console's order) and the compare can fail at all.
// Only without blending or logic op; with them failed pixels are discarded.
AlphaFail AlphaFailMode(const State& state);

// Sets the pipeline for drawing `state` into the bound EFB of fbWidth x fbHeight; alphaFail as
// AlphaFailMode gave it (KeepDepth blends with the program's pass flag).
void ApplyPipelineState(const State& state, int fbWidth, int fbHeight, AlphaFail alphaFail);

// Matrices, lights, channel colours, TEV registers, konst colours, indirect matrices, alpha
// references, fog and destination alpha of `state` into the program (in use).
void UploadUniforms(ShaderProgram& program, const State& state, int fbWidth, int fbHeight);

} // namespace host::gx
