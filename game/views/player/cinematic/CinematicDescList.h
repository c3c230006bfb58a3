// The mission's described cut-scenes, read once per mission load from the cinematic file named
// after the world (the world's name up to its first dot, then ".CIN"). The file is optional.
//
//   Cinematic() {
//       Name("intro");
//       Shot() { Position("cam_path"); Focus("enemy1"); <position kind>(1); }
//   }
//
// The keys are matched case-blind; the two kinds and the two offset paths of a shot are keys known
// only by the CRC of their name.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "game/views/player/cinematic/CinematicDesc.h"

class FScope;

class CinematicDescList {
public:
    static constexpr unsigned int kCinematic = CalcLowerCRC("cinematic", 0);
    static constexpr unsigned int kPositionOffsetPath = 0xe3e8a140;
    static constexpr unsigned int kFocusOffsetPath = 0xfce0434a;
    static constexpr unsigned int kPositionKind = 0xaae001f7;
    static constexpr unsigned int kFocusKind = 0x3ed83b3c;

    // Empties the list and reads the world's cinematic file; a missing file leaves it empty.
    void Load(const char* worldName);
    // The cinematic file of a world: its name up to the first dot (directories included), ".CIN".
    static void FileName(const char* worldName, char* out, std::size_t size);
    // The first description of that name (compared case-sensitively), or null.
    const CinematicDesc* Find(const char* name) const;
    void RemoveAll() { descs.clear(); }
    int GetCount() const { return int(descs.size()); }
    const CinematicDesc& Get(int i) const { return descs[std::size_t(i)]; }

    // The list of the mission being played.
    static CinematicDescList& Mission();

private:
    static void ScopeHandler(FScope* scope);

    std::vector<CinematicDesc> descs;
};
