/*
 * Hands out region lists from a fixed static array. An id is the array index plus one, which
 * leaves 0 to mean no list, and sCount marks how many slots are taken. Slots are not reused
 * singly; only Release frees them, together.
 */
#include "game/ai/RegionLists.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/RegionList.h"
#include "host/os/OS.h"

int RegionLists::sCount = 0;

RegionList& RegionLists::Record(int index) {
    static RegionList records[kMaxLists];
    return records[index];
}

int RegionLists::CreateRegionList(const char* regionName, bool excludePlayers, bool excludeGrouped) {
    if (sCount >= kMaxLists) {
        host::os::Report("region lists: all %d are in use; no list for '%s'\n", kMaxLists,
                         regionName ? regionName : "");
        return 0;
    }
    Record(sCount).Watch(CalcStrID(regionName ? regionName : "", 0), excludePlayers, excludeGrouped);
    return ++sCount;
}

RegionList* RegionLists::GetRegionList(int id) {
    return id >= 1 && id <= sCount ? &Record(id - 1) : nullptr;
}

void RegionLists::DestroyRegionList(int id) {
    // The slot keeps its place so that later ids stay valid.
    if (RegionList* list = GetRegionList(id)) list->Release();
}

void RegionLists::Update(float) {
    for (int i = 0; i < sCount; ++i) Record(i).Update();
}

void RegionLists::Release() {
    for (int i = 0; i < sCount; ++i) Record(i).Release();
    sCount = 0;
}
