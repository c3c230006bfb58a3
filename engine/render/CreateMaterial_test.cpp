/*
 * Checks CreateMaterial against a recording device: which kind an attribute word selects, which
 * texture stages receive a surface, and who holds references afterwards. DescVideo keeps a copy of
 * the request and returns a NullMaterial built from an altered copy. The fixture starts the
 * engine, then makes the surfaces that the tests pass in. Its tear-down expects each last Release
 * to return 0, so a test that forgets to release a material holding a surface fails there.
 */
#include "engine/render/CreateMaterial.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

// Keeps the descriptor it was asked for; its materials come with surfaces in stages 1 to 3
// already, so that a test can see which stages CreateMaterial touches.
class DescVideo : public NullVideo {
public:
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override {
        // Recorded before the preset stages are filled in, so AskedKind still sees the caller's
        // own surfaceCount of 0.
        last = desc;
        ++calls;
        KedoMaterialDesc preset = desc;
        preset.surfaceCount = 4;
        for (int i = 0; i < 4; ++i) preset.surfaces[i] = i ? presetSurface : nullptr;
        return new (false) NullMaterial(preset);
    }
    KedoMaterialDesc last = {};
    int calls = 0;
    // Borrowed from the fixture; while it is null, all four stages start empty.
    KedoSurface* presetSurface = nullptr;
};

class CreateMaterialTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        preset = new (false) KedoSurface(4, 4, nullptr);
        video.presetSurface = preset;
        // Each surface starts with the fixture's single reference, so any count above 1 in a test
        // comes from materials.
        for (auto*& s : surfaces) s = new (false) KedoSurface(4, 4, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(preset->Release(), 0);
        for (auto* s : surfaces) EXPECT_EQ(s->Release(), 0);
    }
    // The kind name the device was asked for, as recorded text.
    std::string AskedKind(uint32_t attributes) {
        KedoMaterial* m =
            CreateMaterial("ignored", nullptr, nullptr, nullptr, nullptr, AttribData(attributes));
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(video.last.attributes, attributes);
        EXPECT_EQ(video.last.surfaceCount, 0);
        // Safe before the lookup below, because the kind is read from the device's copy and not
        // from the material.
        if (m) m->Release();
        const char* text = InvertStrID(video.last.kind);
        return text ? text : "?";
    }
    DescVideo video;
    KedoSurface* preset = nullptr;
    KedoSurface* surfaces[4] = {};
};

TEST_F(CreateMaterialTest, KindNumberPicksTheMaterialKind) {
    // Indexed by the kind number, bits 8 to 15 of the attributes. Entry 0 is never read, since the
    // loop starts at 1.
    const char* const byNumber[] = {
        nullptr, // kind 0: by its bits, below
        "AdditiveMaterial",
        "LightmapMaterial",
        "ScrollingMaterial",
        "GlossMaterial",
        "GlossMaterial",
        "NormalMaterial",
        "AnimatedMaterial",
        "NormalMaterial",
        "NormalMaterial",
        "WaterMaterial",
        "DetailedMaterial",
        "Scrolling2VMaterial",
        "RotatingMaterial",
        "AdditiveRotatingMaterial",
        "PlanarReflectiveMaterial",
        "AdditiveScrollingMaterial",
        "AdditiveScrolling2VMaterial",
        "CurvedReflectiveMaterial",
        "NormalMapFadeMaterial",
        "NormalMapInvFadeMaterial",
        "IceReflectionMaterial",
        "IceRefractionMaterial",
        "EmbossMaterial",
        "WireframeMaterial",
        "EnergyMaterial",
    };
    for (uint32_t kind = 1; kind < 256; ++kind) {
        // 26 is the length of the table and must grow with it; kinds 26 to 255 are expected to
        // fall back to NormalMaterial.
        const std::string expected = kind < 26 ? byNumber[kind] : "NormalMaterial";
        // The bits that decide kind 0, and bits outside the kind, change nothing for other kinds.
        for (uint32_t extra : {0u, 0x1Cu, 0xFFFF0003u})
            EXPECT_EQ(AskedKind(kind << 8 | extra), expected) << "kind " << kind << " extra " << extra;
    }
}

TEST_F(CreateMaterialTest, KindZeroIsDecidedByItsBits) {
    struct Case {
        uint32_t attributes;
        const char* kind;
    };
    // Bit 0x10 wins over 0x04 and 0x08, so 0x14 is hard-edged; 0x23 has none of the three and
    // stays normal. The last case has high bits set but a zero kind byte.
    const Case cases[] = {
        {0x00, "NormalMaterial"},      {0x04, "TransparentMaterial"},
        {0x08, "TransparentMaterial"}, {0x0C, "TransparentMaterial"},
        {0x10, "HardEdgedMaterial"},   {0x14, "HardEdgedMaterial"},
        {0x18, "HardEdgedMaterial"},   {0x01, "NormalMaterial"},
        {0x23, "NormalMaterial"},      {0xFFFF0004u, "TransparentMaterial"},
    };
    for (const Case& c : cases) EXPECT_EQ(AskedKind(c.attributes), c.kind) << std::hex << c.attributes;
    // The name id is the CRC of the kind name.
    AskedKind(0x10);
    EXPECT_EQ(video.last.kind, CalcLowerCRC("HardEdgedMaterial", 0));
}

TEST_F(CreateMaterialTest, AttachesStageZeroAlwaysAndOtherStagesOnlyWhenGiven) {
    KedoMaterial* m = CreateMaterial(nullptr, nullptr, surfaces[1], nullptr, surfaces[3], AttribData(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSurface(0), nullptr);
    EXPECT_EQ(m->GetSurface(1), surfaces[1]);
    EXPECT_EQ(m->GetSurface(2), preset) << "a null surface leaves its stage alone";
    EXPECT_EQ(m->GetSurface(3), surfaces[3]);
    // One reference is the fixture's and one the material's.
    EXPECT_EQ(surfaces[1]->GetRefCount(), 2);
    // The caller holds the only reference, so the single Release below ends the material and gives
    // its surfaces back.
    EXPECT_EQ(m->GetRefCount(), 1);
    m->Release();
    EXPECT_EQ(surfaces[1]->GetRefCount(), 1);

    // A null first surface still replaces stage 0.
    video.presetSurface = nullptr;
    // With no preset, each pointer found in a stage must have come from the arguments.
    m = CreateMaterial(nullptr, surfaces[0], surfaces[1], surfaces[2], surfaces[3], AttribData(0x0100));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->GetSurface(i), surfaces[i]);
    m->Release();
}

TEST_F(CreateMaterialTest, EveryCallMakesANewMaterial) {
    KedoMaterial* a = CreateMaterial("m", surfaces[0], nullptr, nullptr, nullptr, AttribData(0x0300));
    KedoMaterial* b = CreateMaterial("m", surfaces[0], nullptr, nullptr, nullptr, AttribData(0x0300));
    EXPECT_NE(a, b);
    EXPECT_EQ(video.calls, 2);
    // The fixture, a and b hold one each: materials of the same name and attributes are not
    // shared.
    EXPECT_EQ(surfaces[0]->GetRefCount(), 3);
    a->Release();
    b->Release();
}

TEST_F(CreateMaterialTest, NoDeviceGivesNoMaterial) {
    KedoCamera::SetVideo(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateMaterial("m", surfaces[0], nullptr, nullptr, nullptr, AttribData(0)), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // The failed call must not keep a reference to the surface it was given.
    EXPECT_EQ(surfaces[0]->GetRefCount(), 1);
    // The device pointer is static, so the null would otherwise outlast this test body.
    KedoCamera::SetVideo(&video);
}

} // namespace
