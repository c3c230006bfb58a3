#include "engine/render/gc/gcVTM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/memory/ARAM_Allocater.h"
#include "engine/memory/ARAM_Queue.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/audio/AX.h"
#include "host/gx/GXTestBackend.h"
#include "host/os/OS.h"

namespace gx = host::gx;

namespace {

constexpr uint32_t kCMPR = 14, kRGBA8 = 6, kI8 = 1;
constexpr uint32_t k256 = 43776, k512 = 174848, k128 = 11008, kTail = 2816;

[[noreturn]] void ThrowingPanic(const char* file, int line, const char* message) {
    throw std::runtime_error(std::string(file) + ":" + std::to_string(line) + ":" + message);
}

// The levels of a square mip chain, as the compressed rule counts them.
uint32_t Levels(uint32_t size) {
    uint32_t n = 0;
    for (; size > 0; size /= 2) ++n;
    return n;
}

// Distinct bytes for every texture and position, so that a wrong offset or block shows.
std::vector<uint8_t> Pattern(uint32_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes);
    for (uint32_t i = 0; i < bytes; ++i) out[i] = uint8_t((i * 7u) ^ (i >> 8) ^ (seed * 29u + 3u));
    return out;
}

std::vector<uint8_t> Bytes(const void* p, uint32_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

} // namespace

class PagerTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        mOldPanic = host::os::SetPanicHandler(ThrowingPanic);
        host::audio::ResetForTests();
        ARAM_Allocater::Init();
        delete ARAM_Allocater::sShared;
        ARAM_Allocater::sShared = new ARAM_Allocater;
        ARAM_Queue::Init();
        gx::SetBackend(&backend);
        gcVTMReset();
        mStartTexMem = GetTotalTextureMemory();
    }
    void TearDown() override {
        for (gcSurface* s : surfaces)
            if (s) s->Release();
        surfaces.clear();
        const gcVTMInfo info = gcVTMGetInfo();
        EXPECT_EQ(info.textures, 0) << "every entry goes back with its surface";
        EXPECT_EQ(info.aramUsed, 0u);
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(info.texUsed[c], 0) << "class " << c;
        EXPECT_EQ(GetTotalTextureMemory(), mStartTexMem);
        gcVTMCleanUp();
        delete ARAM_Allocater::sShared;
        ARAM_Allocater::sShared = nullptr;
        gx::SetBackend(nullptr);
        host::os::SetPanicHandler(mOldPanic);
        DiscTest::TearDown();
    }

    // A square ".gct" texture with a full mip chain (colour and, unless none, alpha), put on the disc.
    void AddTexture(const std::string& name, uint32_t size, uint32_t seed, uint32_t color = kCMPR,
                    uint32_t alpha = GCT_BITMAP::kNoAlpha, uint32_t levels = 0) {
        GCT_HEADER header;
        header.width = header.height = size;
        header.levelCount = levels ? levels : Levels(size);
        header.colorFormat = color;
        header.alphaFormat = alpha;
        const bool mips = header.levelCount > 1;
        std::vector<uint8_t> file(GCT_BITMAP::kHeaderBytes);
        GCT_BITMAP::WriteHeader(header, file.data());
        const std::vector<uint8_t> colorBytes =
            Pattern(gcSurface::ImageBytes(size, size, color, true, 100), seed);
        file.insert(file.end(), colorBytes.begin(), colorBytes.end());
        std::vector<uint8_t> alphaBytes;
        if (alpha != GCT_BITMAP::kNoAlpha) {
            alphaBytes = Pattern(gcSurface::ImageBytes(size, size, alpha, true, 100), seed + 1000);
            file.insert(file.end(), alphaBytes.begin(), alphaBytes.end());
        }
        colorBytes_[name] =
            mips ? colorBytes : Pattern(gcSurface::ImageBytes(size, size, color, false, 100), seed);
        alphaBytes_[name] = alphaBytes;
        Put(name, std::string(file.begin(), file.end()));
    }
    void MountDisc() {
        Mount();
        KedoFile::AddPath("", true);
    }
    // Loads a texture put on the disc (kept until the end of the test).
    gcSurface* Load(const std::string& name) {
        SURFACE_CONTEXT context;
        context.conversion = gcSurface::kAllowMips;
        auto* s = new (false) gcSurface(name.c_str(), &context);
        surfaces.push_back(s);
        EXPECT_FALSE(s->IsFallback()) << name;
        return s;
    }
    void Drop(gcSurface*& s) {
        for (gcSurface*& held : surfaces)
            if (held == s) held = nullptr;
        s->Release();
        s = nullptr;
    }
    // Scenes that draw the given textures, letting transfers complete in between.
    void Scenes(int count, const std::vector<gcSurface*>& drawn = {}, bool poll = true) {
        for (int i = 0; i < count; ++i) {
            for (gcSurface* s : drawn) gcVTMUse(s);
            if (poll) host::os::PollInterrupts();
            gcVTMBeginScene();
            gcVTMEndScene();
        }
    }
    // Loads 30 256 x 256 textures tex00.gct ... tex29.gct (files put by AddTextures).
    void AddTextures(int count, uint32_t size = 256, const char* prefix = "tex") {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.gct", prefix, i);
            AddTexture(name, size, uint32_t(i) + size);
        }
    }
    std::vector<gcSurface*> LoadTextures(int count, const char* prefix = "tex") {
        std::vector<gcSurface*> out;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.gct", prefix, i);
            out.push_back(Load(name));
        }
        return out;
    }
    static std::string NameOf(int i, const char* prefix = "tex") {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d.gct", prefix, i);
        return name;
    }
    // The surface holds the whole image of the file, drawn at full size.
    void ExpectFull(gcSurface* s, const std::string& name, int size) {
        EXPECT_FALSE(gcVTMIsPagedOut(s));
        ASSERT_EQ(s->GetWidth(), size) << name;
        ASSERT_EQ(s->GetHeight(), size) << name;
        const std::vector<uint8_t>& expected = colorBytes_[name];
        EXPECT_EQ(Bytes(s->GetData(), uint32_t(expected.size())), expected) << name;
        EXPECT_EQ(gx::GetTexObjWidth(s->GetColorTexObj()), size);
        EXPECT_EQ(gx::GetTexObjData(s->GetColorTexObj()), s->GetData());
        if (!alphaBytes_[name].empty()) {
            EXPECT_EQ(Bytes(s->GetAlphaImage(), uint32_t(alphaBytes_[name].size())), alphaBytes_[name]);
        }
    }
    // The surface holds the 64 x 64 tail of the file's image and is drawn at 64 x 64.
    void ExpectTail(gcSurface* s, const std::string& name) {
        EXPECT_TRUE(gcVTMIsPagedOut(s)) << name;
        ASSERT_EQ(s->GetWidth(), 64) << name;
        ASSERT_EQ(s->GetHeight(), 64) << name;
        const std::vector<uint8_t>& full = colorBytes_[name];
        const std::vector<uint8_t> tail(full.end() - kTail, full.end());
        EXPECT_EQ(Bytes(s->GetData(), kTail), tail) << name;
        EXPECT_EQ(gx::GetTexObjWidth(s->GetColorTexObj()), 64);
        EXPECT_EQ(gx::GetTexObjHeight(s->GetColorTexObj()), 64);
        EXPECT_TRUE(gx::GetTexObjMipMap(s->GetColorTexObj()));
        EXPECT_EQ(gx::GetTexObjData(s->GetColorTexObj()), s->GetData());
        if (!alphaBytes_[name].empty()) {
            const std::vector<uint8_t>& alpha = alphaBytes_[name];
            EXPECT_EQ(Bytes(s->GetAlphaImage(), kTail),
                      std::vector<uint8_t>(alpha.end() - kTail, alpha.end()));
        }
    }
    // Scenes drawing `s` until no transfer is in flight (bounded).
    void SettleDrawing(gcSurface* s) {
        for (int i = 0; i < 64; ++i) {
            Scenes(1, {s});
            const gcVTMInfo info = gcVTMGetInfo();
            if (info.pagingIn == 0 && info.pagingOut == 0 && !gcVTMIsPagedOut(s)) return;
        }
        ADD_FAILURE() << "the texture never came back";
    }

    gx::test::RecordingBackend backend;
    std::vector<gcSurface*> surfaces;
    std::map<std::string, std::vector<uint8_t>> colorBytes_;
    std::map<std::string, std::vector<uint8_t>> alphaBytes_;
    host::os::PanicHandler mOldPanic = nullptr;
    int mStartTexMem = 0;
};

TEST_F(PagerTest, SizesAndWhichTexturesArePaged) {
    struct Case {
        int width, height;
        gx::TexFormat format;
        bool mips;
        uint32_t size;
        uint32_t skip;
        int pagedClass; // 0: plain memory
    };
    const uint32_t rgbaMips = gx::GetTexBufferSize(256, 256, gx::TexFormat::RGBA8, true, 100);
    const uint32_t i8Flat = gx::GetTexBufferSize(64, 32, gx::TexFormat::I8, false, 100);
    const uint32_t i8Skip = gx::GetTexBufferSize(32, 16, gx::TexFormat::I8, true, 100);
    const Case cases[] = {
        {256, 256, gx::TexFormat::CMPR, true, k256, 0, 1},
        {512, 512, gx::TexFormat::CMPR, true, k512, 0, 2},
        {128, 128, gx::TexFormat::CMPR, true, k128, 0, 3},
        // Not a class size, no mip-maps, another format: plain memory.
        {64, 64, gx::TexFormat::CMPR, true, kTail, 0, 0},
        {256, 128, gx::TexFormat::CMPR, true, 16384 + 4096 + 1024 + 256 + 64 + 32 * 4, 0, 0},
        {256, 256, gx::TexFormat::CMPR, false, 32768, k128, 0},
        {256, 256, gx::TexFormat::RGBA8, true, rgbaMips, 0, 0},
        {64, 32, gx::TexFormat::I8, false, i8Flat, i8Skip, 0},
        // The smallest levels count 32 bytes each.
        {4, 4, gx::TexFormat::CMPR, true, 32 * 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                     std::to_string(int(c.format)) + (c.mips ? " mips" : ""));
        auto* s = new (false) gcNativeSurface(c.width, c.height, nullptr, c.format, c.mips);
        const gcVTMInfo before = gcVTMGetInfo();
        int size = -1, other = -1, skip = -1;
        gcVTMAllocColor(size, other, skip, s);
        EXPECT_EQ(uint32_t(size), c.size);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(uint32_t(skip), c.skip);
        EXPECT_NE(s->GetData(), nullptr);
        EXPECT_EQ(gcVTMIsPaged(s), c.pagedClass != 0);
        const gcVTMInfo after = gcVTMGetInfo();
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(after.texUsed[k] - before.texUsed[k], k == c.pagedClass ? 1 : 0) << "class " << k;
        s->Release();
        EXPECT_EQ(gcVTMGetInfo().texUsed[c.pagedClass ? c.pagedClass : 1],
                  before.texUsed[c.pagedClass ? c.pagedClass : 1]);
    }
}

TEST_F(PagerTest, NeverPageNamesAndOtherTexturesStayResident) {
    AddTexture("galaxy.gct", 256, 1);
    AddTexture("Textures/reticule.gct", 256, 2);
    AddTexture("WIPE_RING.gct", 256, 3);
    AddTexture("flat.gct", 256, 4, kCMPR, GCT_BITMAP::kNoAlpha, 1);
    AddTexture("rgba.gct", 64, 5, kRGBA8, GCT_BITMAP::kNoAlpha, 1);
    AddTexture("small.gct", 64, 6);
    AddTexture("galaxyc.gct", 256, 7);
    MountDisc();
    const struct {
        const char* name;
        int size;
    } cases[] = {{"galaxy.gct", 256},    {"Textures/reticule.gct", 256},
                 {"WIPE_RING.gct", 256}, {"flat.gct", 256},
                 {"rgba.gct", 64},       {"small.gct", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gcSurface* s = Load(c.name);
        EXPECT_FALSE(gcVTMIsPaged(s));
        EXPECT_EQ(gcVTMGetInfo().texUsed[1], 0);
        ExpectFull(s, c.name, c.size);
    }
    // A name that only starts like one on the list is paged.
    EXPECT_TRUE(gcVTMIsPaged(Load("galaxyc.gct")));
}

TEST_F(PagerTest, TheThirtyFirstTexturePagesOutTheLeastRecentlyUsed) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(30);
    gcVTMInfo info = gcVTMGetInfo();
    EXPECT_EQ(info.texUsed[1], 30);
    EXPECT_EQ(info.texFree[1], 0) << "the reset made all 30 blocks";
    EXPECT_EQ(info.textures, 30);
    EXPECT_EQ(info.aramUsed, 0u);
    // tex00 was loaded first but has just been drawn: tex01 is the least recently used.
    Scenes(1, {t[0]});
    gcSurface* last = Load(NameOf(30));
    info = gcVTMGetInfo();
    EXPECT_EQ(info.texUsed[1], 30);
    EXPECT_EQ(info.texUsed[4], 1);
    EXPECT_EQ(info.inAram, 1);
    EXPECT_EQ(info.aramUsed, k256 - kTail);
    EXPECT_EQ(info.pagingOut, 0);
    ExpectTail(t[1], NameOf(1));
    ExpectFull(t[0], NameOf(0), 256);
    ExpectFull(last, NameOf(30), 256);
    for (int i = 2; i < 30; ++i) EXPECT_FALSE(gcVTMIsPagedOut(t[i])) << i;
    // The textures paged out count their full size all the time.
    EXPECT_EQ(GetTotalTextureMemory() - mStartTexMem, int(31 * k256));
}

TEST_F(PagerTest, APagedOutTextureDrawnAgainComesBackByteExact) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31); // tex00 paged out by the last load
    ExpectTail(t[0], NameOf(0));
    const int invalidations = backend.invalidateAll;
    // Room in the class: the next scene starts the page-in, a later one finishes it.
    Drop(t[5]);
    gcVTMUse(t[0]);
    gcVTMBeginScene();
    EXPECT_TRUE(gcVTMInTransfer(t[0]));
    EXPECT_EQ(gcVTMGetInfo().pagingIn, 1);
    ExpectTail(t[0], NameOf(0)); // still drawn from its tail
    Scenes(1);
    ExpectFull(t[0], NameOf(0), 256);
    EXPECT_GT(backend.invalidateAll, invalidations);
    const gcVTMInfo info = gcVTMGetInfo();
    EXPECT_EQ(info.aramUsed, 0u);
    EXPECT_EQ(info.texUsed[4], 0);
    EXPECT_EQ(info.texUsed[1], 30);
    // Nothing changed: the texture cache is left alone.
    const int settled = backend.invalidateAll;
    Scenes(1);
    EXPECT_EQ(backend.invalidateAll, settled);
}

TEST_F(PagerTest, PageInOnlyWithinFifteenStampsAndOnePerScene) {
    AddTextures(32);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(32); // tex00 and tex01 paged out
    ASSERT_TRUE(gcVTMIsPagedOut(t[0]));
    ASSERT_TRUE(gcVTMIsPagedOut(t[1]));
    // Every resident drawn, then tex00, then tex01: with the class full and no resident older by 15
    // stamps, nothing moves.
    Scenes(1, std::vector<gcSurface*>(t.begin() + 2, t.end()), false);
    Scenes(1, {t[0]}, false);
    Scenes(1, {t[1]}, false);
    EXPECT_EQ(gcVTMGetInfo().pagingIn, 0);
    EXPECT_EQ(gcVTMGetInfo().pagingOut, 0);
    // Room for both: the one drawn most recently comes in first, and only it in this scene.
    Drop(t[10]);
    Drop(t[11]);
    Scenes(1, {}, false);
    EXPECT_TRUE(gcVTMInTransfer(t[1]));
    EXPECT_FALSE(gcVTMInTransfer(t[0]));
    Scenes(1, {}, false); // the read has not completed: no second page-in
    EXPECT_EQ(gcVTMGetInfo().pagingIn, 1);
    EXPECT_FALSE(gcVTMInTransfer(t[0]));
    Scenes(1); // tex01 finishes; tex00, last drawn 3 stamps ago, starts
    ExpectFull(t[1], NameOf(1), 256);
    EXPECT_TRUE(gcVTMInTransfer(t[0]));
    Scenes(1);
    ExpectFull(t[0], NameOf(0), 256);
}

TEST_F(PagerTest, ATextureNotDrawnForFifteenStampsStaysOut) {
    // age: stamps between its last draw and the scene that looks for a page-in.
    const struct {
        uint32_t age;
        const char* prefix;
        bool back;
    } cases[] = {{14, "a", true}, {15, "b", false}};
    for (const auto& c : cases) AddTextures(31, 256, c.prefix);
    MountDisc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        std::vector<gcSurface*> t = LoadTextures(31, c.prefix);
        ASSERT_TRUE(gcVTMIsPagedOut(t[0]));
        // Drawn with every resident: the class is full and no resident is older, so it waits.
        Scenes(1, t, false);
        Scenes(int(c.age) - 2);
        EXPECT_TRUE(gcVTMIsPagedOut(t[0]));
        EXPECT_EQ(gcVTMGetInfo().pagingOut, 0);
        Drop(t[7]);
        Scenes(1, {}, false);
        EXPECT_EQ(gcVTMInTransfer(t[0]), c.back);
        Scenes(3);
        if (c.back)
            ExpectFull(t[0], std::string(c.prefix) + "00.gct", 256);
        else
            ExpectTail(t[0], std::string(c.prefix) + "00.gct");
        for (gcSurface*& s : t)
            if (s) Drop(s);
    }
}

TEST_F(PagerTest, AVictimIsPagedOutOnlyWhenFifteenStampsOlder) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31); // tex00 paged out, the class full
    std::vector<gcSurface*> residents(t.begin() + 1, t.end());
    Scenes(1, residents);
    // The candidate is drawn every scene; every resident was drawn one stamp before it.
    int started = -1;
    for (int k = 0; k < 20 && started < 0; ++k) {
        Scenes(1, {t[0]}, false);
        if (gcVTMGetInfo().pagingOut == 1) started = k;
        EXPECT_EQ(gcVTMGetInfo().pagingIn, 0);
    }
    EXPECT_EQ(started, 15);
    // While the page-out runs no page-in starts; the candidate comes in after it.
    Scenes(1, {t[0]}, false);
    EXPECT_EQ(gcVTMGetInfo().pagingIn, 0);
    // The upper levels go in 4096-byte pieces, one per pass once the previous one is done.
    int passes = 0;
    while (gcVTMGetInfo().pagingOut == 1 && passes < 50) {
        Scenes(1, {t[0]});
        ++passes;
    }
    EXPECT_EQ(passes, int((k256 - kTail) / 4096));
    SettleDrawing(t[0]);
    ExpectFull(t[0], NameOf(0), 256);
    const gcVTMInfo info = gcVTMGetInfo();
    EXPECT_EQ(info.inAram, 1);
    EXPECT_EQ(info.texUsed[1], 30);
    // The victim: the first in the list among equally old residents; it keeps its tail.
    int out = 0;
    for (int i = 1; i < 31; ++i)
        if (gcVTMIsPagedOut(t[i])) {
            ExpectTail(t[i], NameOf(i));
            ++out;
        }
    EXPECT_EQ(out, 1);
}

TEST_F(PagerTest, OnlyOneLargeTextureIsResident) {
    AddTextures(3, 512, "big");
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(2, "big");
    ExpectTail(t[0], NameOf(0, "big"));
    ExpectFull(t[1], NameOf(1, "big"), 512);
    EXPECT_EQ(gcVTMGetInfo().texUsed[2], 1);
    EXPECT_EQ(gcVTMGetInfo().aramUsed, k512 - kTail);
    gcSurface* third = Load(NameOf(2, "big"));
    ExpectFull(third, NameOf(2, "big"), 512);
    ExpectTail(t[1], NameOf(1, "big"));
    EXPECT_EQ(gcVTMGetInfo().aramUsed, 2 * (k512 - kTail));
}

TEST_F(PagerTest, AlphaImagesArePagedWithTheirColour) {
    AddTexture("pair0.gct", 128, 1, kCMPR, kCMPR);
    for (int i = 1; i <= 20; ++i) AddTexture(NameOf(i, "pair"), 128, uint32_t(i) + 1);
    AddTexture("mixed.gct", 128, 50, kCMPR, kI8);
    MountDisc();
    gcSurface* pair = Load("pair0.gct");
    EXPECT_EQ(gcVTMGetInfo().texUsed[3], 2);
    std::vector<gcSurface*> rest;
    for (int i = 1; i <= 18; ++i) rest.push_back(Load(NameOf(i, "pair")));
    EXPECT_FALSE(gcVTMIsPagedOut(pair));
    rest.push_back(Load(NameOf(19, "pair"))); // 21 blocks needed: the pair goes out
    ExpectTail(pair, "pair0.gct");
    EXPECT_EQ(gcVTMGetInfo().aramUsed, 2 * (k128 - kTail));
    EXPECT_EQ(gcVTMGetInfo().texUsed[4], 2);
    Drop(rest[3]);
    Drop(rest[4]);
    SettleDrawing(pair);
    ExpectFull(pair, "pair0.gct", 128);
    // An alpha image in another format cannot follow its colour image: the texture stays resident.
    gcSurface* mixed = Load("mixed.gct");
    EXPECT_FALSE(gcVTMIsPaged(mixed));
    ExpectFull(mixed, "mixed.gct", 128);
}

TEST_F(PagerTest, FreeingDuringATransferFinishesItFirst) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31);
    // A page-in in flight.
    Drop(t[9]);
    Scenes(1, {t[0]}, false);
    ASSERT_TRUE(gcVTMInTransfer(t[0]));
    Drop(t[0]);
    gcVTMInfo info = gcVTMGetInfo();
    EXPECT_EQ(info.pagingIn, 0);
    EXPECT_EQ(info.aramUsed, 0u);
    EXPECT_EQ(info.texUsed[1], 29);
    EXPECT_EQ(info.texUsed[4], 0);
    // A page-out in flight: the class full, a candidate drawn long after the victim.
    gcSurface* extra = Load(NameOf(30)); // fills the class again
    ExpectFull(extra, NameOf(30), 256);
    Load(NameOf(9)); // pages out the least recently used
    info = gcVTMGetInfo();
    ASSERT_EQ(info.inAram, 1);
    gcSurface* out = nullptr;
    for (gcSurface* s : surfaces)
        if (s && gcVTMIsPagedOut(s)) out = s;
    ASSERT_NE(out, nullptr);
    Scenes(20);
    Scenes(1, {out}, false);
    ASSERT_EQ(gcVTMGetInfo().pagingOut, 1);
    gcSurface* victim = nullptr;
    for (gcSurface* s : surfaces)
        if (s && gcVTMInTransfer(s)) victim = s;
    ASSERT_NE(victim, nullptr);
    Drop(victim);
    info = gcVTMGetInfo();
    EXPECT_EQ(info.pagingOut, 0);
    EXPECT_EQ(info.inAram, 1);
    EXPECT_EQ(info.aramUsed, k256 - kTail);
    EXPECT_EQ(info.texUsed[1], 29);
    EXPECT_EQ(info.texUsed[4], 1);
    // Its slot went back for reuse: paging the same size again takes no new auxiliary RAM.
    SettleDrawing(out);
    EXPECT_EQ(gcVTMGetInfo().aramUsed, 0u);
}

TEST_F(PagerTest, AFullClassWithNothingToPageOutFallsBackToMainMemory) {
    AddTextures(3, 512, "big");
    MountDisc();
    gcSurface* a = Load(NameOf(0, "big"));
    // No auxiliary RAM left to page the resident texture out: the new one stays in main memory.
    std::vector<uint32_t> held;
    for (uint32_t size = 1u << 22; size >= 32; size /= 2)
        while (const uint32_t address = ARAM_Allocater::sShared->Allocate(size)) held.push_back(address);
    gcSurface* c = Load(NameOf(2, "big"));
    EXPECT_FALSE(gcVTMIsPaged(c));
    ExpectFull(c, NameOf(2, "big"), 512);
    ExpectFull(a, NameOf(0, "big"), 512);
    EXPECT_EQ(gcVTMGetInfo().texUsed[2], 1) << "the fall-back is not counted in the class";
    EXPECT_EQ(gcVTMGetInfo().aramUsed, 0u);
    for (const uint32_t address : held) ARAM_Allocater::sShared->Free(address);

    gcSurface* b = Load(NameOf(1, "big"));
    ASSERT_TRUE(gcVTMIsPagedOut(a));
    Drop(b);
    Scenes(1, {a}, false); // a's page-in takes the one block and is in flight
    ASSERT_TRUE(gcVTMInTransfer(a));
    {
        // The only texture of the class is in transfer: the image goes to main memory, whole.
        auto* n = new (false) gcNativeSurface(512, 512, nullptr, gx::TexFormat::CMPR, true);
        auto* image = static_cast<uint8_t*>(n->Lock(0));
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(gcVTMIsPaged(n));
        std::memset(image, 0x5A, k512);
        EXPECT_EQ(gcVTMGetInfo().texUsed[2], 1);
        n->Release();
    }
    SettleDrawing(a);
    ExpectFull(a, NameOf(0, "big"), 512);
}

TEST_F(PagerTest, TransfersFinishBeforeAMemoryImage) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31);
    Drop(t[3]);
    Scenes(1, {t[0]}, false);
    ASSERT_EQ(gcVTMGetInfo().pagingIn, 1);
    gcVTMPreDump();
    EXPECT_EQ(gcVTMGetInfo().pagingIn, 0);
    ExpectFull(t[0], NameOf(0), 256);
    gcVTMPreLoad(); // nothing in flight: returns at once
}

TEST_F(PagerTest, TheDebugListing) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31);
    gcVTMDumpInfo();
    const uint32_t seq = gcVTMGetInfo().seqNo;
    testing::internal::CaptureStderr();
    gcVTMBeginScene();
    gcVTMBeginScene(); // asked once: printed once
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("name(tex00.gct) aram(1) size(256x256) age("), std::string::npos) << out;
    EXPECT_NE(out.find("31 textures. 1 in aram\n"), std::string::npos) << out;
    EXPECT_NE(out.find("texFree1(0) texUsed1(30)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("texFree2(1) texUsed2(0)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("texFree3(0) texUsed3(0)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("aram used: 40960\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("31 textures"), out.rfind("31 textures"));
    // The age of the newest texture: stamps since its load.
    EXPECT_NE(out.find("name(tex30.gct) aram(0) size(256x256) age("), std::string::npos);
    EXPECT_GT(gcVTMGetInfo().seqNo, seq);
}

TEST_F(PagerTest, TexturesOutlivingAResetBecomePlain) {
    AddTextures(31);
    MountDisc();
    std::vector<gcSurface*> t = LoadTextures(31); // tex00 paged out
    gcVTMReset();
    const gcVTMInfo info = gcVTMGetInfo();
    EXPECT_EQ(info.textures, 0);
    EXPECT_EQ(info.texUsed[1], 0);
    EXPECT_EQ(info.texFree[1], 30);
    EXPECT_FALSE(gcVTMIsPaged(t[0]));
    // Still drawn from what it held: the tail of the one paged out, the whole image of the others.
    EXPECT_EQ(t[0]->GetWidth(), 64);
    ExpectFull(t[1], NameOf(1), 256);
    // Freed later, they give their memory to the heap and leave the new tables alone (the fixture
    // checks the counts at the end).
}
