// Frame-buffer copies through the offscreen context: texture copies sampled back, the display
// copy's vertical filter and gamma in the presented picture, screenshots, peeks and pokes.
#include "host/gx/GLApi.h"
#include "host/gx/GLPng.h"
#include "host/gx/GLTestFixture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace host::gx::gltest {

namespace {

class GLCopyTest : public GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        if (IsSkipped()) return;
        host::os::SetDeterministic(true);
    }
    void TearDown() override { host::os::SetDeterministic(false); }

    // Shows `xfb` at the next retrace and returns the picture presented.
    std::vector<uint32_t> Present(void* xfb, int& w, int& h) {
        host::vi::SetNextFrameBuffer(xfb);
        host::vi::SetBlack(false);
        host::vi::Flush();
        host::vi::WaitForRetrace();
        std::vector<uint32_t> rgba;
        EXPECT_TRUE(GrabPicture(rgba, w, h));
        return rgba;
    }
    static uint8_t Red(uint32_t rgba) { return uint8_t(rgba); }

    alignas(32) static inline uint8_t xfb_[640 * 480 * 2];
    alignas(32) static inline uint8_t copy_[64 * 64 * 4];
};

TEST_F(GLCopyTest, TextureCopyIsSampledFromItsDestination) {
    // Columns alternating 200 and 100 over a 64 x 64 square, one pixel wide.
    for (int x = 0; x < 64; ++x)
        DrawRect(float(x), 0, float(x + 1), 64, Color{uint8_t(x % 2 ? 100 : 200), 0, 0, 255});
    UseTexCoords();
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    struct Case {
        bool box;
        uint16_t size;
    };
    for (Case c : {Case{false, 64}, Case{true, 32}}) {
        SCOPED_TRACE(c.box ? "box filtered" : "plain");
        // The destination's memory was sampled (and decoded: zeros) before the copy lands there.
        std::fill(std::begin(copy_), std::end(copy_), uint8_t(0));
        host::os::DCFlushRange(copy_, sizeof copy_);
        TexObj obj;
        LoadTexture(obj, copy_, c.size, c.size, TexFormat::RGBA8, TEXMAP0);
        DrawTexRect(100, 100, 164, 164, Color{255, 255, 255, 255}, 0, 0, 1, 1);
        EXPECT_EQ(R(Peek(101, 120)), 0);
        SetTexCopySrc(0, 0, 64, 64);
        SetTexCopyDst(c.size, c.size, TexFormat::RGBA8, c.box);
        CopyTex(copy_, false);
        // Copies live in main memory on the console: dropping the texture cache keeps them.
        InvalidateTexAll();
        LoadTexObj(&obj, TEXMAP0);
        DrawTexRect(100, 100, 164, 164, Color{255, 255, 255, 255}, 0, 0, 1, 1);
        for (int x = 0; x < 8; ++x) {
            int want = c.box ? 150 : (x % 2 ? 100 : 200);
            EXPECT_NEAR(int(R(Peek(uint16_t(100 + x * 64 / c.size), 120))), want, 1) << "texel " << x;
        }
    }
    // A copy with clearing leaves the source at the clear colour.
    SetCopyClear(Color{0, 0, 90, 255}, 0xFFFFFF);
    SetTexCopyDst(64, 64, TexFormat::I8, false);
    CopyTex(copy_, true);
    EXPECT_EQ(Peek(10, 10) & 0xFFFFFF, 90u);
    // The intensity copy stores luma, which an I8 texture returns in every channel.
    TexObj obj;
    LoadTexture(obj, copy_, 64, 64, TexFormat::I8, TEXMAP0);
    DrawTexRect(100, 100, 164, 164, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    int luma = int(std::lround(0.257 * 200 + 16));
    uint32_t px = Peek(100, 120);
    EXPECT_NEAR(int(R(px)), luma, 2);
    EXPECT_NEAR(int(B(px)), luma, 2);
}

TEST_F(GLCopyTest, EachCopyFormatStoresItsOwnChannels) {
    // One colour over the source, so that the box filter's mean is the colour itself.
    DrawRect(0, 0, 64, 64, Color{200, 120, 40, 255});
    UseTexCoords();
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    const int luma = int(std::lround(0.257 * 200 + 0.504 * 120 + 0.098 * 40 + 16));
    // RGB565 keeps 5, 6 and 5 bits: each channel to the nearest step of 255/31 or 255/63.
    const auto bits = [](int v, int n) {
        const int steps = (1 << n) - 1;
        return int(std::lround(std::lround(v * steps / 255.0) * 255.0 / steps));
    };
    // Copy-only formats are sampled as the texture format they store: I8 for one channel, IA8
    // for two.
    struct Case {
        const char* name;
        TexFormat copy, sampled;
        int r, g, b; // what sampling the copy gives back
    };
    const Case cases[] = {
        {"R8", TexFormat::CopyR8, TexFormat::I8, 200, 200, 200},
        {"G8", TexFormat::CopyG8, TexFormat::I8, 120, 120, 120},
        {"B8", TexFormat::CopyB8, TexFormat::I8, 40, 40, 40},
        {"A8", TexFormat::CopyA8, TexFormat::I8, 255, 255, 255},
        {"RA8", TexFormat::CopyRA8, TexFormat::IA8, 200, 200, 200},
        {"RG8", TexFormat::CopyRG8, TexFormat::IA8, 200, 200, 200},
        {"GB8", TexFormat::CopyGB8, TexFormat::IA8, 120, 120, 120},
        {"I8", TexFormat::I8, TexFormat::I8, luma, luma, luma},
        {"IA8", TexFormat::IA8, TexFormat::IA8, luma, luma, luma},
        {"RGB565", TexFormat::RGB565, TexFormat::RGB565, bits(200, 5), bits(120, 6), bits(40, 5)},
        {"RGBA8", TexFormat::RGBA8, TexFormat::RGBA8, 200, 120, 40},
    };
    uint16_t y = 100;
    for (const Case& c : cases) {
        for (bool box : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (box ? " box filtered" : " plain"));
            const uint16_t size = box ? 32 : 64;
            SetTexCopySrc(0, 0, 64, 64);
            SetTexCopyDst(size, size, c.copy, box);
            CopyTex(copy_, false);
            TexObj obj;
            LoadTexture(obj, copy_, size, size, c.sampled, TEXMAP0);
            DrawTexRect(100, y, 110, float(y + 4), Color{255, 255, 255, 255}, 0, 0, 1, 1);
            const uint32_t px = Peek(105, uint16_t(y + 2));
            EXPECT_NEAR(int(R(px)), c.r, 1);
            EXPECT_NEAR(int(G(px)), c.g, 1);
            EXPECT_NEAR(int(B(px)), c.b, 1);
            y = uint16_t(y + 8);
        }
    }
}

TEST_F(GLCopyTest, DisplayCopyAppliesTheVerticalFilterAndGamma) {
    // White over the top half, black below.
    DrawRect(0, 0, 640, 240, Color{255, 255, 255, 255});
    const uint8_t filter[7] = {8, 8, 10, 12, 10, 8, 8};
    SetCopyFilter(false, nullptr, true, filter);
    SetDispCopySrc(0, 0, 640, 480);
    SetDispCopyDst(640, 480);
    SetDispCopyYScale(1.0f);
    CopyDisp(xfb_, false);
    int w = 0, h = 0;
    std::vector<uint32_t> picture = Present(xfb_, w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // Line 239: itself and the line above white, below black; line 240 sees white only above.
    auto at = [&](int x, int y) { return Red(picture[std::size_t(y * w + x)]); };
    EXPECT_EQ(at(10, 100), 255);
    EXPECT_NEAR(int(at(10, 239)), (16 + 32) * 255 / 64, 1);
    EXPECT_NEAR(int(at(10, 240)), 16 * 255 / 64, 1);
    EXPECT_EQ(at(10, 300), 0);

    // Gamma 2.2 on mid grey.
    ClearEfb(Color{128, 128, 128, 255});
    SetCopyFilter(false, nullptr, false, nullptr);
    SetDispCopyGamma(GM_2_2);
    CopyDisp(xfb_, false);
    picture = Present(xfb_, w, h);
    EXPECT_NEAR(int(at(320, 240)), int(std::lround(255 * std::pow(128 / 255.0, 1 / 2.2))), 1);
}

TEST_F(GLCopyTest, DisplayCopyScalesLinesToTheExternalHeight) {
    // The PAL set-up: 448 EFB lines stretched to 528 display lines; a white band at lines 100-199.
    DrawRect(0, 100, 640, 200, Color{255, 255, 255, 255});
    SetDispCopySrc(0, 0, 640, 448);
    SetDispCopyDst(640, 528);
    SetDispCopyYScale(528.0f / 448.0f);
    CopyDisp(xfb_, false);
    host::vi::Configure(&host::vi::Pal528IntDf);
    int w = 0, h = 0;
    std::vector<uint32_t> picture = Present(xfb_, w, h);
    host::vi::Configure(&host::vi::Ntsc480IntDf);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 528);
    auto at = [&](int y) { return Red(picture[std::size_t(y * w + 5)]); };
    // Display line y shows EFB line floor((y + 0.5) * 448 / 528).
    EXPECT_EQ(at(100 * 528 / 448 + 2), 255);
    EXPECT_EQ(at(199 * 528 / 448 - 2), 255);
    EXPECT_EQ(at(200 * 528 / 448 + 2), 0);
    EXPECT_EQ(at(100 * 528 / 448 - 2), 0);
}

TEST_F(GLCopyTest, PresentedFramesAreCountedAndScreenshotsWritten) {
    std::string path = ::testing::TempDir() + "gl_screenshot_test.png";
    std::remove(path.c_str());
    int before = PresentedFrames();
    ScheduleScreenshot(before + 2, path);
    ClearEfb(Color{10, 20, 30, 255});
    DrawRect(0, 0, 320, 480, Color{250, 0, 0, 255});
    CopyDisp(xfb_, false);
    int w = 0, h = 0;
    Present(xfb_, w, h);
    EXPECT_EQ(PresentedFrames(), before + 1);
    // The same picture again is not a new frame.
    Present(xfb_, w, h);
    EXPECT_EQ(PresentedFrames(), before + 1);
    std::vector<uint32_t> png;
    int pw = 0, ph = 0;
    std::string error;
    EXPECT_FALSE(ReadPng(path, png, pw, ph, error));
    CopyDisp(xfb_, false);
    std::vector<uint32_t> picture = Present(xfb_, w, h);
    EXPECT_EQ(PresentedFrames(), before + 2);
    ASSERT_TRUE(ReadPng(path, png, pw, ph, error)) << error;
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
    EXPECT_EQ(png, picture);
    EXPECT_EQ(png[10] & 0xFFFFFFu, 0x0000FAu); // bytes R, G, B in memory order
    EXPECT_EQ(png[600] & 0xFFFFFFu, 0x1E140Au);
    std::remove(path.c_str());
}

// Offscreen with pictures kept for screenshots only: a copy that cannot become a screenshot is
// counted as a frame but not drawn; the copy presented as the screenshot's frame is drawn as always.
TEST_F(GLCopyTest, WithPicturesForScreenshotsOnlyTheCopyDueIsDrawn) {
    alignas(32) static uint8_t own[640 * 480 * 2];
    std::string path = ::testing::TempDir() + "gl_screenshot_only_test.png";
    std::remove(path.c_str());
    DrawPicturesOnlyForScreenshots(true);
    auto show = [] {
        host::vi::SetNextFrameBuffer(own);
        host::vi::SetBlack(false);
        host::vi::Flush();
        host::vi::WaitForRetrace();
    };
    const int before = PresentedFrames();
    ScheduleScreenshot(before + 2, path);
    ClearEfb(Color{10, 0, 0, 255});
    CopyDisp(own, false);
    show();
    EXPECT_EQ(PresentedFrames(), before + 1);
    std::vector<uint32_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(GrabPicture(rgba, w, h)); // never drawn
    ClearEfb(Color{0, 200, 0, 255});
    CopyDisp(own, false);
    show();
    EXPECT_EQ(PresentedFrames(), before + 2);
    DrawPicturesOnlyForScreenshots(false);
    ASSERT_TRUE(GrabPicture(rgba, w, h));
    EXPECT_EQ(rgba[100] & 0xFFFFFFu, 0x00C800u);
    std::vector<uint32_t> png;
    std::string error;
    ASSERT_TRUE(ReadPng(path, png, w, h, error)) << error;
    EXPECT_EQ(png, rgba);
    std::remove(path.c_str());
}

TEST_F(GLCopyTest, ShownPictureStaysWhileItsBufferIsCopiedOver) {
    alignas(32) static uint8_t other[640 * 480 * 2];
    SetDispCopySrc(0, 0, 640, 480);
    SetDispCopyDst(640, 480);
    SetDispCopyYScale(1.0f);
    ClearEfb(Color{200, 0, 0, 255});
    CopyDisp(xfb_, false);
    int w = 0, h = 0;
    ASSERT_EQ(Red(Present(xfb_, w, h)[100]), 200);
    // Copies into the other buffer and then into the shown one, neither shown yet: the screen
    // still shows the first picture.
    ClearEfb(Color{50, 0, 0, 255});
    CopyDisp(other, false);
    std::vector<uint32_t> rgba;
    ASSERT_TRUE(GrabPicture(rgba, w, h));
    EXPECT_EQ(Red(rgba[100]), 200);
    ClearEfb(Color{90, 0, 0, 255});
    CopyDisp(xfb_, false);
    ASSERT_TRUE(GrabPicture(rgba, w, h));
    EXPECT_EQ(Red(rgba[100]), 200);
    EXPECT_EQ(Red(Present(other, w, h)[100]), 50);
    EXPECT_EQ(Red(Present(xfb_, w, h)[100]), 90);
}

TEST_F(GLCopyTest, PeekSeesPokesAndDrawing) {
    PokeARGB(5, 6, 0x80112233u);
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    EXPECT_EQ(Peek(5, 6), 0x80112233u);
    DrawRect(5, 6, 6, 7, Color{1, 2, 3, 4});
    EXPECT_EQ(Peek(5, 6) & 0xFFFFFFu, 0x010203u);
    EXPECT_EQ(Peek(700, 10), 0u); // outside the EFB
}

TEST_F(GLCopyTest, AClearOverAllThatWasDrawnShadesNothingAndKeepsTheRest) {
    // The buffer as it was made (format with alpha, so that the clear stores alpha 0 as made).
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    ClearEfb(Color{0, 0, 0, 0});
    // Only the scissor's square is written; the copy then clears it and a band round it.
    SetScissor(0, 0, 100, 100);
    DrawRect(0, 0, 640, 480, Color{200, 0, 0, 255});
    SetCopyClear(Color{0, 90, 0, 255}, 0xFFFFFF);
    SetDispCopySrc(0, 0, 200, 200);
    SetDispCopyDst(200, 200);
    CopyDisp(xfb_, true);
    // The clear is done with the next draw, a 10 x 10 square inside the cleared part: a rasteriser
    // that shades a quad for a partial clear would shade the clear's 40,000 pixels too.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
    SetScissor(0, 0, 200, 200);
    DrawRect(20, 20, 30, 30, Color{0, 0, 70, 255});
    Flush();
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 shaded = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &shaded);
    glDeleteQueries(1, &query);
    EXPECT_LT(shaded, 1000u);
    SetScissor(0, 0, 640, 480);
    // What each part holds: drawn, cleared, and as made where neither reached.
    EXPECT_EQ(Peek(25, 25), 0xFF000046u);
    EXPECT_EQ(Peek(50, 50), 0xFF005A00u);
    EXPECT_EQ(Peek(150, 150), 0xFF005A00u);
    EXPECT_EQ(Peek(300, 300), 0u);
    // A draw beyond the cleared part after another such clear finds the rest as made around it, and
    // a texture copy of the rest reads it as made.
    CopyDisp(xfb_, true);
    SetScissor(400, 400, 10, 10);
    DrawRect(0, 0, 640, 480, Color{0, 0, 70, 255});
    SetScissor(0, 0, 640, 480);
    EXPECT_EQ(Peek(405, 405), 0xFF000046u);
    EXPECT_EQ(Peek(420, 420), 0u);
    EXPECT_EQ(Peek(100, 100), 0xFF005A00u);
    CopyDisp(xfb_, true);
    SetTexCopySrc(300, 300, 64, 64);
    SetTexCopyDst(64, 64, TexFormat::RGBA8, false);
    CopyTex(copy_, false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy_[i], 0) << i;
}

TEST(GLDisplayHeadless, LastCopyCountsAsPresentedWhenTheRunStops) {
    std::string error;
    ASSERT_TRUE(StartDisplay(Display::Headless, error)) << error;
    alignas(32) static uint8_t fifo[1024];
    alignas(32) static uint8_t xfb[640 * 480 * 2];
    Init(fifo, sizeof fifo);
    std::string path = ::testing::TempDir() + "gl_last_frame_test.png";
    std::remove(path.c_str());
    ScheduleScreenshot(1, path);
    ScheduleScreenshot(5, path + ".never.png");
    SetCopyClear(Color{255, 0, 0, 255}, 0xFFFFFF);
    CopyDisp(xfb, true);  // the power-on EFB, then cleared to red
    CopyDisp(xfb, false); // red, never shown by a retrace
    StopDisplay();
    std::vector<uint32_t> png;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(path, png, w, h, error)) << error;
    EXPECT_EQ(png[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_FALSE(ReadPng(path + ".never.png", png, w, h, error));
    std::remove(path.c_str());
}

} // namespace

} // namespace host::gx::gltest
