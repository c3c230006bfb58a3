#include "game/app/loop/LoadBar.h"

#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "host/dvd/DVD.h"
#include "platform/disc/DVDErr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Backdrop(const char* mission) {
    char out[260];
    LoadBar::BackdropName(mission, out, sizeof out);
    return out;
}

class LoadBarTest : public LoopTest {};

} // namespace

TEST(LoadBarBackdrop, NameFromTheMission) {
    EXPECT_EQ(Backdrop(""), "loadingscreen9.tga");
    EXPECT_EQ(Backdrop(nullptr), "loadingscreen9.tga");
    EXPECT_EQ(Backdrop("multi03.wld"), "loadingscreen9.tga");
    EXPECT_EQ(Backdrop("vultimate.wld"), "loadingscreen9.tga"); // "ulti" anywhere
    // The character before the first point goes with the extension: a trailing digit is lost.
    EXPECT_EQ(Backdrop("misn04.wld"), "misn0_loadscreen.tga");
    EXPECT_EQ(Backdrop("demo.wld"), "dem_loadscreen.tga");
    EXPECT_EQ(Backdrop(".wld"), "_loadscreen.tga");
    EXPECT_EQ(Backdrop("noextension"), "noextensio_loadscreen.tga");
    char tiny[8];
    LoadBar::BackdropName("averyveryverylongname.wld", tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny), "averyve"); // cut to the buffer, terminated
}

TEST(LoadBarProgress, TwoHundredFiftySixthsOfTheTotal) {
    struct Case {
        int done, total, expected;
    } cases[] = {
        {0, 5, 0},
        {1, 5, 51},
        {4, 5, 204},
        {5, 5, 256},
        {3, 25, 30},
        {7, 8, 224},
        {0, 0, 0},
        {3, 0, 0}, // no total yet
        {1000000000, 2000000000, 128},
        {2000000000, 2000000000, 256}, // no overflow on the way
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadBar::Progress(c.done, c.total), c.expected) << c.done << "/" << c.total;
}

TEST_F(LoadBarTest, RedrawsOnlyWhenTheProgressPixelMoves) {
    StartWorlds();
    LoadBar::Init();
    LoadBar::Start("Loading");
    EXPECT_STREQ(LoadBar::GetText(), "Loading");
    int redraws = LoadBar::GetRedraws();
    int blits = gcVideo::blits;
    LoadBar::Advance(0, 5); // p = 0: drawn once
    EXPECT_EQ(LoadBar::GetPixel(), 0);
    EXPECT_EQ(LoadBar::GetRedraws(), redraws + 1);
    EXPECT_EQ(gcVideo::blits, blits + 1);
    LoadBar::Advance(0, 0);
    LoadBar::Advance(0, 0);
    EXPECT_EQ(LoadBar::GetRedraws(), redraws + 1);
    LoadBar::Advance(1, 0); // 256 * 1 / 5 = 51
    EXPECT_EQ(LoadBar::GetPixel(), 51);
    EXPECT_EQ(LoadBar::GetRedraws(), redraws + 2);
    LoadBar::Advance(4, 0);
    EXPECT_EQ(LoadBar::GetPixel(), 256);
    EXPECT_EQ(LoadBar::GetCurrent(), 5);
    EXPECT_EQ(LoadBar::GetMaximum(), 5);
    LoadBar::Done();
}

TEST_F(LoadBarTest, ARedrawLeavesTheBarStatesOnTheCameraNotAsTheDevicesDefaults) {
    StartWorlds();
    LoadBar::Init();
    LoadBar::Start("Loading");
    const int lists = gcVideo::stateLists;
    LoadBar::Advance(1, 4);
    // Blending, depth test and fog off, no culling, factors one and zero (the presentation turns
    // depth writes back on for its copy).
    const uint32_t expected[][2] = {{16, 0}, {10, 2}, {11, 1}, {3, 0}, {1, 1}, {17, 0}};
    for (const auto& e : expected) EXPECT_EQ(GetRenderState(e[0]), e[1]) << "render state " << e[0];
    EXPECT_EQ(gcVideo::stateLists, lists);
    EXPECT_EQ(GetDefaultRenderState(3), 1u);
    LoadBar::Done();
}

TEST_F(LoadBarTest, MissingPicturesAreReportedAndNothingBreaks) {
    StartWorlds(); // a disc without any of the loading screen's pictures
    const int blits = gcVideo::blits;
    testing::internal::CaptureStderr();
    LoadBar::Init();
    LoadBar::SetBackdropFromMission("misn04.wld");
    LoadBar::Start("Loading");
    LoadBar::Advance(1, 2);
    LoadBar::PrepCD();
    LoadBar::SpinCD();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* name : {"\"loadingbar.tga\"", "\"misn0_loadscreen.tga\"", "\"RotatingDisc.gct\""})
        EXPECT_NE(err.find(std::string("LoadBar: cannot load the picture ") + name), std::string::npos)
            << err;
    EXPECT_EQ(LoadBar::GetBarImage(), nullptr);
    EXPECT_EQ(LoadBar::GetBackdrop(), nullptr);
    EXPECT_EQ(LoadBar::GetDiscTexture(), nullptr);
    EXPECT_STREQ(LoadBar::GetBackName(), "misn0_loadscreen.tga");
    // The loading screen and the spinner frame are still presented, without the pictures.
    EXPECT_EQ(gcVideo::blits, blits + 2);
    LoadBar::Done();
}

TEST_F(LoadBarTest, NoTotalAndLongTexts) {
    StartWorlds();
    LoadBar::Init();
    LoadBar::Start(std::string(1000, 'x').c_str());
    EXPECT_EQ(std::string(LoadBar::GetText()).size(), size_t(LoadBar::kTextChars));
    LoadBar::Advance(3, 0); // nothing to divide by: drawn as 0, no fault
    EXPECT_EQ(LoadBar::GetPixel(), 0);
    LoadBar::Done();
}

TEST(LoadBarDisc, AtlasCells) {
    struct Case {
        int cycle;
        float u0, u1, v0, v1;
    } cases[] = {{0, 0.0f, 0.25f, 0.0f, 0.25f},
                 {5, 0.25f, 0.5f, 0.25f, 0.5f},
                 {15, 0.75f, 1.0f, 0.75f, 1.0f},
                 {3, 0.75f, 1.0f, 0.0f, 0.25f},
                 {12, 0.0f, 0.25f, 0.75f, 1.0f},
                 {16, 0.0f, 0.25f, 1.0f, 1.25f}}; // the last step: below the atlas, wrapping onto cell 0
    for (const Case& c : cases) {
        float uv[4];
        LoadBar::DiscCell(c.cycle, uv);
        EXPECT_FLOAT_EQ(uv[0], c.u0) << c.cycle;
        EXPECT_FLOAT_EQ(uv[1], c.u1) << c.cycle;
        EXPECT_FLOAT_EQ(uv[2], c.v0) << c.cycle;
        EXPECT_FLOAT_EQ(uv[3], c.v1) << c.cycle;
    }
}

TEST_F(LoadBarTest, TheSpinnerTurnsOnlyOverA512Backdrop) {
    StartWorlds();
    LoadBar::ResetDisc();
    SURFACE_CONTEXT ctx{};
    KedoSurface* small = gameVisWorld->GetVideo()->MakeSurface(256, 256, ctx);
    KedoSurface* wide = gameVisWorld->GetVideo()->MakeSurface(512, 256, ctx);
    KedoSurface* square = gameVisWorld->GetVideo()->MakeSurface(512, 512, ctx);
    ASSERT_TRUE(small && wide && square);
    for (int i = 0; i < 10; ++i) {
        RenderDisc(small, 0.05f, 0);
        RenderDisc(wide, 0.05f, 0);
        RenderDisc(nullptr, 0.05f, 0);
    }
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    // A step each time the timer passes 0.1 s: two 0.05 s frames only reach it.
    RenderDisc(square, 0.05f, 0);
    RenderDisc(square, 0.05f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    RenderDisc(square, 0.05f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 1);
    // The cycle runs 0 to 16, then starts again.
    for (int expected = 2; expected <= 16; ++expected) {
        RenderDisc(square, 0.1f, 0);
        ASSERT_EQ(LoadBar::GetDiscCycle(), expected);
    }
    RenderDisc(square, 0.1f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    RenderDisc(square, 5.0f, 2); // only a ready drive turns the disc
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    small->Release();
    wide->Release();
    square->Release();
}

TEST_F(LoadBarTest, WaitingForTheDriveDrawsOnlyWhileItIsInError) {
    StartWorlds();
    LoadBar::Init();
    SURFACE_CONTEXT ctx{};
    KedoSurface* small = gameVisWorld->GetVideo()->MakeSurface(256, 256, ctx);
    ASSERT_TRUE(small);
    int blits = gcVideo::blits;
    LoadBar::WaitCD(); // ready: nothing is drawn
    EXPECT_EQ(gcVideo::blits, blits);
    host::dvd::InjectDriveState(host::dvd::kStateCoverOpen);
    // Over a backdrop the spinner does not draw on, it does not wait for the drive either.
    RenderDisc(small, 0.05f, 0);
    EXPECT_EQ(DVDErr::GetLastDVDState(), 0);
    LoadBar::WaitCD(); // the cover is open: a frame is presented (no backdrop: no disc, no wait)
    EXPECT_EQ(gcVideo::blits, blits + 1);
    host::dvd::InjectDriveState(host::dvd::kStateEnd);
    small->Release();
    LoadBar::Done();
}
