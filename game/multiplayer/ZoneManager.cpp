/*
 * Keeps the zones and turret sites of a map in two fixed tables that every caller shares. Entries
 * are appended in the order they are added, and a full table turns the next one away with 0.
 */
#include "game/multiplayer/ZoneManager.h"

#include <cstdio>

ZoneManager::Zone ZoneManager::sZones[kMaxZones];
int ZoneManager::sZoneCount = 0;
ZoneManager::Turret ZoneManager::sTurrets[kMaxTurrets];
int ZoneManager::sTurretCount = 0;

int ZoneManager::AddZone(ZoneType type, const KedoMatrix& matrix, float radius, int id, char* base1Path,
                         char* base2Path) {
    if (sZoneCount >= kMaxZones) return 0;
    Zone& zone = sZones[sZoneCount++];
    zone.type = type;
    zone.matrix = matrix;
    zone.radius = radius;
    zone.id = id;
    std::snprintf(zone.base1Path, sizeof zone.base1Path, "%s", base1Path ? base1Path : "");
    // A null path becomes an empty one, and a long one is cut to 255 characters plus the
    // terminator.
    std::snprintf(zone.base2Path, sizeof zone.base2Path, "%s", base2Path ? base2Path : "");
    return 1;
}

int ZoneManager::AddTurret(int type, const KedoMatrix& matrix, int owner) {
    if (sTurretCount >= kMaxTurrets) return 0;
    sTurrets[sTurretCount++] = Turret{type, matrix, owner};
    return 1;
}

// Only the counts are reset; the next additions overwrite the old entries in full.
void ZoneManager::Release() {
    sZoneCount = 0;
    sTurretCount = 0;
}

void ZoneManager::SquadCommands(int, int, bool, bool, bool, bool) {
    ++squadCommandCalls;
}
