// The split-screen multiplayer view. (Stand-in: its record is registered on layer 0 and its
// functions do nothing.)
#pragma once

#include "game/views/ViewManager.h"

class ViewMultiplayer {
public:
    static void Register() {
        ViewManager::Register(4, "MULTIPLAYER", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};
