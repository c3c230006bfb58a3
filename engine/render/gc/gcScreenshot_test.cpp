// The screenshot service against a fake development host that plays the host's side of the
// mailbox protocol.
#include "engine/render/gc/gcScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcVideo.h"
#include "host/gx/GX.h"
#include "host/gx/GXBackend.h"
#include "host/hio/HIOTestHost.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

namespace gx = host::gx;
using host::hio::test::TestHost;

namespace {

// The frame buffer holds a picture that depends on the pixel and on a generation the test can move.
class PictureBackend final : public gx::Backend {
public:
    void Draw(const gx::DrawCall&) override {}
    void CopyDisp(void*, bool, const gx::State&) override {}
    void CopyTex(void*, bool, const gx::State&) override {}
    uint32_t PeekARGB(uint16_t x, uint16_t y) override { return Pixel(x, y, generation); }
    void PokeARGB(uint16_t, uint16_t, uint32_t) override {}
    void DrawDone() override { ++drawDones; }
    void InvalidateTexAll() override {}
    void InvalidateTexRange(const void*, uint32_t) override {}

    static uint32_t Pixel(uint32_t x, uint32_t y, uint32_t generation) {
        const uint32_t r = (x * 7 + y + generation * 50) & 0xFF;
        const uint32_t g = (x ^ (y * 3)) & 0xFF;
        const uint32_t b = (y * 5 + x / 3) & 0xFF;
        return 0xFF000000u | r << 16 | g << 8 | b;
    }
    uint32_t generation = 0;
    int drawDones = 0;
};

// Allocations of the service, tracked.
struct Heap {
    std::map<void*, uint32_t> live;
    std::vector<uint32_t> sizes;
    bool fail = false;
};
Heap* gHeap = nullptr;

void* TestAlloc(uint32_t size) {
    if (gHeap->fail) return nullptr;
    void* p = std::malloc(size);
    gHeap->live[p] = size;
    gHeap->sizes.push_back(size);
    return p;
}

void TestFree(void* p) {
    EXPECT_EQ(gHeap->live.erase(p), 1u) << "freed what was not allocated";
    std::free(p);
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        gHeap = &heap;
        gx::Init(fifo, sizeof fifo);
        gx::SetBackend(&backend);
        gcScreenshot::ResetForTests(TestFree);
        display.resize(kScreenshotDisplayBytes);
        for (size_t i = 0; i < display.size(); ++i) display[i] = uint8_t(i * 31 + (i >> 11));
    }
    void TearDown() override {
        gcScreenshot::ResetForTests(TestFree);
        EXPECT_TRUE(heap.live.empty()) << "the service still holds memory";
        gx::SetBackend(nullptr);
        gHeap = nullptr;
    }

    // One presented frame: the interrupts reach the service, which runs before the display copy.
    void Frame() {
        host::os::PollInterrupts();
        SCREENSHOTService(display.data(), uint32_t(display.size()), TestAlloc, TestFree);
    }
    void Connect() {
        Frame();
        ASSERT_TRUE(gcScreenshot::IsConnected());
    }

    // The host asks for chunks first..last one after another (each as soon as the previous one is
    // announced), keeping what arrived at 0x500 for each.
    void PullChunks(uint32_t first, uint32_t last) {
        host.onConsoleMail = [this, last](TestHost& h, uint32_t word) {
            if (word >= kScreenshotFirstPing && word <= kScreenshotLastPing) return;
            received[word].assign(h.memory.begin() + kScreenshotHostAddress,
                                  h.memory.begin() + kScreenshotHostAddress + kScreenshotChunkBytes);
            if (word < last) h.Post(word + 1);
        };
        host.Post(first);
    }
    // The bytes of the picture as the host reassembles them from chunks first..last.
    std::vector<uint8_t> Assembled(uint32_t first, uint32_t last) {
        std::vector<uint8_t> all;
        for (uint32_t c = first; c <= last; ++c) {
            EXPECT_EQ(received.count(c), 1u) << "chunk " << c;
            all.insert(all.end(), received[c].begin(), received[c].end());
        }
        return all;
    }
    // The RGB picture of a generation: 640 x 480, rows from the top, R, G, B.
    static std::vector<uint8_t> RgbPicture(uint32_t generation) {
        std::vector<uint8_t> out;
        out.reserve(kScreenshotRgbBytes);
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                const uint32_t p = PictureBackend::Pixel(x, y, generation);
                out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
        return out;
    }
    int Count(uint32_t word) const {
        int n = 0;
        for (uint32_t w : host.fromConsole) n += w == word ? 1 : 0;
        return n;
    }

    Heap heap;
    PictureBackend backend;
    TestHost host;
    std::vector<uint8_t> display;
    std::map<uint32_t, std::vector<uint8_t>> received;

private:
    alignas(32) uint8_t fifo[256];
};

TEST_F(ScreenshotTest, WithoutAHostEachFrameCostsOneEnumerationAndSendsNothing) {
    host.present = false;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(host.enumerations, 3);
    EXPECT_EQ(host.inits, 0);
    EXPECT_FALSE(gcScreenshot::IsConnected());
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.fromConsole.empty());
    EXPECT_TRUE(heap.sizes.empty());
    EXPECT_EQ(backend.drawDones, 0);

    // A host that refuses the link is asked again next frame; once up, the link stays up.
    host.present = true;
    host.acceptInit = false;
    Frame();
    EXPECT_FALSE(gcScreenshot::IsConnected());
    host.acceptInit = true;
    Frame();
    EXPECT_TRUE(gcScreenshot::IsConnected());
    EXPECT_EQ(host.initChannel, TestHost::kChannel);
    const int enumerations = host.enumerations;
    Frame();
    Frame();
    EXPECT_EQ(host.enumerations, enumerations);
}

TEST_F(ScreenshotTest, WithNoLinkAtAllNothingConnects) {
    host::hio::Link* attached = host::hio::SetLink(nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(gcScreenshot::IsConnected());
    host::hio::SetLink(attached);
}

TEST_F(ScreenshotTest, ConnectingEmptiesAStaleMailboxWithoutServingIt) {
    host.Post(kScreenshotFirstRgbChunk); // left over from before the link came up
    Connect();
    EXPECT_TRUE(host.toConsole.empty());
    Frame();
    Frame();
    EXPECT_TRUE(host.fromConsole.empty());
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(ScreenshotTest, PingsAreEchoedAndUnknownWordsIgnored) {
    Connect();
    struct Case {
        uint32_t word;
        bool echoed;
    };
    const Case cases[] = {{20, true},  {24, true},  {28, true},  {0, false},  {7, false},
                          {10, false}, {29, false}, {34, false}, {37, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        host.fromConsole.clear();
        host.Post(c.word);
        Frame();
        if (c.echoed)
            EXPECT_EQ(host.fromConsole, std::vector<uint32_t>{c.word}) << c.word;
        else
            EXPECT_TRUE(host.fromConsole.empty()) << c.word;
        EXPECT_TRUE(host.toConsole.empty()) << c.word;
    }
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FALSE(gcScreenshot::IsLowMemory());
    EXPECT_GT(backend.drawDones, 0) << "the graphics processor is waited for before the mailbox is read";
}

TEST_F(ScreenshotTest, DisplayPictureTakesSixFramesFromTheCopyTakenAtTheFirstChunk) {
    Connect();
    const std::vector<uint8_t> atFirstChunk = display;
    PullChunks(kScreenshotFirstDisplayChunk, kScreenshotLastDisplayChunk);
    int frames = 0;
    while (received.size() < 6 && frames < 20) {
        Frame();
        ++frames;
        // The game draws on: the display buffer changes between frames.
        for (uint8_t& b : display) b = uint8_t(b + 1);
        if (frames == 1) {
            EXPECT_EQ(heap.sizes, std::vector<uint32_t>{kScreenshotDisplayBytes});
            EXPECT_EQ(gcScreenshot::HeldCopyBytes(), kScreenshotDisplayBytes);
        }
    }
    EXPECT_EQ(frames, 6) << "one chunk per presented frame";
    EXPECT_EQ(Assembled(1, 6), atFirstChunk);
    EXPECT_EQ(host.fromConsole, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    for (const TestHost::WriteRecord& w : host.writes) {
        EXPECT_EQ(w.address, kScreenshotHostAddress);
        EXPECT_EQ(w.size, kScreenshotChunkBytes);
    }
    EXPECT_EQ(heap.sizes.size(), 1u);
    EXPECT_TRUE(heap.live.empty()) << "the copy is freed after the last chunk";
}

TEST_F(ScreenshotTest, RgbPictureTakesNineFramesAndAPingInTheMiddleIsAnswered) {
    Connect();
    const std::vector<uint8_t> atFirstChunk = RgbPicture(0);
    host.onConsoleMail = [this](TestHost& h, uint32_t word) {
        if (word == 22) {
            h.Post(15);
            return;
        }
        received[word].assign(h.memory.begin() + kScreenshotHostAddress,
                              h.memory.begin() + kScreenshotHostAddress + kScreenshotChunkBytes);
        if (word == 14)
            h.Post(22);
        else if (word < kScreenshotLastRgbChunk)
            h.Post(word + 1);
    };
    host.Post(kScreenshotFirstRgbChunk);
    int frames = 0;
    while (received.size() < 9 && frames < 30) {
        Frame();
        ++frames;
        ++backend.generation; // the next frame's picture
    }
    EXPECT_EQ(frames, 10) << "nine chunks and the ping, one request per frame";
    EXPECT_EQ(Assembled(11, 19), atFirstChunk);
    EXPECT_EQ(host.fromConsole, (std::vector<uint32_t>{11, 12, 13, 14, 22, 15, 16, 17, 18, 19}));
    EXPECT_EQ(heap.sizes, std::vector<uint32_t>{kScreenshotRgbBytes});
    EXPECT_TRUE(heap.live.empty());
}

TEST_F(ScreenshotTest, LowMemoryModeServesTheWholePictureInOneFrameInPieces) {
    Connect();
    host.Post(kScreenshotLowMemoryOn);
    PullChunks(kScreenshotFirstRgbChunk, kScreenshotLastRgbChunk);
    Frame();
    EXPECT_TRUE(gcScreenshot::IsLowMemory());
    ASSERT_EQ(received.size(), 9u) << "the frame is held until the last chunk";
    const std::vector<uint8_t> picture = RgbPicture(0);
    EXPECT_EQ(Assembled(11, 19), picture);
    // Chunk 12 starts one byte into a pixel: its first bytes are that pixel's green and blue.
    const uint32_t pixel = kScreenshotChunkBytes / 3;
    const uint32_t p = PictureBackend::Pixel(pixel % 640, pixel / 640, 0);
    ASSERT_EQ(kScreenshotChunkBytes % 3, 1u);
    EXPECT_EQ(received[12][0], uint8_t(p >> 8));
    EXPECT_EQ(received[12][1], uint8_t(p));
    // 100 pieces of 0x400 bytes per chunk, at 0x500 + 0x400 i, through one 1 KB buffer.
    ASSERT_EQ(host.writes.size(), 900u);
    for (size_t i = 0; i < host.writes.size(); ++i) {
        EXPECT_EQ(host.writes[i].address, kScreenshotHostAddress + kScreenshotPieceBytes * (i % 100)) << i;
        EXPECT_EQ(host.writes[i].size, kScreenshotPieceBytes) << i;
    }
    EXPECT_EQ(heap.sizes, std::vector<uint32_t>{kScreenshotPieceBytes});
    EXPECT_TRUE(heap.live.empty());

    // Low-memory mode off again: one request per frame.
    host.onConsoleMail = nullptr;
    host.Post(kScreenshotLowMemoryOff);
    Frame();
    EXPECT_FALSE(gcScreenshot::IsLowMemory());
}

TEST_F(ScreenshotTest, LowMemoryDisplayChunksComeStraightFromASmallerDisplayBuffer) {
    // The NTSC buffer without overscan lines: 640 x 448 x 2 bytes, less than six chunks.
    display.assign(0x8C000, 0);
    for (size_t i = 0; i < display.size(); ++i) display[i] = uint8_t(i * 13 + (i >> 9));
    display.shrink_to_fit();
    Connect();
    host.Post(kScreenshotLowMemoryOn);
    PullChunks(kScreenshotFirstDisplayChunk, kScreenshotLastDisplayChunk);
    Frame();
    std::vector<uint8_t> want = display;
    want.resize(kScreenshotDisplayBytes, 0); // nothing lies beyond the buffer
    EXPECT_EQ(Assembled(1, 6), want);
    // Chunks inside the buffer need no memory; the one crossing its end goes through the 1 KB piece.
    EXPECT_EQ(heap.sizes, std::vector<uint32_t>{kScreenshotPieceBytes});
}

TEST_F(ScreenshotTest, NormalModeCopyOfASmallerDisplayBufferEndsInZeros) {
    display.assign(0x8C000, 0x5A);
    display.shrink_to_fit();
    Connect();
    PullChunks(kScreenshotFirstDisplayChunk, kScreenshotLastDisplayChunk);
    for (int i = 0; i < 6; ++i) Frame();
    std::vector<uint8_t> want = display;
    want.resize(kScreenshotDisplayBytes, 0);
    EXPECT_EQ(Assembled(1, 6), want);
}

TEST_F(ScreenshotTest, AHostThatSwitchesPictureKindGetsACopyOfTheRightKindAndSize) {
    Connect();
    // Display chunk 1 leaves a 0x96000-byte copy held; RGB chunk 12 needs 0xE1000 bytes of RGB.
    host.Post(kScreenshotFirstDisplayChunk);
    Frame();
    ASSERT_EQ(gcScreenshot::HeldCopyBytes(), kScreenshotDisplayBytes);
    host.onConsoleMail = [this](TestHost& h, uint32_t word) {
        received[word].assign(h.memory.begin() + kScreenshotHostAddress,
                              h.memory.begin() + kScreenshotHostAddress + kScreenshotChunkBytes);
    };
    host.Post(12);
    Frame();
    EXPECT_EQ(gcScreenshot::HeldCopyBytes(), kScreenshotRgbBytes);
    EXPECT_EQ(heap.live.size(), 1u) << "the display copy was given back";
    const std::vector<uint8_t> picture = RgbPicture(0);
    ASSERT_EQ(received.count(12), 1u);
    EXPECT_TRUE(
        std::equal(received[12].begin(), received[12].end(), picture.begin() + kScreenshotChunkBytes));

    // And back to the display buffer in the middle: chunk 3 comes from a fresh display copy.
    host.Post(3);
    Frame();
    EXPECT_EQ(gcScreenshot::HeldCopyBytes(), kScreenshotDisplayBytes);
    ASSERT_EQ(received.count(3), 1u);
    EXPECT_TRUE(
        std::equal(received[3].begin(), received[3].end(), display.begin() + 2 * kScreenshotChunkBytes));
    // Low-memory mode while a large copy is held: the 1 KB piece replaces it.
    uint32_t heldAtChunk = 0;
    size_t liveAtChunk = 0;
    host.onConsoleMail = [&](TestHost& h, uint32_t word) {
        received[word].assign(h.memory.begin() + kScreenshotHostAddress,
                              h.memory.begin() + kScreenshotHostAddress + kScreenshotChunkBytes);
        heldAtChunk = gcScreenshot::HeldCopyBytes();
        liveAtChunk = heap.live.size();
    };
    gcScreenshot::SetTimeoutPasses(1000); // the host goes quiet after the chunk
    host.Post(kScreenshotLowMemoryOn);
    host.Post(13);
    Frame();
    EXPECT_EQ(heldAtChunk, kScreenshotPieceBytes);
    EXPECT_EQ(liveAtChunk, 1u);
    ASSERT_EQ(received.count(13), 1u);
    EXPECT_TRUE(
        std::equal(received[13].begin(), received[13].end(), picture.begin() + 2 * kScreenshotChunkBytes));
    EXPECT_TRUE(heap.live.empty()) << "the time-out gave the piece back";
}

TEST_F(ScreenshotTest, LowMemoryTimeOutLetsTheFrameGoAndFreesTheCopy) {
    Connect();
    host.Post(kScreenshotFirstRgbChunk);
    Frame();
    ASSERT_EQ(heap.live.size(), 1u);
    // The host switches to low-memory mode and then says nothing more.
    EXPECT_EQ(gcScreenshot::SetTimeoutPasses(1000), kScreenshotTimeoutPasses);
    host.Post(kScreenshotLowMemoryOn);
    Frame();
    EXPECT_TRUE(gcScreenshot::IsLowMemory());
    EXPECT_TRUE(heap.live.empty());
    EXPECT_EQ(gcScreenshot::HeldCopy(), nullptr);
}

TEST_F(ScreenshotTest, ABusyHostIsRetriedUntilItAccepts) {
    Connect();
    host.refuseWrites = 3;
    host.refuseMailWrites = 2;
    host.Post(21);
    Frame();
    EXPECT_EQ(host.fromConsole, std::vector<uint32_t>{21});
    host.refuseMailWrites = 2;
    PullChunks(kScreenshotFirstDisplayChunk, kScreenshotFirstDisplayChunk);
    Frame();
    EXPECT_EQ(host.refuseWrites, 0);
    EXPECT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(Count(1), 1);
    ASSERT_EQ(received.count(1), 1u);
    EXPECT_TRUE(std::equal(received[1].begin(), received[1].end(), display.begin()));
}

TEST_F(ScreenshotTest, WithoutMemoryForTheCopyNothingIsSent) {
    Connect();
    heap.fail = true;
    host.Post(kScreenshotFirstRgbChunk);
    Frame();
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.fromConsole.empty());
    heap.fail = false;
    host.Post(kScreenshotFirstRgbChunk);
    Frame();
    EXPECT_EQ(host.fromConsole, std::vector<uint32_t>{11});
}

// The video device runs the service before each display copy, on the buffer the copy goes to.
class ScreenshotVideoTest : public ScreenshotTest {
protected:
    void SetUp() override {
        ScreenshotTest::SetUp();
        wasDeterministic = host::os::IsDeterministic();
        host::os::SetDeterministic(true);
        host::vi::ResetForTests();
        gcBuffer::ResetForTests();
    }
    void TearDown() override {
        host::vi::ResetForTests();
        gcResetRenderStates();
        host::os::SetDeterministic(wasDeterministic);
        ScreenshotTest::TearDown();
    }
    bool wasDeterministic = false;
};

TEST_F(ScreenshotVideoTest, EachPresentationServesOneRequestFromTheNextCopyTarget) {
    gcVideo* video = new (false) gcVideo;
    host.present = true;
    video->Blit();
    EXPECT_TRUE(gcScreenshot::IsConnected());
    // The buffer the next copy overwrites still holds the picture of two presentations before.
    auto* target = static_cast<uint8_t*>(gcVideo::GetPresentState().copyXFB);
    const uint32_t bytes = video->GetDisplayBufferSize();
    for (uint32_t i = 0; i < bytes; ++i) target[i] = uint8_t(i * 7);
    std::vector<uint8_t> want(target, target + std::min(bytes, kScreenshotChunkBytes));
    PullChunks(kScreenshotFirstDisplayChunk, kScreenshotFirstDisplayChunk);
    video->Blit();
    ASSERT_EQ(received.count(1), 1u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), received[1].begin()));
    video->Release();
    gcScreenshot::ResetForTests(KedoFree); // the device's copy came from its own allocator
}

} // namespace
