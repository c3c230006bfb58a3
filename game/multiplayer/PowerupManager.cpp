/*
 * Holds the pick-ups in a fixed array whose first sCount records are in use, without gaps. Add
 * appends a record and returns its handle, Drop does so at a unit's position, and IsAlive and Take
 * find records by handle. Handle 0 means no pick-up: Add returns it when the array is full.
 */
#include "game/multiplayer/PowerupManager.h"

#include "engine/scene/objects/KedoObject.h"

PowerupManager::Record PowerupManager::sRecords[kMaxPowerups];
int PowerupManager::sCount = 0;
unsigned int PowerupManager::sNextHandle = 1;

unsigned int PowerupManager::Add(PowerupType type, KedoVector3 position, float respawn, Path* path,
                                 float value) {
    if (sCount >= kMaxPowerups) return 0;
    Record& record = sRecords[sCount++];
    // Handles are never reused within a run, so a script's old handle cannot name a new pick-up.
    record.handle = sNextHandle++;
    // After the counter wraps round, 0 is skipped because it stands for no pick-up.
    if (sNextHandle == 0) sNextHandle = 1;
    record.type = type;
    record.position = position;
    record.respawn = respawn;
    record.path = path;
    record.value = value;
    return record.handle;
}

unsigned int PowerupManager::Drop(PowerupType type, const KedoObject* unit) {
    if (!unit) return 0;
    return Add(type, unit->GetWorldPosition(), 0.0f, nullptr, 1.0f);
}

bool PowerupManager::IsAlive(unsigned int handle) {
    if (handle == 0) return false;
    for (int i = 0; i < sCount; ++i)
        if (sRecords[i].handle == handle) return true;
    return false;
}

bool PowerupManager::Take(unsigned int handle) {
    for (int i = 0; i < sCount; ++i) {
        if (handle == 0 || sRecords[i].handle != handle) continue;
        // Later records move down one place, which keeps their order and closes the gap.
        for (int j = i + 1; j < sCount; ++j) sRecords[j - 1] = sRecords[j];
        sRecords[--sCount] = Record{};
        return true;
    }
    return false;
}

void PowerupManager::Release() {
    // sNextHandle is not reset, so handles continue after a release.
    for (int i = 0; i < sCount; ++i) sRecords[i] = Record{};
    sCount = 0;
}
