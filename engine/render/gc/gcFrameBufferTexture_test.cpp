// The frame-buffer texture: half-size textures made on the first capture and remade when the mode
// size changes, the copy's settings, and (through the offscreen OpenGL back end) texels that are
// the 2 x 2 box average of the frame.
#include "engine/render/gc/gcFrameBufferTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "host/gx/GLTestFixture.h"

namespace gx = host::gx;

namespace {

// Checks the half-size capture at two levels. The first fixture puts a 640 x 448 null video device
// behind the camera class and inspects the recorded GX state, the copies seen by the back end and
// the texture objects. The second draws known pixels through OpenGL, captures them, draws the
// texture back and compares texels with averages worked out on the CPU. Both fixtures swap the
// static video pointer, so each saves the old one and puts it back afterwards.
class FrameBufferTextureTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        KedoVideoMode mode;
        mode.width = 640;
        mode.height = 448;
        video.SetVideoMode(mode);
        oldVideo = KedoCamera::mVideo;
        KedoCamera::SetVideo(&video);
    }
    void TearDown() override {
        KedoCamera::SetVideo(oldVideo);
        ConsoleTest::TearDown();
    }

    static gcNativeSurface* Native(KedoSurface* s) { return KedoCast<gcNativeSurface>(s); }

    NullVideo video;
    KedoVideo* oldVideo = nullptr;
};

TEST_F(FrameBufferTextureTest, CreateMakesOneInstanceAndDestructionClearsIt) {
    // Another test's instance is put aside for the time of this one.
    KedoFrameBufferTexture* before = KedoFrameBufferTexture::sInstance;
    KedoFrameBufferTexture::sInstance = nullptr;
    gcFrameBufferTexture::Create();
    KedoFrameBufferTexture* made = KedoFrameBufferTexture::sInstance;
    ASSERT_NE(made, nullptr);
    // A second Create must leave the existing instance in place, so the pointer is compared with
    // the one saved above.
    gcFrameBufferTexture::Create();
    EXPECT_EQ(KedoFrameBufferTexture::sInstance, made);
    EXPECT_EQ(made->DriverGetSurface(0), nullptr);
    EXPECT_EQ(made->DriverGetSurface(1), nullptr);
    // Capturing first gives the destructor real textures to release, so the deletion below covers
    // more than the empty case.
    made->DriverCaptureScreen(camera, 0, false);
    delete made;
    EXPECT_EQ(KedoFrameBufferTexture::sInstance, nullptr);
    KedoFrameBufferTexture::sInstance = before;
}

TEST_F(FrameBufferTextureTest, CaptureBoxFiltersTheFrameIntoAHalfSizeTexture) {
    gcFrameBufferTexture capture;
    capture.DriverCaptureScreen(camera, 0, false);
    EXPECT_EQ(capture.GetWidth(), 320u);
    EXPECT_EQ(capture.GetHeight(), 224u);
    gcNativeSurface* first = Native(capture.DriverGetSurface(0));
    gcNativeSurface* second = Native(capture.DriverGetSurface(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Only 0 selects the first texture; 7 shows that another index falls to the second instead of
    // returning null.
    EXPECT_EQ(capture.DriverGetSurface(7), second);
    for (gcNativeSurface* s : {first, second}) {
        EXPECT_EQ(s->GetWidth(), 320);
        EXPECT_EQ(s->GetHeight(), 224);
        EXPECT_EQ(s->GetFormat(), gx::TexFormat::RGB565);
        EXPECT_EQ(s->GetWrapS(), 0u);
        EXPECT_EQ(s->GetWrapT(), 0u);
    }

    const gx::State& st = gx::GetState();
    EXPECT_EQ(st.texCopySrc[0], 0);
    EXPECT_EQ(st.texCopySrc[1], 0);
    // The source is the full 640 x 448 frame while the destination is 320 x 224, so each texel
    // stands for a 2 x 2 block of pixels.
    EXPECT_EQ(st.texCopySrc[2], 640);
    EXPECT_EQ(st.texCopySrc[3], 448);
    EXPECT_EQ(st.texCopyDstWidth, 320);
    EXPECT_EQ(st.texCopyDstHeight, 224);
    EXPECT_EQ(st.texCopyFormat, gx::TexFormat::RGB565);
    EXPECT_TRUE(st.texCopyMipmap) << "the 2 x 2 box filter";

    ASSERT_EQ(backend.copies.size(), 1u);
    EXPECT_TRUE(backend.copies[0].texture);
    // A capture may happen in the middle of a frame, so the copy must leave the frame buffer's
    // contents for later drawing.
    EXPECT_FALSE(backend.copies[0].clear);
    EXPECT_EQ(backend.copies[0].dest, first->GetData());
    EXPECT_EQ(backend.invalidateAll, 1);

    const gx::TexObj* obj = first->GetColorTexObj();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->image, first->GetData());
    // These filters show that the sampling was set again after Unlock, which on its own leaves the
    // texture on nearest sampling.
    EXPECT_EQ(obj->minFilter, gx::NEAR);
    EXPECT_EQ(obj->magFilter, gx::LINEAR);
    EXPECT_EQ(obj->wrapS, gx::CLAMP);
    EXPECT_EQ(second->GetColorTexObj(), nullptr) << "the second texture was not captured into";
}

TEST_F(FrameBufferTextureTest, SecondTextureTakesTheIntensityAlphaFormatWhenAsked) {
    gcFrameBufferTexture capture;
    capture.DriverCaptureScreen(camera, 0, false);
    // The two captures use different formats, which shows that the format belongs to each texture:
    // the first must stay RGB565 after the second becomes IA8.
    capture.DriverCaptureScreen(camera, 1, true);
    gcNativeSurface* first = Native(capture.DriverGetSurface(0));
    gcNativeSurface* second = Native(capture.DriverGetSurface(1));
    EXPECT_EQ(first->GetFormat(), gx::TexFormat::RGB565);
    EXPECT_EQ(second->GetFormat(), gx::TexFormat::IA8);
    EXPECT_EQ(gx::GetState().texCopyFormat, gx::TexFormat::IA8);
    ASSERT_EQ(backend.copies.size(), 2u);
    EXPECT_EQ(backend.copies[1].dest, second->GetData());
    ASSERT_NE(second->GetColorTexObj(), nullptr);
    EXPECT_EQ(second->GetColorTexObj()->format, gx::TexFormat::IA8);
    // The same size again keeps both textures.
    capture.DriverCaptureScreen(camera, 1, false);
    // Pointer equality proves that a format change alone does not remake the textures; only a new
    // size does.
    EXPECT_EQ(capture.DriverGetSurface(0), first);
    EXPECT_EQ(capture.DriverGetSurface(1), second);
    EXPECT_EQ(second->GetFormat(), gx::TexFormat::RGB565);
}

TEST_F(FrameBufferTextureTest, ModeSizeChangeRemakesBothTextures) {
    gcFrameBufferTexture capture;
    capture.DriverCaptureScreen(camera, 0, false);
    capture.DriverCaptureScreen(camera, 1, true);
    // Both textures have been captured into here, so each holds 320 * 224 * 2 = 143360 bytes.
    // After the mode change only the first is captured again, adding 160 * 120 * 2 = 38400 bytes.
    // The second new texture adds nothing, because its memory is not counted until a capture locks
    // it. The expected total is therefore lower by 286720 - 38400 = 248320 bytes.
    const int textureBytes = GetTotalTextureMemory();

    KedoVideoMode mode;
    mode.width = 320;
    mode.height = 240;
    video.SetVideoMode(mode);
    capture.DriverCaptureScreen(camera, 0, false);
    EXPECT_EQ(capture.GetWidth(), 160u);
    EXPECT_EQ(capture.GetHeight(), 120u);
    gcNativeSurface* first = Native(capture.DriverGetSurface(0));
    gcNativeSurface* second = Native(capture.DriverGetSurface(1));
    EXPECT_EQ(first->GetWidth(), 160);
    EXPECT_EQ(second->GetHeight(), 120);
    // The second texture's earlier capture is gone: remade empty, in the colour format.
    EXPECT_EQ(second->GetFormat(), gx::TexFormat::RGB565);
    EXPECT_EQ(second->GetColorTexObj(), nullptr);
    // The old textures' memory was given back.
    EXPECT_EQ(GetTotalTextureMemory(), textureBytes - 2 * 320 * 224 * 2 + 160 * 120 * 2);
    // The copy must follow the new mode too: a source 320 wide and a destination 120 high, not the
    // sizes of the earlier captures.
    EXPECT_EQ(gx::GetState().texCopySrc[2], 320);
    EXPECT_EQ(gx::GetState().texCopyDstHeight, 120);
}

// ---- Content through the offscreen OpenGL back end ---------------------------------------------

class FrameBufferTexturePixels : public gx::gltest::GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested again
        // here. TearDown makes the same test, since oldVideo is not filled in when the test is
        // skipped.
        if (IsSkipped()) return;
        KedoStartup::InitEngine();
        oldVideo = KedoCamera::mVideo;
        KedoCamera::SetVideo(&video);
    }
    void TearDown() override {
        if (!IsSkipped()) KedoCamera::SetVideo(oldVideo);
    }
    NullVideo video; // 640 x 480
    KedoVideo* oldVideo = nullptr;
};

// Pixel (x, y) of the drawn square: each 2 x 2 block mixes four different values, and the blocks
// differ from each other.
gx::Color Drawn(int x, int y) {
    // In the block at (0, 0) red is 20, 120, 80 and 180, which averages 100, while picking a
    // single pixel would miss that by at least 20. Green and blue rise by 8 per block across and
    // down, so a shifted or flipped copy shows as well. The largest value in a 32-pixel square is
    // 180, so no channel wraps.
    return gx::Color{uint8_t(20 + 100 * (x % 2) + 60 * (y % 2)), uint8_t(8 * (x / 2) + 40 * (x % 2)),
                     uint8_t(8 * (y / 2) + 40 * (y % 2)), 255};
}

TEST_F(FrameBufferTexturePixels, TexelsAreTheBoxAverageOfTheFrame) {
    constexpr int kSquare = 32;
    // Each pixel gets its own 1 x 1 rectangle, so no interpolation blurs the values that the
    // averages are computed from.
    for (int y = 0; y < kSquare; ++y)
        for (int x = 0; x < kSquare; ++x)
            DrawRect(float(x), float(y), float(x + 1), float(y + 1), Drawn(x, y));

    gcFrameBufferTexture capture;
    // The capture takes its size from the static video device and ignores the camera argument, so
    // null will do here.
    capture.DriverCaptureScreen(nullptr, 0, false);
    ASSERT_EQ(capture.GetWidth(), 320u);
    ASSERT_EQ(capture.GetHeight(), 240u);
    auto* texture = KedoCast<gcNativeSurface>(capture.DriverGetSurface(0));
    ASSERT_NE(texture, nullptr);
    gx::TexObj* obj = texture->GetColorTexObj();
    ASSERT_NE(obj, nullptr);

    // Draw the texture 1:1 away from the square and read it back.
    UseTexCoords();
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR_NULL);
    // REPLACE passes the texel through without mixing in the vertex colour, so the pixels read
    // back are the texture's own values.
    gx::SetTevOp(gx::TEVSTAGE0, gx::REPLACE);
    gx::LoadTexObj(obj, gx::TEXMAP0);
    // The rectangle is 320 x 240 pixels, the size of the texture, so one texel lands on one pixel.
    // It starts at (320, 240), well clear of the 32 x 32 source square.
    DrawTexRect(320, 240, 640, 480, gx::Color{255, 255, 255, 255}, 0, 0, 1, 1);

    // RGB565 keeps 5 bits of red and blue, 6 of green.
    for (int ty = 0; ty < kSquare / 2; ++ty)
        for (int tx = 0; tx < kSquare / 2; ++tx) {
            int sum[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    // Texel (tx, ty) covers the frame pixels from (2 * tx, 2 * ty) to one further
                    // each way; texel (3, 0) averages columns 6 and 7 of rows 0 and 1.
                    const gx::Color c = Drawn(2 * tx + i, 2 * ty + j);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                }
            const uint32_t texel = Peek(uint16_t(320 + tx), uint16_t(240 + ty));
            // One step of a 5-bit channel is 255 / 31, about 8.2, and of a 6-bit channel 255 / 63,
            // about 4.05. The tolerances sit just above one step, so they absorb the loss of
            // precision but not a wrong average.
            EXPECT_NEAR(gx::gltest::R(texel), sum[0] / 4.0, 8.5) << tx << "," << ty;
            EXPECT_NEAR(gx::gltest::G(texel), sum[1] / 4.0, 4.5) << tx << "," << ty;
            EXPECT_NEAR(gx::gltest::B(texel), sum[2] / 4.0, 8.5) << tx << "," << ty;
        }
}

} // namespace
