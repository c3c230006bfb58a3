// Pick-ups that a unit collects by driving over them: placed by the world file's power-up items and
// by mission scripts. (Stand-in: the pick-ups are recorded with their placement and stay alive until
// the mission ends; none appears in the world or can be collected yet.)
#pragma once

#include "engine/core/KedoVector.h"

class KedoObject;
class Path;

// The kind of a pick-up (health, ammunition, flyer boxes, weapon upgrades ...), as the world's
// items and the scripts number it.
enum PowerupType : int {};

class PowerupManager {
public:
    static constexpr int kMaxPowerups = 100;

    struct Record {
        unsigned int handle = 0;
        PowerupType type{};
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        float respawn = 0.0f;
        const Path* path = nullptr; // moves along it when set; not owned, never read here
        float value = 0.0f;
    };

    // A new pick-up; its handle (never 0), or 0 when 100 are placed already.
    static unsigned int Add(PowerupType type, KedoVector3 position, float respawn, Path* path, float value);
    // A pick-up dropped where the unit stands (it does not come back once taken); its handle, or 0
    // when the table is full or there is no unit.
    static unsigned int Drop(PowerupType type, const KedoObject* unit);
    // True while the pick-up with that handle exists; false for 0 and for handles of none.
    static bool IsAlive(unsigned int handle);
    // The pick-up is taken: it no longer exists. False for a handle of none.
    static bool Take(unsigned int handle);
    // Drops every pick-up (PostRun 741).
    static void Release();

    static int GetCount() { return sCount; }
    static const Record& Get(int i) { return sRecords[i]; }

private:
    static Record sRecords[kMaxPowerups];
    static int sCount;
    static unsigned int sNextHandle;
};
