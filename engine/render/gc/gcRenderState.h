// The driver's render-state shadows that the camera reads, and the texture-stage manager.
// (Stand-in: the render states are kept in a table without programming the hardware; the full
// state setter and the stage set-up come with the render-state module.)
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"

// The specular switch, the ambient colour of lit draws and the alpha-blend switch, as last set.
inline uint8_t gSpeculareEnableFlag = 0;
inline KedoColor gAmbientColor{0, 0, 0, 255};
inline uint8_t gGC_AlphaBlendEnableFlag = 0;

// Render states by number; 3 is the depth test, 38 gates the hardware lights.
constexpr uint32_t kRenderStateZEnable = 3;
constexpr uint32_t kRenderStateLighting = 38;
uint32_t GetRenderState(uint32_t state);
void SetRenderState(uint32_t state, uint32_t value);
// Back to the power-on values (tests).
void gcResetRenderStates();

// The texture-stage manager: which hardware stage, texture-matrix slot and texture map each engine
// stage uses, and the counts the draw programs.
struct gcStageManager {
    static constexpr int kMaxStages = 16;
    static constexpr uint32_t kIdentitySlot = 60;
    static constexpr uint32_t kNoMap = 8;

    struct Coord {
        uint32_t hwStage;
        uint32_t texMatrix; // a texture-matrix slot, kIdentitySlot for none
        uint32_t spare;
    };
    Coord coords[kMaxStages];
    uint32_t stageMap[kMaxStages]; // texture map of each hardware stage
    int engineStages;
    int hwStages;
    int texGens;
    uint32_t nextMap; // 0 to 8
    int spare;

    gcStageManager() { Reset(); }
    void Reset() {
        for (Coord& c : coords) c = Coord{0, kIdentitySlot, 0};
        for (uint32_t& m : stageMap) m = kNoMap;
        engineStages = hwStages = texGens = spare = 0;
        nextMap = 0;
    }
    // The next free texture map; kNoMap once all eight are taken.
    uint32_t TakeMap() {
        if (nextMap >= kNoMap) return kNoMap;
        return nextMap++;
    }
};
inline gcStageManager g_stageManager;

// Where the camera finds a surface's texture objects (the colour one, or the separate alpha one);
// null for none. Set by the console surfaces; until then surfaces bind no texture.
namespace host::gx {
struct TexObj;
}
class KedoSurface;
using gcSurfaceTexObjFn = host::gx::TexObj* (*)(KedoSurface* surface, bool alpha);
inline gcSurfaceTexObjFn gcSurfaceTexObj = nullptr;
