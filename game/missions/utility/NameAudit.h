// The names mission scripts ask the world for, kept while --audit-names is on, so that a run can
// list those the world never had: objects (placed, declared in a wave or created at any time),
// paths, path points, regions, cut-scenes, sounds, music cues, ambiences, classes, waves, class
// parts and skies. Off, every call returns at once.
#pragma once

#include <cstdint>
#include <cstdio>

class NameAudit {
public:
    enum Kind {
        kObject,
        kPath,
        kPoint,
        kRegion,
        kCin,
        kSound,
        kMusic,
        kAmbience,
        kClass,
        kWave,
        kPart,
        kSky,
        kKinds
    };

    // Starts keeping names, forgetting any kept before; loads count from the next.
    static void Start();
    static void Stop();
    static bool IsOn() { return sOn; }

    // A script asked for the name; found tells whether the world had it at that moment.
    static void Ask(Kind kind, const char* name, bool found) {
        if (sOn) Record(kind, name, found);
    }
    // A path point ("<path>:<n>").
    static void AskPoint(const char* path, int n, bool found);
    // A part of a class ("<class>:<part>").
    static void AskPart(const char* cls, const char* part, bool found);
    // A part of the unit's class.
    static void AskPartOf(const class GameObject* unit, const char* part, bool found);
    // The world has a name (by its lower-case CRC): an object placed or created, a wave member or
    // a wave declared.
    static void Present(Kind kind, unsigned int crc);
    // A load of the mission begins.
    static void NewLoad();
    // Prints "audit missing <kind> <name> first <R>:<T>" for each name never present, in the order
    // first asked, then "audit end <count>"; answers the count.
    static int Report(std::FILE* out);

private:
    static void Record(Kind kind, const char* name, bool found);
    static inline bool sOn = false;
};
