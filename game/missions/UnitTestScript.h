// The developer's memory check: measures what preloading one object class and creating one object of
// it cost, and writes the figures to the debug output between fixed marker lines.
#pragma once

#include "game/missions/ScriptFeature.h"

class UnitTestScript : public SPMission {
public:
    static constexpr const char* kClass = "unittest";
    static constexpr const char* kPath = "spawn1";
    UnitTestScript();
    void Setup() override;
    void Execute() override;

    // The report's four figures in kilobytes from the free heap (F) and texture memory (T) read
    // before the preload (0), after it (1) and after the object (2).
    static void FormatReport(char* out, int size, int free0, int free1, int free2, int texture0,
                             int texture1);

private:
    bool run = false;
    int handles[2] = {};
};

DLLBase* UnitTestBuildMission();
