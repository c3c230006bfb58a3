#include "game/app/loop/LoadBar.h"

#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/loop/LoopTestFixture_test.h"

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
    } cases[] = {
        {0, 0.0f, 0.25f, 0.0f, 0.25f}, {5, 0.25f, 0.5f, 0.25f, 0.5f}, {15, 0.75f, 1.0f, 0.75f, 1.0f}};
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
    KedoSurface* square = gameVisWorld->GetVideo()->MakeSurface(512, 512, ctx);
    ASSERT_TRUE(small && square);
    for (int i = 0; i < 10; ++i) RenderDisc(small, 0.05f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    // A step every 0.1 s (the timer must pass it), staying inside the sixteen cells.
    RenderDisc(square, 0.05f, 0);
    RenderDisc(square, 0.05f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 0);
    RenderDisc(square, 0.05f, 0);
    EXPECT_EQ(LoadBar::GetDiscCycle(), 1);
    for (int i = 0; i < 200; ++i) {
        RenderDisc(square, 0.11f, 0);
        ASSERT_LT(LoadBar::GetDiscCycle(), 16);
    }
    int before = LoadBar::GetDiscCycle();
    RenderDisc(square, 5.0f, 2); // a drive error does not turn the disc
    EXPECT_EQ(LoadBar::GetDiscCycle(), before);
    int blits = gcVideo::blits;
    LoadBar::WaitCD(); // the drive is ready: nothing is drawn
    EXPECT_EQ(gcVideo::blits, blits);
    small->Release();
    square->Release();
}
