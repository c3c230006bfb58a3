// The demo disc's default font drawn by the console video device on the offscreen OpenGL back end:
// the glyph pages must keep each glyph's coverage as colour and alpha, so a solid stroke shows in
// the text colour, its drop shadow in black beside it, and the background stays as cleared. A
// machine where the offscreen context cannot start fails this test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcVideo.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#ifndef KEDO_DEMO_DISC
#error "KEDO_DEMO_DISC must name the demo disc folder"
#endif

namespace {

TEST(FontPictureTest, AStrokeOfTheDefaultFontShowsInTheTextColourOverItsShadow) {
    host::os::Init();
    host::os::SetDeterministic(true);
    std::string error;
    ASSERT_TRUE(host::gx::StartDisplay(host::gx::Display::Headless, error))
        << "no offscreen context: " << error;
    KedoStartup::InitEngine();
    ASSERT_TRUE(host::dvd::Mount(KEDO_DEMO_DISC));
    KedoFile::ClearPaths();
    KedoFile::AddPath("Data", true);

    gcVideo* video = new (false) gcVideo;
    KedoCamera* camera = video->CreateCamera(1.0f, 1000.0f, 1.0f, 1.0f);
    FontSys::Init(video);
    ASSERT_TRUE(FontSys::Create("DEFAULT", "bg14.fff", 1, nullptr));
    Font* font = FontSys::GetFont("DEFAULT");
    ASSERT_NE(font, nullptr);
    // The bar '|' of the pixel font is the third of five columns, seven rows from row 1: at the
    // font's double size its cell is 10 pixels wide from the pen, the stroke its columns 4 and 5.
    // At a text scale of 4 the stroke is 8 pixels wide from x + 16 and 56 high from y + 8; the
    // shadow lies 4 pixels right and down.
    const Font::CharData* bar = font->FindChar('|');
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->left, 0u);
    EXPECT_EQ(bar->right, 10u);
    EXPECT_EQ(bar->top, 2u);
    EXPECT_EQ(bar->bottom, 16u);
    DrawTextUtil::SetFont(font);
    DrawTextUtil::SetColor(KedoColor(255, 255, 255, 255));
    DrawTextUtil::EnabledShadow(true);

    gcVideo::SetClearColor(KedoColor(0, 0, 255, 255));
    for (int frame = 0; frame < 2; ++frame) {
        video->BeginFrame(camera);
        video->BeginScene(camera);
        DrawTextUtil::Draw(camera, "|", 100, 100, -1, 1.0f, 4.0f);
        video->EndScene(camera);
        video->EndFrame(camera);
        video->Blit();
    }
    host::vi::WaitForRetrace();
    host::vi::WaitForRetrace();
    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    ASSERT_TRUE(host::gx::GrabPicture(picture, width, height));
    // The picture may have fewer lines than the 480 of the virtual screen.
    auto at = [&](int x, int y) {
        const int row = y * height / 480;
        const uint32_t p = picture[size_t(row) * size_t(width) + size_t(x * width / 640)];
        return KedoColor(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 255);
    };
    const KedoColor stroke = at(100 + 20, 100 + 30);
    EXPECT_GT(stroke.r, 200);
    EXPECT_GT(stroke.g, 200);
    EXPECT_GT(stroke.b, 200);
    const KedoColor shadow = at(100 + 26, 100 + 30);
    EXPECT_LT(shadow.r, 40);
    EXPECT_LT(shadow.b, 40);
    const KedoColor background = at(100 + 10, 100 + 30);
    EXPECT_LT(background.r, 40);
    EXPECT_GT(background.b, 200);

    DrawTextUtil::Reset();
    FontSys::Done();
    camera->Release();
    video->Release();
    KedoFile::ClearPaths();
    host::dvd::Unmount();
    host::gx::StopDisplay();
    host::os::SetDeterministic(false);
}

} // namespace
