// The regions' and region lists' mission hooks, and what region lists read of the units: those
// near a point that an AI or a local player drives, whether a handle still names an object, and a
// unit's team.
#pragma once

class RegionFeature {
public:
    static constexpr int kPostRunKey = 324235;
    static constexpr int kRegionListsKey = 123;

    // Adds the hooks and the units' queries (once; a second call changes nothing).
    static void Register();
    // Releases every listed region.
    static void PostRun();
};
