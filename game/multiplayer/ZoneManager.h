// The zones and turret sites of conquest maps, read from the world file's items. (Stand-in: zones
// and sites are recorded as the loader gives them; nothing is captured, built or drawn yet.)
#pragma once

#include "engine/core/KedoMatrix.h"

// The kind of a zone, as the world's items number it.
enum ZoneType : int {};

class ZoneManager {
public:
    static constexpr int kMaxZones = 20;
    static constexpr int kMaxTurrets = 40;
    static constexpr int kPathText = 256;

    struct Zone {
        ZoneType type{};
        KedoMatrix matrix;
        float radius = 0.0f;
        int id = 0;
        char base1Path[kPathText] = {};
        char base2Path[kPathText] = {};
    };
    struct Turret {
        int type = 0;
        KedoMatrix matrix;
        int owner = 0;
    };

    // 1, or 0 (nothing stored) when 20 zones exist. The path names may be null.
    static int AddZone(ZoneType type, const KedoMatrix& matrix, float radius, int id, char* base1Path,
                       char* base2Path);
    // 1, or 0 (nothing stored) when 40 sites exist.
    static int AddTurret(int type, const KedoMatrix& matrix, int owner);
    // Forgets every zone and site (PostRun 8521).
    static void Release();
    // The squad buttons of a player in a zone match, handed on by the player's controller.
    // (Stand-in: zone matches are not enabled; the presses are only counted.)
    static void SquadCommands(int player, int team, bool regroup, bool breakOut, bool attack, bool hold);
    static inline int squadCommandCalls = 0;

    static int GetZoneCount() { return sZoneCount; }
    static const Zone& GetZone(int i) { return sZones[i]; }
    static int GetTurretCount() { return sTurretCount; }
    static const Turret& GetTurret(int i) { return sTurrets[i]; }

private:
    static Zone sZones[kMaxZones];
    static int sZoneCount;
    static Turret sTurrets[kMaxTurrets];
    static int sTurretCount;
};
