// The demo disc's mission script: starts the demo's music theme, looping, when the mission is set up.
#pragma once

#include "game/missions/ScriptFeature.h"

class DemoScript : public SPMission {
public:
    static constexpr const char* kTheme = "theme";
    DemoScript();
    void Setup() override;
    void Execute() override;

private:
    bool musicStarted = false;
};

DLLBase* DemoBuildMission();
