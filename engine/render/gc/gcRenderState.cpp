// Render-state shadows (stand-in table).
#include "engine/render/gc/gcRenderState.h"

namespace {
constexpr uint32_t kStateCount = 256;
uint32_t gStates[kStateCount];

void Defaults() {
    for (uint32_t& s : gStates) s = 0;
    gStates[kRenderStateZEnable] = 1;
    gStates[kRenderStateLighting] = 1;
}

struct Init {
    Init() { Defaults(); }
} gInit;
} // namespace

uint32_t GetRenderState(uint32_t state) {
    return state < kStateCount ? gStates[state] : 0;
}

void SetRenderState(uint32_t state, uint32_t value) {
    if (state < kStateCount) gStates[state] = value;
}

void gcResetRenderStates() {
    Defaults();
    gSpeculareEnableFlag = 0;
    gAmbientColor = KedoColor{0, 0, 0, 255};
    gGC_AlphaBlendEnableFlag = 0;
    g_stageManager.Reset();
}
