// The mission scripts' region lists: at most 30, addressed by ids 1 to 30 in the order they were
// made, stepped once per simulation step and all released after each mission.
#pragma once

class RegionList;

class RegionLists {
public:
    static constexpr int kMaxLists = 30;

    // The next free list, watching the region of that name (which need not exist yet); its id, or
    // 0 (reported) when all 30 are in use.
    static int CreateRegionList(const char* regionName, bool excludePlayers, bool excludeGrouped);
    // The list of a created id, else null.
    static RegionList* GetRegionList(int id);
    // Empties a created list; the id stays in use.
    static void DestroyRegionList(int id);
    static void Update(float step);
    static void Release();
    static void Initialize() {}
    static int GetCount() { return sCount; }

private:
    static RegionList& Record(int index);
    static int sCount;
};
