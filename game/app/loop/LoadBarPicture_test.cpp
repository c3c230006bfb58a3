// Pictures of the loading screen on the demo disc, drawn by the console video device on the
// offscreen OpenGL back end and compared with tests/golden/<name>.png (written there instead when
// KEDO_UPDATE_GOLDEN=1). A machine where the offscreen context cannot start fails these tests.
#include "game/app/loop/LoadBar.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameWorlds.h"
#include "game/views/Draw2DUtil.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/gx/GLPng.h"
#include "host/gx/PictureCompare_test.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef KEDO_GOLDEN_DIR
#error "KEDO_GOLDEN_DIR must name the folder of the golden pictures"
#endif
#ifndef KEDO_DEMO_DISC
#error "KEDO_DEMO_DISC must name the demo disc folder"
#endif

namespace {

class LoadBarPictureTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        host::os::Init();
        // Retraces come as soon as they are waited for.
        host::os::SetDeterministic(true);
        sStarted = host::gx::StartDisplay(host::gx::Display::Headless, sError);
        KedoStartup::InitEngine();
    }
    static void TearDownTestSuite() {
        if (sStarted) host::gx::StopDisplay();
        sStarted = false;
        host::os::SetDeterministic(false);
    }

    void SetUp() override {
        ASSERT_TRUE(sStarted) << "no offscreen OpenGL context: " << sError;
        ASSERT_TRUE(host::dvd::Mount(KEDO_DEMO_DISC));
        KedoFile::ClearPaths();
        KedoFile::AddPath("Addon", true);
        KedoFile::AddPath("Data", true);
        KedoFile::AddPath(".", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        gameSimWorld = new GameSimWorld("");
        Draw2DUtil::Init();
        LoadBar::Init();
        LoadBar::ResetDisc();
    }
    void TearDown() override {
        LoadBar::Done();
        Draw2DUtil::Done();
        if (gameSimWorld) gameSimWorld->Release();
        gameSimWorld = nullptr;
        if (gameVisWorld) gameVisWorld->Release();
        gameVisWorld = nullptr;
        if (VarSys::sysInit) VarSys::Done();
        KedoFile::ClearPaths();
        host::dvd::Unmount();
    }

    // Lets the presented frame reach the screen, then compares it with the golden picture.
    static void ExpectGolden(const std::string& name) {
        host::vi::WaitForRetrace();
        host::vi::WaitForRetrace();
        std::vector<uint32_t> picture;
        int width = 0, height = 0;
        ASSERT_TRUE(host::gx::GrabPicture(picture, width, height)) << "nothing was presented";
        std::string error;
        const std::string golden = std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
        const char* update = std::getenv("KEDO_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(host::gx::WritePng(golden, picture, width, height, error)) << error;
            return;
        }
        const std::string shot = testing::TempDir() + name + ".png";
        ASSERT_TRUE(host::gx::WritePng(shot, picture, width, height, error)) << error;
        EXPECT_TRUE(picturetest::MatchesGolden(shot, golden)) << "this run's picture: " << shot;
    }

    static inline bool sStarted = false;
    static inline std::string sError;
};

} // namespace

TEST_F(LoadBarPictureTest, TheDemoMissionsBackdropWithTheBarThreeEighthsIn) {
    LoadBar::SetBackdropFromMission("demo.wld");
    ASSERT_NE(LoadBar::GetBackdrop(), nullptr);
    ASSERT_NE(LoadBar::GetBarImage(), nullptr);
    EXPECT_EQ(LoadBar::GetBackdrop()->GetWidth(), 512);
    LoadBar::Start("Loading");
    for (int step = 0; step < 3; ++step) LoadBar::Advance(1, step == 0 ? 8 : 0);
    EXPECT_EQ(LoadBar::GetPixel(), 96);
    ExpectGolden("loadbar_demo_three_eighths");
}

TEST_F(LoadBarPictureTest, TheDiscWaitSpinnerOverTheMultiplayerBackdrop) {
    LoadBar::SetBackdropFromMission("multi01.wld");
    EXPECT_STREQ(LoadBar::GetBackName(), "loadingscreen9.tga");
    LoadBar::PrepCD();
    ASSERT_NE(LoadBar::GetDiscTexture(), nullptr);
    // The disc's picture carries a separate alpha image.
    EXPECT_NE(LoadBar::GetDiscTexture()->GetAlphaTexObj(), nullptr);
    // Five 0.05 s frames: the disc has turned by two steps.
    for (int frame = 0; frame < 5; ++frame) LoadBar::SpinCD();
    EXPECT_EQ(LoadBar::GetDiscCycle(), 2);
    ExpectGolden("loadbar_disc_spinner");
}
