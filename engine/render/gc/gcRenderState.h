// Fixed-function state of the console driver: the 59 numbered render states with their defaults
// and the record of those that differ, applied with the fewest hardware calls; the texture-stage
// manager shared by every pass of one draw; fog; filters that drop repeated settings. The stage
// lists are translated in gcTextureStages, the passes of a draw are gcDrawPasses'.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoSurface;

// The specular switch, the ambient colour of lit draws and the alpha-blend switch, as last set.
inline uint8_t gSpeculareEnableFlag = 0;
inline KedoColor gAmbientColor{0, 0, 0, 255};
inline uint8_t gGC_AlphaBlendEnableFlag = 1;

// Render states by number.
constexpr uint32_t kRenderStateCount = 59;
constexpr uint32_t kRenderStateCull = 1;
constexpr uint32_t kRenderStateZEnable = 3;
constexpr uint32_t kRenderStateZWrite = 7;
constexpr uint32_t kRenderStateAlphaTest = 8;
constexpr uint32_t kRenderStateSrcBlend = 10;
constexpr uint32_t kRenderStateDstBlend = 11;
constexpr uint32_t kRenderStateZFunc = 12;
constexpr uint32_t kRenderStateAlphaRef = 13;
constexpr uint32_t kRenderStateAlphaFunc = 14;
constexpr uint32_t kRenderStateAlphaBlend = 16;
constexpr uint32_t kRenderStateFog = 17;
constexpr uint32_t kRenderStateSpecular = 18;
constexpr uint32_t kRenderStateFogColor = 20;
constexpr uint32_t kRenderStateFogMode = 21;
constexpr uint32_t kRenderStateFogStart = 22;
constexpr uint32_t kRenderStateFogEnd = 23;
constexpr uint32_t kRenderStateLighting = 38; // gates the hardware lights
constexpr uint32_t kRenderStateAmbient = 39;
// A kind without a default.
constexpr uint32_t kNoDefault = 0xFFFFFFFFu;

// Applies one state and records it (kinds past the table are ignored).
void SetRenderState(uint32_t state, uint32_t value);
// The value last set (0 for kinds past the table).
uint32_t GetRenderState(uint32_t state);
// Makes the hardware match a list ended by kind 0: the listed kinds take the list's values, every
// other kind its default. Null is taken as the empty list.
void SetRenderStates(const KedoRenderState* list);
// Changes the defaults; nothing reaches the hardware until the next SetRenderStates.
void SetDefaultRenderState(const KedoRenderState* list);
// At device construction: the table's defaults, each applied.
void SetupDefaultRenderState();
// The default of a kind (kNoDefault for none).
uint32_t GetDefaultRenderState(uint32_t state);
// Kinds whose current value differs from their default.
int GetNonDefaultStateCount();
// Copy clear colour := the fog colour, clear depth 0xFFFFFF (at each presentation).
void ResetCopyClearColor();
// The camera's depth range for fog; re-applies fog while it is on when the range changes.
void SetupGamecubeFog(float nearZ, float farZ);
// Every cached setting, filter and the stage manager back to power-on, then the defaults set up
// again (tests, and the device's construction).
void gcResetRenderStates();
// The hardware was set outside the filters and the numbered states (a 2D overlay): every filter
// forgets what it last sent, and culling, depth, the blend switch and fog are taken as unknown until
// they are set again, so the renderer's next calls and state list reach the hardware instead of
// being dropped as repeats.
void gcForgetHardwareState();
// Hardware calls the state module has made so far (tests compare counts).
uint32_t gcRenderStateCalls();
// Counts one hardware call made on the state module's behalf (the texture stages and the passes of
// a draw count theirs here too).
void gcCountRenderStateCall();

// The texture-stage manager: which hardware stage, texture-matrix slot and texture coordinate each
// engine stage uses, the texture map of each hardware stage, and the counters of one draw.
struct gcStageManager {
    static constexpr int kMaxStages = 16;
    static constexpr uint32_t kIdentitySlot = 60;
    static constexpr uint32_t kNoMap = 8;
    static constexpr uint32_t kNoCoord = 8;
    static constexpr int kMaxCoords = 8;
    static constexpr int kMaxMaps = 8;
    static constexpr int kMaxTexMatrices = 10;

    struct Coord {
        uint32_t hwStage;
        uint32_t texMatrix; // a texture-matrix slot n (hardware matrix 30 + 3n), kIdentitySlot for none
        uint32_t spare;     // the texture coordinate
    };
    Coord coords[kMaxStages];
    uint32_t stageMap[kMaxStages]; // texture map of each hardware stage
    int engineStages;              // the next engine stage
    int hwStages;                  // TEV stages used
    int texGens;                   // texture coordinates used
    uint32_t nextMap;              // texture maps used, 0 to 8
    int spare;                     // texture matrices used, 0 to 10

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
    // The next free texture coordinate; kNoCoord once all eight are taken.
    uint32_t TakeCoord() {
        if (texGens >= kMaxCoords) return kNoCoord;
        return uint32_t(texGens++);
    }
    // The next TEV stage, or -1 when all 16 are used.
    int TakeTevStage() { return hwStages < kMaxStages ? hwStages++ : -1; }
    // The next texture-matrix slot, or kIdentitySlot once ten are used.
    uint32_t TakeTexMatrix() {
        if (spare >= kMaxTexMatrices) return kIdentitySlot;
        return uint32_t(spare++);
    }
};
inline gcStageManager g_stageManager;

// Where the camera finds a surface's texture objects (the colour one, or the separate alpha one);
// null for none. Set by the console surfaces; until then surfaces bind no texture.
namespace host::gx {
struct TexObj;
}
using gcSurfaceTexObjFn = host::gx::TexObj* (*)(KedoSurface* surface, bool alpha);
inline gcSurfaceTexObjFn gcSurfaceTexObj = nullptr;

// Filters that call the graphics library only when the setting changes.
void _GXSetNumTexGens(uint8_t count);
void _GXSetNumTevStages(uint8_t count);
void _GXSetNumChans(uint8_t count);
void _GXSetChanCtrl(uint32_t channel, bool enable, uint32_t ambientSource, uint32_t materialSource,
                    uint32_t lightMask, uint32_t diffuse, uint32_t attenuation);
void _GXSetChanMatColor(uint32_t channel, KedoColor colour);
void _GXSetChanAmbColor(uint32_t channel, KedoColor colour);
void _GXSetTexCoordGen2(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix, bool normalise,
                        uint32_t postMatrix);
void _GXSetTexCoordGen(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix);
