// The art report: texture memory used by a mission, measured from its load to the end of its run.
#include "platform/loadreport/ArtInfo.h"

#include "host/os/OS.h"

int32_t ArtInfo::sInitialMemory = 0;

namespace {
ArtInfo::Sources gSources;

const char* MissionName() {
    const char* name = gSources.missionName ? gSources.missionName() : nullptr;
    return name ? name : "";
}
} // namespace

void ArtInfo::SetSources(const Sources& sources) {
    gSources = sources;
}

void ArtInfo::PreLoad() {
    host::os::Note("ART: Begin Mission %s\n", MissionName());
    sInitialMemory = gSources.totalTextureMemory ? gSources.totalTextureMemory() : 0;
    if (gSources.resetPeakTextureMemory) gSources.resetPeakTextureMemory();
}

void ArtInfo::PostRun() {
    host::os::Note("ART: End Mission %s\n", MissionName());
    int32_t peak = gSources.peakTextureMemory ? gSources.peakTextureMemory() : 0;
    // 64-bit difference: a peak below the starting total must not wrap.
    int64_t used = int64_t(peak) - sInitialMemory;
    host::os::Note("ART: Total mission texture memory %dK\n", int(used / 1024));
    if (used <= kBudget)
        host::os::Note("ART: Underbudget by %dK\n", int((kBudget - used) / 1024));
    else
        host::os::Report("ART: Overbudget by %dK\n", int((used - kBudget) / 1024));
}
