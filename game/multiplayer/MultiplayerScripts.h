// The factories of the multiplayer games' scripts. (Stand-in: the multiplayer rules are not written
// yet; each factory builds nothing, so such a game runs without a script.)
#pragma once

class DLLBase;

// clang-format off
#define KEDO_MULTIPLAYER_SCRIPTS(X) \
    X(Multiplayer) X(Multi1) X(Multi2) X(Multi3) X(Multi4) X(Multi5) X(Multi6) X(Multi8) X(Multi9) \
    X(Multi10) X(Multi12) X(Multi13) X(Multi14) X(Multi15) X(Multi17)
// clang-format on

#define KEDO_DECLARE_BUILD_MISSION(Level) DLLBase* Level##BuildMission();
KEDO_MULTIPLAYER_SCRIPTS(KEDO_DECLARE_BUILD_MISSION)
#undef KEDO_DECLARE_BUILD_MISSION
