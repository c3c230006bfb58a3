// Render-state and texture-stage settings: (kind, value) pairs of 32-bit words, kept in lists that
// end with an entry of kind 0. Materials hand them to cameras, the video device takes a list as its
// default states.
#pragma once

#include <cstdint>

// The kinds are the renderer's; 0 ends a list.
enum KedoRenderStatesTypes : uint32_t {};
enum KedoSurfaceStageTypes : uint32_t {};

struct KedoRenderState {
    KedoRenderStatesTypes kind;
    int32_t value;

    // The end of a list.
    constexpr KedoRenderState() : kind(KedoRenderStatesTypes(0)), value(0) {}
    constexpr KedoRenderState(KedoRenderStatesTypes k, int32_t v) : kind(k), value(v) {}
    constexpr KedoRenderState(uint32_t k, int32_t v) : kind(KedoRenderStatesTypes(k)), value(v) {}
};

struct KedoSurfaceStage {
    KedoSurfaceStageTypes kind;
    int32_t value;

    constexpr KedoSurfaceStage() : kind(KedoSurfaceStageTypes(0)), value(0) {}
    constexpr KedoSurfaceStage(KedoSurfaceStageTypes k, int32_t v) : kind(k), value(v) {}
    constexpr KedoSurfaceStage(uint32_t k, int32_t v) : kind(KedoSurfaceStageTypes(k)), value(v) {}
};

static_assert(sizeof(KedoRenderState) == 8 && sizeof(KedoSurfaceStage) == 8);
