// A described cut-scene of the mission's cinematic file: a name and its shots in file order.
#pragma once

#include <vector>

#include "game/views/player/cinematic/CinematicShotDesc.h"

class FScope;

class CinematicDesc {
public:
    static constexpr int kNameChars = 32;

    // Reads one "Cinematic" scope; texts longer than the fields hold are cut and reported with the
    // file's name.
    void ScopeHandler(FScope* scope, const char* fileName);

    std::vector<CinematicShotDesc> shots;
    char name[kNameChars] = {};
};
