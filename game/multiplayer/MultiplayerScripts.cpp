/*
 * Defines a BuildMission function for each level in the header's list; both files expand that
 * list, so declarations and definitions stay matched.
 */
#include "game/multiplayer/MultiplayerScripts.h"

#define KEDO_DEFINE_BUILD_MISSION(Level)                                                                     \
    DLLBase* Level##BuildMission() {                                                                         \
        return nullptr;                                                                                      \
    }
KEDO_MULTIPLAYER_SCRIPTS(KEDO_DEFINE_BUILD_MISSION)
#undef KEDO_DEFINE_BUILD_MISSION
