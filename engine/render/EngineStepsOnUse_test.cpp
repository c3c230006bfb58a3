// Each case runs in a child process of its own, in which the engine is still down: the first use of
// an engine service must bring it up, whichever service it is.
#include "engine/render/EngineSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

std::string gTrace;

void Trace(int step) {
    gTrace += std::to_string(step);
}

// Runs `first` with the engine down and ends the process: status 0 when it brought the whole
// engine up once and in order.
template <class F>
[[noreturn]] void StartsOn(F first) {
    if (KedoStartup::startup_called) {
        std::fprintf(stderr, "the engine was up before the first use\n");
        std::exit(2);
    }
    KedoStartup::SetTraceHook(Trace);
    first();
    KedoStartup::InitEngine();
    CalcStrCRC("again", 0);
    // The device's file registered the steps; it must be linked for them to run at all.
    NullVideo video;
    if (gTrace != "12345678") {
        std::fprintf(stderr, "steps ran as \"%s\"\n", gTrace.c_str());
        std::exit(1);
    }
    std::exit(0);
}

TEST(EngineStepsOnUse, NameCRC) {
    EXPECT_EXIT(StartsOn([] { CalcStrCRC("first", 0); }), testing::ExitedWithCode(0), "");
}

TEST(EngineStepsOnUse, Surface) {
    EXPECT_EXIT(StartsOn([] { KedoSurface surface(8, 8, nullptr); }), testing::ExitedWithCode(0), "");
}

TEST(EngineStepsOnUse, SurfaceLoaderStartup) {
    EXPECT_EXIT(StartsOn([] { InternalSurface::Startup(); }), testing::ExitedWithCode(0), "");
}

TEST(EngineStepsOnUse, MeshEntity) {
    EXPECT_EXIT(StartsOn([] {
                    KedoEntity* entity = new (false) KedoEntity("missing.msh", nullptr);
                    if (entity) entity->Release();
                }),
                testing::ExitedWithCode(0), "");
}

} // namespace
