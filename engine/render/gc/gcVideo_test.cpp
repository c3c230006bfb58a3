/*
 * Runs the console video device on a graphics back end that draws nothing and records only display
 * copies and draw-sync tokens. The fixture makes the host deterministic and resets the video
 * interface and gcBuffer before a test. A test then makes the device, presents frames with Blit,
 * steps the display with WaitForRetrace, and compares the recorded copies with the device's
 * PresentState. GX state, render states and the television format are global, so order counts: the
 * back end is installed before the device is made and taken out after its release.
 */
#include "engine/render/gc/gcVideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/GXBackend.h"
#include "host/gx/GXState.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

namespace gx = host::gx;
namespace vi = host::vi;

namespace {

// Keeps what each display copy was made with, and checks that no copy lands on the buffer on
// screen.
class CopyBackend final : public gx::Backend {
public:
    // Everything here is taken at the moment of the copy. The device restores the filter and moves
    // its buffer pointers on around a presentation, so the same values read after Blit returns
    // would not tell what the copy used.
    struct Copy {
        void* dest;
        bool clear;
        uint8_t vfilter[7];
        gx::Color clearColor;
        void* onScreen;
    };
    void Draw(const gx::DrawCall&) override {}
    void CopyDisp(void* dest, bool clear, const gx::State& state) override {
        Copy c{dest, clear, {}, state.copyClearColor, gcVideo::GetPresentState().dispXFB};
        std::memcpy(c.vfilter, state.vfilter, 7);
        copies.push_back(c);
    }
    void CopyTex(void*, bool, const gx::State&) override {}
    uint32_t PeekARGB(uint16_t, uint16_t) override { return 0; }
    void PokeARGB(uint16_t, uint16_t, uint32_t) override {}
    void DrawSync(uint16_t token) override { tokens.push_back(token); }
    void InvalidateTexAll() override {}
    void InvalidateTexRange(const void*, uint32_t) override {}

    std::vector<Copy> copies;
    std::vector<uint16_t> tokens;
};

class gcVideoTest : public ::testing::Test {
protected:
    // The old deterministic flag is saved before it is overwritten, so that TearDown can put it
    // back. The back end goes in ahead of Make, so the constructor's copies already reach it.
    void SetUp() override {
        KedoStartup::InitEngine();
        wasDeterministic = host::os::IsDeterministic();
        host::os::SetDeterministic(true);
        vi::ResetForTests();
        gx::SetBackend(&backend);
        gcBuffer::ResetForTests();
    }
    // The device is released while its back end is still installed. The back end is a member of
    // the fixture, so GX must let go of it before the fixture dies. Without the reset of
    // palTvFormat a PAL test would leave its mode to the next one.
    void TearDown() override {
        if (video) video->Release();
        gcVideo::palTvFormat = 0;
        gx::SetBackend(nullptr);
        vi::ResetForTests();
        host::os::SetDeterministic(wasDeterministic);
        gcResetRenderStates();
    }
    // The format must be set first because it is read when the device is made. The records are
    // cleared afterwards, so tests count from zero whatever the constructor did. An earlier device
    // is not released here; a test that makes two releases the first itself.
    gcVideo* Make(bool pal = false) {
        gcVideo::palTvFormat = pal ? 1 : 0;
        video = new (false) gcVideo;
        backend.copies.clear();
        backend.tokens.clear();
        return video;
    }

    CopyBackend backend;
    gcVideo* video = nullptr;
    bool wasDeterministic = false;
};

TEST_F(gcVideoTest, ConstructionSetsUpTheTelevisionModeAndTheBuffers) {
    const struct {
        bool pal;
        uint16_t efb, xfb, yOrigin, viHeight;
        uint32_t tvMode;
    } modes[] = {
        {false, 448, 448, 16, 448, vi::kTvModeNtscInt}, // NTSC less 16 lines of overscan top and bottom
        {true, 448, 528, 23, 528, vi::kTvModePalInt},
    };
    for (const auto& m : modes) {
        gcVideo* v = Make(m.pal);
        const vi::RenderModeObj& rm = v->GetRenderMode();
        EXPECT_EQ(rm.tvMode, m.tvMode);
        EXPECT_EQ(rm.fbWidth, 640);
        EXPECT_EQ(rm.efbHeight, m.efb);
        EXPECT_EQ(rm.xfbHeight, m.xfb);
        EXPECT_EQ(rm.viYOrigin, m.yOrigin);
        EXPECT_EQ(rm.viHeight, m.viHeight);
        EXPECT_EQ(v->GetVideoMode().width, 640);
        EXPECT_EQ(v->GetVideoMode().height, m.efb);
        const gx::State& s = gx::GetState();
        // The copy stretches the drawn lines to the displayed ones: 448/448 = 1 for NTSC, 528/448
        // = about 1.18 for PAL.
        EXPECT_FLOAT_EQ(s.dispCopyYScale, float(m.xfb) / float(m.efb));
        EXPECT_EQ(s.dispCopySrc[3], m.efb);
        EXPECT_EQ(s.dispCopyDstHeight, m.xfb);
        // Two bytes a pixel: 640 x 448 x 2 = 573440 for NTSC and 640 x 528 x 2 = 675840 for PAL.
        EXPECT_EQ(v->GetDisplayBufferSize(), 640u * m.xfb * 2u);

        const gcVideo::PresentState p = gcVideo::GetPresentState();
        // A new device shows the first buffer and copies into the second, with nothing waiting for
        // a retrace.
        EXPECT_EQ(p.dispXFB, p.xfb1);
        EXPECT_EQ(p.copyXFB, p.xfb2);
        EXPECT_EQ(p.nextXFB, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.xfb1) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.xfb2) % 32, 0u);
        // The second buffer starts at least one whole buffer above the first, or a copy into the
        // first would run over it.
        EXPECT_GE(static_cast<uint8_t*>(p.xfb2) - static_cast<uint8_t*>(p.xfb1),
                  ptrdiff_t(v->GetDisplayBufferSize()));
        EXPECT_FLOAT_EQ(p.brightness, 1.0f);

        // Cameras are 480 lines in both modes.
        KedoCamera* camera = v->CreateCamera(1.0f, 100.0f, 1.0f, 1.0f);
        ASSERT_NE(camera, nullptr);
        camera->Release();
        video->Release();
        // Keeps TearDown from releasing the same device a second time.
        video = nullptr;
    }
}

TEST_F(gcVideoTest, BrightnessScalesTheFilterOfThePresentedCopyOnly) {
    Make();
    const uint8_t base[7] = {8, 8, 10, 12, 10, 8, 8};
    const struct {
        float b;
        float factor;
    } cases[] = {{0.5f, 1.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}, {0.25f, 0.5f}, {3.0f, 2.0f}, {-1.0f, 0.0f}};
    // Each tap is multiplied by the factor: b = 0.25 gives 0.5, so 8, 10 and 12 become 4, 5 and 6.
    // The last two cases lie outside 0..1 and must behave as 1 and 0.
    for (const auto& c : cases) {
        video->SetBrightness(c.b);
        backend.copies.clear();
        video->Blit();
        ASSERT_EQ(backend.copies.size(), 1u);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(backend.copies[0].vfilter[i], uint8_t(base[i] * c.factor))
                << "b " << c.b << " tap " << i;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(gx::GetState().vfilter[i], base[i]) << "restored after the copy";
        // Lets the buffer just copied go on screen, so the next Blit finds the other one free.
        vi::WaitForRetrace();
    }
    video->SetBrightness(1.0f);
    backend.copies.clear();
    video->Blit();
    const uint8_t doubled[7] = {16, 16, 20, 24, 20, 16, 16};
    EXPECT_EQ(std::memcmp(backend.copies[0].vfilter, doubled, 7), 0);
}

TEST_F(gcVideoTest, PresentationNeverCopiesIntoTheBufferOnScreen) {
    Make();
    const gcVideo::PresentState start = gcVideo::GetPresentState();
    // Frames drawn faster and slower than the display: retraces between presentations vary.
    const int retracesAfter[] = {0, 1, 0, 0, 2, 1, 0, 1, 1, 0, 0, 0, 3, 0, 1};
    // A 0 makes the next Blit come before any retrace here. After the first copy into xfb2 the
    // next target is xfb1, which is still on screen, so that Blit has to let a retrace pass before
    // it copies.
    for (int r : retracesAfter) {
        video->Blit();
        for (int i = 0; i < r; ++i) vi::WaitForRetrace();
    }
    const size_t n = sizeof retracesAfter / sizeof retracesAfter[0];
    ASSERT_EQ(backend.copies.size(), n);
    ASSERT_EQ(backend.tokens.size(), n);
    for (size_t i = 0; i < n; ++i) {
        const CopyBackend::Copy& c = backend.copies[i];
        EXPECT_NE(c.dest, c.onScreen) << "copy " << i;
        EXPECT_TRUE(c.clear);
        // Targets alternate strictly whatever the pace: even copies go to xfb2 with token 0x1001,
        // odd ones to xfb1 with 0x1000. No frame is dropped or copied twice.
        EXPECT_EQ(c.dest, i % 2 == 0 ? start.xfb2 : start.xfb1) << "copy " << i;
        EXPECT_EQ(backend.tokens[i], c.dest == start.xfb1 ? 0x1000 : 0x1001) << "copy " << i;
    }
    EXPECT_EQ(gcVideo::GetPresentState().blitCount, n);
}

TEST_F(gcVideoTest, TheTokenMachineHandsBuffersToTheRetrace) {
    Make();
    const gcVideo::PresentState s0 = gcVideo::GetPresentState();
    // Blit alone moves the copy target to the other buffer and leaves xfb2 waiting; the screen
    // changes only at the retrace further down.
    video->Blit();
    gcVideo::PresentState s = gcVideo::GetPresentState();
    EXPECT_EQ(s.nextXFB, s0.xfb2) << "token 0x1001 makes the copy wait for the screen";
    EXPECT_EQ(s.copyXFB, s0.xfb1);
    EXPECT_EQ(s.dispXFB, s0.xfb1);

    // Tokens of other code leave the machine alone.
    gx::SetDrawSync(0x1234);
    host::os::PollInterrupts();
    EXPECT_EQ(gcVideo::GetPresentState().nextXFB, s0.xfb2);

    // The processor reaching the copy breakpoint while a copy waits is held until the retrace.
    void* writePtr = nullptr;
    gx::GetFifoPtrs(gx::GetCPUFifo(), nullptr, &writePtr);
    // The breakpoint is put at the FIFO's write position and delivered by the poll. As nextXFB is
    // still set, the handler leaves the breakpoint enabled, which holds back the commands of the
    // next copy.
    gx::EnableBreakPt(writePtr);
    host::os::PollInterrupts();
    EXPECT_TRUE(gcVideo::GetPresentState().copyStalled);
    EXPECT_TRUE(gx::GetState().breakPtEnabled);
    // One retrace does three things: it shows the waiting buffer, empties nextXFB and lets the
    // held processor run on.
    vi::WaitForRetrace();
    s = gcVideo::GetPresentState();
    EXPECT_FALSE(s.copyStalled);
    EXPECT_FALSE(gx::GetState().breakPtEnabled);
    EXPECT_EQ(s.dispXFB, s0.xfb2);
    EXPECT_EQ(s.nextXFB, nullptr);

    // With nothing waiting the breakpoint is released at once.
    gx::EnableBreakPt(writePtr);
    host::os::PollInterrupts();
    EXPECT_FALSE(gcVideo::GetPresentState().copyStalled);
    EXPECT_FALSE(gx::GetState().breakPtEnabled);
}

TEST_F(gcVideoTest, PresentationStartsTheNextFrameOnTheFogColourAndSwitchesVertexHalves) {
    Make();
    SetRenderState(kRenderStateFogColor, 0x20406080u);
    // Sets a clear colour and depth that differ from the expected ones, so the values checked
    // below can only come from Blit.
    gx::SetCopyClear(gx::Color{1, 1, 1, 1}, 0);
    const int frame = gcBuffer::GetAreaState().frame;
    video->Blit();
    ASSERT_EQ(backend.copies.size(), 1u);
    // The state packs red in the top byte and alpha in the lowest, so 0x20406080 gives r = 0x20
    // and a = 0x80.
    EXPECT_EQ(backend.copies[0].clearColor.r, 0x20);
    EXPECT_EQ(backend.copies[0].clearColor.a, 0x80);
    EXPECT_EQ(gx::GetState().copyClearZ, 0xFFFFFFu);
    EXPECT_EQ(gcBuffer::GetAreaState().frame, frame ^ 1);
    EXPECT_EQ(GetRenderState(kRenderStateZWrite), 1u);
}

TEST_F(gcVideoTest, ClearScreenImmediateFillsBothBuffers) {
    Make();
    const gcVideo::PresentState s0 = gcVideo::GetPresentState();
    const int frame = gcBuffer::GetAreaState().frame;
    video->ClearScreenImmediate(KedoColor(10, 20, 30, 255));
    // A display copy writes out the frame buffer first and clears it afterwards. The first copy
    // therefore still carries the old picture, and it takes two more to put the colour into both
    // xfb1 and xfb2.
    ASSERT_EQ(backend.copies.size(), 3u);
    EXPECT_EQ(backend.copies[0].dest, s0.xfb2);
    EXPECT_EQ(backend.copies[1].dest, s0.xfb1);
    EXPECT_EQ(backend.copies[2].dest, s0.xfb2);
    for (const CopyBackend::Copy& c : backend.copies) {
        EXPECT_NE(c.dest, c.onScreen);
        EXPECT_EQ(c.clearColor.g, 20);
        // At the starting brightness of 1 a Blit would double the taps; this path must leave them
        // as the render mode has them.
        EXPECT_EQ(std::memcmp(c.vfilter, video->GetRenderMode().vfilter, 7), 0)
            << "the filter is not touched";
    }
    EXPECT_EQ(gcBuffer::GetAreaState().frame, frame);
    EXPECT_EQ(backend.tokens, (std::vector<uint16_t>{0x1001, 0x1000, 0x1001}));
}

TEST_F(gcVideoTest, TextureObjectsTakeCacheRegionsInTurn) {
    Make();
    // Setting a callback returns the previous one, so it is swapped out for null to get hold of it
    // and put back at once.
    const gx::TexRegionCallback callback = gx::SetTexRegionCallback(nullptr);
    gx::SetTexRegionCallback(callback);
    ASSERT_NE(callback, nullptr);
    gx::TexObj objects[17];
    gx::TexRegion* regions[17];
    for (int i = 0; i < 17; ++i) {
        gx::InitTexObjUserData(&objects[i], nullptr);
        regions[i] = callback(&objects[i], gx::TEXMAP0);
    }
    for (int i = 1; i < 16; ++i) EXPECT_NE(regions[i], regions[0]);
    EXPECT_EQ(regions[16], regions[0]) << "the seventeenth object shares region 0";
    EXPECT_EQ(callback(&objects[3], gx::TEXMAP1), regions[3]) << "an object keeps its region";
    // Regions are 0x8000 bytes apart. Sixteen of them fill 0x80000 bytes, which is where the odd
    // halves start: region 5 has 0x28000 and 0xA8000.
    EXPECT_EQ(regions[5]->tmemEven, 5u * 0x8000u);
    EXPECT_EQ(regions[5]->tmemOdd, 0x80000u + 5u * 0x8000u);
}

TEST_F(gcVideoTest, DeviceStateListsChangeOnlyTheDefaults) {
    Make();
    const int lists = gcVideo::stateLists;
    const uint32_t calls = gcRenderStateCalls();
    // The empty entry ends the list.
    KedoRenderState defaults[] = {{KedoRenderStatesTypes(17), 1}, {}};
    video->SetRenderStates(defaults);
    EXPECT_EQ(gcVideo::stateLists, lists + 1);
    EXPECT_EQ(gcRenderStateCalls(), calls);
    EXPECT_EQ(GetDefaultRenderState(kRenderStateFog), 1u);
    // Applying a null list brings the current states to the defaults, which is when the new fog
    // value takes effect.
    SetRenderStates(nullptr);
    EXPECT_EQ(GetRenderState(kRenderStateFog), 1u);
}

TEST_F(gcVideoTest, TerrainThatDoesNotLoadIsNotReturned) {
    Make();
    char name[] = "no_such_terrain.ter";
    // Swallows what the failed load prints; the text itself is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(video->CreateTerrain(name), nullptr);
    testing::internal::GetCapturedStderr();
}

} // namespace
