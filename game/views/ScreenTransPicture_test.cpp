// The screen transitions drawn by the console video device on the offscreen OpenGL back end, with
// the demo disc's wipe pictures, over a blue screen: covered is black everywhere; each of the four
// wipes covers what its coverage says and leaves the rest blue; while the coverage is below 0.3 the
// wipe is drawn only partly opaque, so its edge fades in. A machine where the offscreen context
// cannot start fails this test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/gc/gcVideo.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/ScreenTrans.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#ifndef KEDO_DEMO_DISC
#error "KEDO_DEMO_DISC must name the demo disc folder"
#endif

namespace {

KedoCamera* gCamera = nullptr;
KedoCamera* TheCamera() {
    return gCamera;
}

// What a point of the screen shows: the blue of the screen behind (255 uncovered, 0 covered).
struct Probe {
    int x, y;
    int low, high; // the blue channel's bounds
};

struct Case {
    const char* what;
    int mode, type;
    float coverage;
    std::vector<Probe> probes;
};

constexpr int kBlack = 40, kBlue = 215;

TEST(ScreenTransPictureTest, EachWipeCoversWhatItsCoverageSays) {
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
    gCamera = video->CreateCamera(1.0f, 1000.0f, 1.0f, 1.0f);
    Draw2DUtil::SetCameraSource(TheCamera);
    Draw2DUtil::Init();
    ScreenTrans::Init();
    ASSERT_NE(ScreenTrans::mBlackTexture, nullptr);
    ASSERT_NE(ScreenTrans::mRingTexture, nullptr);

    const Case cases[] = {
        {"nothing while clear",
         ScreenTrans::kClear,
         TRANS_FADE,
         0.0f,
         {{320, 240, kBlue, 255}, {5, 5, kBlue, 255}}},
        // Covered, and any wipe nearly done, is black from edge to edge.
        {"covered",
         ScreenTrans::kCovered,
         TRANS_SIDEWAYS,
         0.0f,
         {{2, 2, 0, kBlack}, {637, 477, 0, kBlack}, {320, 240, 0, kBlack}, {637, 2, 0, kBlack}}},
        {"a sideways wipe at 0.99",
         ScreenTrans::kOut,
         TRANS_SIDEWAYS,
         0.99f,
         {{2, 2, 0, kBlack}, {637, 477, 0, kBlack}}},
        // Half the fade: half the blue.
        {"fade at 0.5", ScreenTrans::kOut, TRANS_FADE, 0.5f, {{320, 240, 100, 155}, {5, 470, 100, 155}}},
        // A black band from the left edge over half the width.
        {"sideways at 0.5",
         ScreenTrans::kOut,
         TRANS_SIDEWAYS,
         0.5f,
         {{5, 240, 0, kBlack}, {310, 100, 0, kBlack}, {330, 100, kBlue, 255}, {635, 240, kBlue, 255}}},
        // Bands a quarter of the height high from the top and the bottom.
        {"closing at 0.5",
         ScreenTrans::kIn,
         TRANS_CLOSING,
         0.5f,
         {{320, 5, 0, kBlack},
          {320, 110, 0, kBlack},
          {320, 130, kBlue, 255},
          {320, 240, kBlue, 255},
          {320, 350, kBlue, 255},
          {320, 370, 0, kBlack},
          {320, 475, 0, kBlack}}},
        // The iris: a hole round the centre, smaller as the coverage grows; black beyond it.
        {"ring at 0.5",
         ScreenTrans::kOut,
         TRANS_RING,
         0.5f,
         {{320, 240, kBlue, 255}, {320 + 40, 240, 0, kBlack}, {5, 5, 0, kBlack}, {635, 475, 0, kBlack}}},
        {"ring at 0.35",
         ScreenTrans::kOut,
         TRANS_RING,
         0.35f,
         {{320, 240, kBlue, 255}, {320 + 20, 240, kBlue, 255}, {5, 5, 0, kBlack}}},
        // Below 0.3 the wipe's edges are only partly drawn: at 0.15 half opaque.
        {"sideways at 0.15",
         ScreenTrans::kOut,
         TRANS_SIDEWAYS,
         0.15f,
         {{5, 240, 100, 155}, {80, 240, 100, 155}, {110, 240, kBlue, 255}}},
        {"ring at 0.15", ScreenTrans::kOut, TRANS_RING, 0.15f, {{5, 5, 100, 155}, {320, 240, kBlue, 255}}},
        {"closing at 0.15",
         ScreenTrans::kIn,
         TRANS_CLOSING,
         0.15f,
         {{320, 5, 100, 155}, {320, 240, kBlue, 255}}},
    };
    gcVideo::SetClearColor(KedoColor(0, 0, 255, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int frame = 0; frame < 2; ++frame) {
            ScreenTrans::mMode = c.mode;
            ScreenTrans::mType = c.type;
            ScreenTrans::mTimer = c.coverage;
            video->BeginFrame(gCamera);
            video->BeginScene(gCamera);
            ScreenTrans::Render(gCamera);
            video->EndScene(gCamera);
            video->EndFrame(gCamera);
            video->Blit();
        }
        host::vi::WaitForRetrace();
        host::vi::WaitForRetrace();
        std::vector<uint32_t> picture;
        int width = 0, height = 0;
        ASSERT_TRUE(host::gx::GrabPicture(picture, width, height));
        for (const Probe& p : c.probes) {
            // The picture may have fewer lines than the 480 of the virtual screen.
            const uint32_t pixel =
                picture[size_t(p.y * height / 480) * size_t(width) + size_t(p.x * width / 640)];
            const int blue = int((pixel >> 16) & 0xFF), red = int(pixel & 0xFF);
            EXPECT_LE(red, kBlack) << p.x << "," << p.y;
            EXPECT_GE(blue, p.low) << p.x << "," << p.y;
            EXPECT_LE(blue, p.high) << p.x << "," << p.y;
        }
    }

    ScreenTrans::mMode = ScreenTrans::kClear;
    ScreenTrans::Done();
    Draw2DUtil::Done();
    Draw2DUtil::SetCameraSource(nullptr);
    gCamera->Release();
    gCamera = nullptr;
    video->Release();
    KedoFile::ClearPaths();
    host::dvd::Unmount();
    host::gx::StopDisplay();
    host::os::SetDeterministic(false);
}

} // namespace
