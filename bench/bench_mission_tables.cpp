// Reading the multiplayer map table at start-up: a "MultiplayerButtons.cfg" of 30 maps, each with
// its texts, game parameters and 12 vehicle configurations, parsed and run through the handler.
#include "bench/BenchDisc.h"
#include "engine/config/FScope.h"
#include "engine/core/KedoFile.h"
#include "game/shell/BonusManager.h"
#include "game/shell/MissionDesc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Writes a multiplayer map table as text and times how fast the config parser and its handler turn
// it into mission descriptions. The text is generated once, put on a bench disc and read again in
// every iteration. Values vary with the map number: the first map gets bonus(1, 0) and
// "deathmatch", the thirtieth bonus(30, 9) and "conquest".
std::string MapTable() {
    static const char* const kModes[] = {"deathmatch", "conquest", "king",      "academy",
                                         "tag",        "race",     "forcepoint"};
    std::string text = "// 30 maps of 12 vehicle configurations\n";
    for (int m = 0; m < MPMissionDesc::kMaxMissions; ++m) {
        const std::string n = std::to_string(m + 1);
        text += "Mission()\n{\n  title(\"multiplayer.maps.map" + n + "\");\n  text2(\"second" + n +
                "\");\n  missionfile(\"multi" + n + ".wld\");\n  text3(\"third" + n + "\");\n  bonus(" +
                std::to_string(m % 31 + 1) + ", " + std::to_string(m % 10) + ");\n  mode(\"" + kModes[m % 7] +
                "\");\n  scorelimit(15, 1);\n  teams(1, 1);\n  timelimit(10, 1);\n  powerups();\n";
        for (int c = 0; c < MultiplayerManager::kConfigs; ++c) {
            const std::string cn = std::to_string(c);
            text +=
                "  playerodf(\"YOV_tank_fighter" + cn + "_multi\", \"YOV_tank_fighter" + cn + "_icon.tga\"";
            // Every third configuration has the optional third argument: 0, 3, 6 and 9 get 1, 4, 7
            // and 2, so both forms are parsed.
            if (c % 3 == 0) text += ", " + std::to_string(c % 8 + 1);
            text += ");\n";
        }
        text += "}\n\n";
    }
    return text;
}

void BM_ReadMultiplayerTable(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count; the statics
    // make the disc and its mount happen only once.
    static BenchDisc disc("mptables");
    static const bool ready = [] {
        const std::string text = MapTable();
        disc.Put("MultiplayerButtons.cfg", text.data(), text.size());
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        return true;
    }();
    (void)ready;
    for (auto _ : state) {
        // Each pass has to start from empty tables, or the count checked below would not show what
        // this pass read.
        ClearMissionTables();
        if (!ProcessConfig("MultiplayerButtons.cfg", MPMissionButtonHandler, true)) std::abort();
        if (MPMissionDesc::Multi_sNumMissions != MPMissionDesc::kMaxMissions) std::abort();
        // This is the last configuration of the last map, so the use reaches the far end of the
        // table.
        benchmark::DoNotOptimize(MPMissionDesc::Multi_sMissionButtonDesc[29].gameParam.configTeams[11]);
    }
}
BENCHMARK(BM_ReadMultiplayerTable)->Unit(benchmark::kMicrosecond);

} // namespace
