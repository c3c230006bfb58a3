// Each mission's texture-memory use against the 8 MB budget, reported on the debug output.
// PreLoad and PostRun are the mission's phase hooks (key 349); the renderer's texture-memory
// accounting and the mission's file name reach this layer through the sources set at start-up.
#pragma once

#include <cstdint>

class ArtInfo {
public:
    static constexpr int32_t kBudget = 0x800000;
    static constexpr int kHookKey = 349;

    struct Sources {
        const char* (*missionName)() = nullptr;
        int32_t (*totalTextureMemory)() = nullptr;
        int32_t (*peakTextureMemory)() = nullptr;
        void (*resetPeakTextureMemory)() = nullptr;
    };
    static void SetSources(const Sources& sources);

    static int32_t sInitialMemory;

    static void PreLoad();
    static void PostRun();
};
