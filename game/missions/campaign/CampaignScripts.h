// The factories of the campaign missions' scripts, one per level: each builds its level's script,
// or answers null when memory runs out (the mission then runs without a script).
#pragma once

class DLLBase;

// clang-format off
#define KEDO_CAMPAIGN_SCRIPTS(X) \
    X(Tervo1) X(Tervo2) X(Tervo3) X(Quilm1) X(Quilm2) X(Quilm3) X(Dravik1) X(Dravik2) X(Dravik3) \
    X(Ulvenn1) X(Ulvenn2) X(Ulvenn3) X(Asteroid1) X(Sarnoth1) X(Sarnoth2) X(Sarnoth3)
// clang-format on

#define KEDO_DECLARE_BUILD_MISSION(Level) DLLBase* Level##BuildMission();
KEDO_CAMPAIGN_SCRIPTS(KEDO_DECLARE_BUILD_MISSION)
#undef KEDO_DECLARE_BUILD_MISSION
