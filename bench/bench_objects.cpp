// Reading an object class: a class file with every generic key and 64 effect entries, read through
// the generic class constructor from a file already in memory. No mesh is named, so mesh loading
// is not measured.
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObjectClass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Builds the class file section by section. A key belongs to the last bracketed header before it,
// so the order of the appends decides where each one lands.
std::string EveryKey() {
    std::string text = "[GameObjectClass]\nclassLabel = \"gameobject\"\npointValue = 3\nobjectFlags = 5\n"
                       "targetPriority = 0.5\n";
    // All 21 flags are written as 1 except flagOnlyOne, which is written as 0. It still has to be
    // read like the others.
    for (const char* flag : {"flagNoRadar",
                             "flagInvisible",
                             "flagStrafeTarget",
                             "flagIgnoreObstacle",
                             "flagNoReticle",
                             "flagFlyerControls",
                             "flagStatic",
                             "flagRescuer",
                             "flagImportant",
                             "flagOnlyOne",
                             "flagDirectControls",
                             "flagCastShadow",
                             "flagApplyLeveling",
                             "flagCastStaticShadow",
                             "flagReceiveStaticShadow",
                             "flagReceiveDynamicShadow",
                             "flagNoTargetBox",
                             "flagOrganic",
                             "flagReceiveTerrainLight",
                             "flagReceiveTerrainShadow",
                             "flagWaitForTurret"})
        text += std::string(flag) + (std::string(flag) == "flagOnlyOne" ? " = 0\n" : " = 1\n");
    text += "[Physics]\ncollisionPos = 0 1 0\ncollisionSize = 1 2 3 4\ncollisionGenerator = 1\n"
            "collisionRecipient = 1\napplyDynamics = 0\nmovablePhysics = 0\nbaseSound = \"engine\"\n"
            "baseSoundRangeOverride = 80\nbaseSoundVolumeOverride = 0.5\n[Effects]\n";
    // The text above ends with the [Effects] header, so these entries and the flares after them
    // fall into that section. Numbering starts at 1: entry 7 reads effectObj7 = "hp_fx7" "smoke7"
    // 7.5 2.
    for (int i = 1; i <= 64; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "effectObj%d = \"hp_fx%d\" \"smoke%d\" %d.5 2\n", i, i, i, i);
        text += line;
    }
    for (int i = 1; i <= 8; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "flareObj%d = \"hp_light%d\" 255 200 100 0.5 30\n", i, i);
        text += line;
    }
    return text;
}

void ClassFileReadEveryKey(benchmark::State& state) {
    KedoStartup::InitEngine();
    const std::string text = EveryKey();
    // No path is given; the content comes from the bytes loaded on the next line. This happens
    // once, outside the timed loop, so no disc access is measured.
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(text.data(), int32_t(text.size()));
    for (auto _ : state) {
        GameObjectClass* cls = gGameObjectClass.CreateInstance("benchclass", file);
        benchmark::DoNotOptimize(cls);
        // Every pass creates a class under the same name, so the loader is flushed in between. The
        // clock is stopped meanwhile, which leaves only the creation in the result.
        state.PauseTiming();
        ClassLoader::GetLoader()->Flush();
        state.ResumeTiming();
    }
    state.SetLabel("64 effects, no mesh");
}
BENCHMARK(ClassFileReadEveryKey)->Unit(benchmark::kMicrosecond);

} // namespace
