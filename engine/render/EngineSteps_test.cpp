// Runs in a program of its own: a static initialiser of this file brings the engine up, before the
// upper steps' own static initialiser may have registered them.
#include "engine/render/EngineSteps.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideoConstructor.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/mesh/MeshLoader.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

std::string gTrace;
bool gWasDown = false;

void Trace(int step) {
    gTrace += std::to_string(step);
}

const unsigned int kEarlyCRC = [] {
    gWasDown = !KedoStartup::startup_called;
    KedoStartup::SetTraceHook(Trace);
    return CalcStrCRC("StaticInitialiser", 0);
}();

TEST(EngineSteps, StaticInitialiserCRCBringsTheWholeEngineUpOnceInOrder) {
    ASSERT_TRUE(gWasDown) << "something brought the engine up before this file's initialiser";
    EXPECT_EQ(gTrace, "12345678");
    EXPECT_STREQ(InvertCRC(kEarlyCRC), "StaticInitialiser");

    // Nothing runs again: not on a later CRC, a surface, a repeated start-up or registration.
    CalcStrCRC("Later", 0);
    KedoStartup::InitEngine();
    RegisterEngineSteps();
    InternalSurface::Startup();
    KedoSurface surface(4, 4, nullptr);
    EXPECT_EQ(gTrace, "12345678");

    // What the steps set up.
    EXPECT_NE(InternalSurface::SurfaceLoader().FindLoaderFor("rock.GCT"), nullptr);
    const KEDOMESH_DRIVER* mesh = InternalMeshLoader::MeshLoader().FindLoaderFor("tank.Msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Load, static_cast<KedoObject* (*)(const char*, const KedoMeshContext*)>(MSH::Load));
    EXPECT_EQ(goAlloc, KedoAllocator::GetGenericAllocator());
    EXPECT_EQ(clsnAlloc, KedoAllocator::GetGenericAllocator());
    EXPECT_EQ(InternalVideo::VideoCreator().GetCount(), 0);

    // The video device's file is what registers the steps.
    NullVideo video;
    EXPECT_EQ(KedoCamera::mVideo, &video);
}

} // namespace
