/*
 * Checks the bump and screen-effect materials in two ways. The first fixture runs a material
 * against a recording camera and then reads the simulated GX state: bound surfaces, TEV stages,
 * texture matrices, swap tables and the stage manager's counts. The second draws real frames,
 * grabs the picture and compares it with a stored one, with a few pixel measurements beside it.
 * Both lean on global state (time, screen capture instance, texture hook, active lights), so the
 * fixtures put back what a test changed. A material is driven in the order Begin,
 * SetupRenderState, draw, CleanupRenderState.
 */
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcEffectMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcDrawPasses.h"
#include "engine/render/gc/gcFrameBufferTexture.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcMaterialPicture_test.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

// Literal copies of the kKey values in the material classes. A key changed in the header has to be
// changed here as well, or Make asks for the old one.
constexpr uint32_t kEmboss = 0x9B25D68B;
constexpr uint32_t kIceReflection = 0x28E5B0B6;
constexpr uint32_t kIceRefraction = 0xE7933D96;
constexpr uint32_t kEnergy = 0x987191F2;
constexpr uint32_t kHeat = 0xF1891D9C;
constexpr uint32_t kWater = 0x946CA5D5;

// Surfaces with a separate alpha image in the test (every surface has a colour image).
KedoSurface* sWithAlpha[3] = {};
// One texture object stands for the images of all test surfaces. The state tests look at map
// numbers and not at image contents, so sharing it does no harm.
gx::TexObj sTexObj{};
// Installed as gcSurfaceTexObj by the fixture. A request for the colour image succeeds for any
// surface, while an alpha image exists just for surfaces listed in sWithAlpha. The test on s is
// needed because unused entries of that list are null: without it a null surface would match one
// of them and seem to have an alpha image.
gx::TexObj* TestTexObj(KedoSurface* s, bool alpha) {
    if (alpha)
        return s && (s == sWithAlpha[0] || s == sWithAlpha[1] || s == sWithAlpha[2]) ? &sTexObj : nullptr;
    return &sTexObj;
}

// A capture that always holds the surface given.
class FakeCapture : public KedoFrameBufferTexture {
public:
    // Keeps a plain pointer and takes no reference, so the surface must outlive the fake. The
    // tests pass the fixture's capture surface, which is released in TearDown.
    explicit FakeCapture(KedoSurface* s) : surface(s) {}
    void DriverCaptureScreen(KedoCamera*, int, bool) override {}
    // Answers for index 1 and returns null otherwise, so a material that asks for another index
    // binds no capture and the surface checks fail.
    KedoSurface* DriverGetSurface(int which) override { return which == 1 ? surface : nullptr; }
    KedoSurface* surface;
};

// Row r of matrix memory applied to (x, y, z, w).
float Row(uint32_t r, float x, float y, float z, float w) {
    // Matrix memory is addressed by row, and a texture matrix takes three rows. TEXMTX0 starts at
    // row 30, TEXMTX1 at 33, TEXMTX2 at 36 and TEXMTX3 at 39, which is where the row numbers in
    // the tests come from. The caller picks w: 1 brings in the translation column, 0 leaves just
    // the 3x3 part.
    const auto& m = gx::GetState().posTexMtx;
    return m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3] * w;
}

// Looks at all 16 TEV stages and not just the active ones, since a setting left on an idle stage
// would take effect as soon as a later item enables that stage. On failure, which names the first
// offender; on success it is left untouched.
bool NoIndirectStage(const gx::State& st, std::string& which) {
    for (int s = 0; s < 16; ++s) {
        const gx::TevStageSetting& t = st.tevStages[s];
        if (t.indMatrix != gx::ITM_OFF || t.indAddPrev || t.indWrapS != gx::ITW_OFF ||
            t.indWrapT != gx::ITW_OFF) {
            which = "TEV stage " + std::to_string(s);
            return false;
        }
    }
    // The stages can be clear while the indirect stage count is still above zero, so the count is
    // tested separately.
    if (st.numIndStages != 0) {
        which = "indirect stage count";
        return false;
    }
    return true;
}

} // namespace

// Runs materials against a RecordingCamera with three small surfaces and no pixels drawn. Bound
// surfaces and render state lists are read from the camera, the rest from gx::GetState() and
// g_stageManager.
class EffectMaterialTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        rec = new (false) RecordingCamera();
        for (gcSurface*& s : surf) s = new (false) gcSurface(8, 8, nullptr);
        capture = new (false) gcSurface(8, 8, nullptr);
        oldHook = gcSurfaceTexObj;
        // From here on the presence of an alpha image is decided by sWithAlpha, which the next
        // line empties. Tests that want one set an entry before StartItem, because the maps are
        // handed out while the surfaces are bound.
        gcSurfaceTexObj = TestTexObj;
        sWithAlpha[0] = sWithAlpha[1] = sWithAlpha[2] = nullptr;
        gcCamera::CachedLocalToWorldMatrix = KedoMatrix();
        oldCapture = KedoFrameBufferTexture::sInstance;
        // No capture by default. A test that needs one points sInstance at its own object, and
        // TearDown puts the saved instance back.
        KedoFrameBufferTexture::sInstance = nullptr;
        KedoTime::fTime = 0.0f;
    }
    void TearDown() override {
        KedoFrameBufferTexture::sInstance = oldCapture;
        // Begin turns this flag off for some kinds (Emboss, IceRefraction, Energy), so it has to
        // be raised again or later tests would start with it off.
        KedoTxLight::s_enable = true;
        KedoTime::fTime = 0.0f;
        gcSurfaceTexObj = oldHook;
        for (gcLight* l : lights) {
            // Deactivated before release, since the water highlight takes the first active light
            // it finds: one left active would change the result of a later test.
            l->SetActive(false);
            l->Release();
        }
        rec->BeginScene();
        rec->Release();
        for (gcSurface* s : surf) s->Release();
        capture->Release();
        ConsoleTest::TearDown();
    }
    // Builds a material with the fixture's three surfaces in slots 0, 1 and 2. For the ice kinds
    // and Energy these are base, environment and bump map; Heat reads its distortion from slot 0
    // and its image from slot 1. The caller owns the returned reference and must release it.
    // Attributes carry the transparency flags and, from bit 16 up, the signed scroll parameters.
    gcMaterial* Make(uint32_t key, uint32_t attributes = 0) {
        KedoMaterialDesc d = {key, attributes, 3, {surf[0], surf[1], surf[2]}};
        return static_cast<gcMaterial*>(gcMaterials::CreateMaterial(d));
    }
    // Takes a material to the point where its geometry would be drawn. Clearing the recorder first
    // means that the recorded stages belong to this item alone. The kinds with indirect stages
    // need CleanupRenderState afterwards, or their stage settings stay in the GX state for the
    // next item.
    void StartItem(gcMaterial* m) {
        rec->Clear();
        m->Begin(rec);
        m->SetupRenderState(rec);
    }
    // Makes an active white directional light and keeps it in lights, whose reference TearDown
    // drops. The up vector is z, so a direction along z has no usable up; the tests shine straight
    // down, at right angles to it.
    gcLight* Light(const KedoVector3& direction) {
        KedoLightDescriptor desc{};
        desc.type = KEDO_LIGHT_DIRECTIONAL;
        for (float& c : desc.color) c = 1.0f;
        gcLight* l = new (false) gcLight(desc);
        l->SetObjectMatrix(DirectionMatrix(direction, KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3()));
        l->SetActive(true);
        lights.push_back(l);
        return l;
    }
    // Points the recording camera. Front and up must not be parallel, which is why the tests that
    // look down pass z as up.
    void Look(const KedoVector3& front, const KedoVector3& up, const KedoVector3& at = KedoVector3()) {
        rec->SetObjectMatrix(DirectionMatrix(front, up, at));
    }

    RecordingCamera* rec = nullptr;
    // Slot numbers follow the material descriptor: surf[i] goes into surface i.
    gcSurface* surf[3] = {};
    gcSurface* capture = nullptr;
    // Each entry holds one reference. A test that releases its lights early must also clear the
    // list, or TearDown releases them a second time.
    std::vector<gcLight*> lights;
    gcSurfaceTexObjFn oldHook = nullptr;
    KedoFrameBufferTexture* oldCapture = nullptr;
};

TEST_F(EffectMaterialTest, FactoryMakesEachKindWithItsIdSortAndTransparency) {
    struct Case {
        uint32_t key;
        unsigned int id, sort, typeId;
        bool alwaysTransparent;
    };
    // The two refraction kinds sort at 200 and report transparency with no flag set; the others
    // sort at 20 and are transparent only when the attributes say so.
    const Case cases[] = {
        {kEmboss, 23, 20, gcEmbossMaterial::rtti, false},
        {kIceReflection, 21, 20, gcIceReflectionMaterial::rtti, false},
        {kIceRefraction, 22, 200, gcIceRefractionMaterial::rtti, true},
        {kEnergy, 28, 200, gcEnergyMaterial::rtti, true},
        {kHeat, 24, 20, gcHeatMaterial::rtti, false},
        {kWater, 25, 20, gcWaterMaterial::rtti, false},
    };
    for (const Case& c : cases) {
        // Each kind is made with and without a transparency flag. With no flag the result shows
        // the kind's own answer, and with the flag all six must report transparent while their
        // sort ID stays the same.
        for (uint32_t flags : {0u, kMaterialTransparent2Side}) {
            gcMaterial* m = Make(c.key, flags);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->IsTypeID(c.typeId)) << c.id;
            EXPECT_EQ(m->GetMaterialID(), c.id);
            EXPECT_EQ(m->GetSortId(), c.sort);
            EXPECT_EQ(m->IsTransparent(), c.alwaysTransparent || flags != 0) << c.id;
            auto* clone = static_cast<gcMaterial*>(m->CreateClone(false));
            EXPECT_TRUE(clone->IsTypeID(c.typeId));
            EXPECT_EQ(clone->GetSurface(2), surf[2]);
            clone->Release();
            m->Release();
        }
    }
    // The IDs of this family are 21 to 25 and 28. 17 lies outside, so the factory must decline
    // with a null pointer and leave the ID to other factories.
    KedoMaterialDesc d = {0, 0, 0, {}};
    EXPECT_EQ(gcMaterials::CreateEffectMaterial(d, 17), nullptr);
}

// Compares the list of state and value pairs that Begin hands to the camera, in order, then the
// two side effects outside that list: the texture light switch and Energy's swap table.
TEST_F(EffectMaterialTest, BeginAppliesEachKindsListAndItsExtras) {
    struct Case {
        uint32_t key;
        StateList list;
        bool textureLightsOff;
    };
    const Case cases[] = {
        {kEmboss, {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {18, 0}}, true},
        {kIceReflection, {{16, 1}, {10, 5}, {11, 6}, {38, 1}, {18, 0}}, false},
        {kIceRefraction, {{16, 1}, {18, 0}, {1, 1}}, true},
        {kEnergy, {{16, 1}, {10, 5}, {11, 6}, {38, 0}, {18, 0}, {1, 1}}, true},
        {kHeat, {{16, 1}, {10, 5}, {11, 6}, {18, 0}, {7, 0}}, false},
        {kWater, {{16, 1}, {10, 5}, {11, 6}, {38, 0}, {18, 0}}, false},
    };
    for (const Case& c : cases) {
        gcMaterial* m = Make(c.key);
        // Raised before each Begin, so that finding it off afterwards proves that this Begin
        // cleared it and not an earlier one in the loop.
        KedoTxLight::s_enable = true;
        rec->Clear();
        m->Begin(rec);
        // The whole list has to arrive in a single call; renderStates[0] below would otherwise
        // hold just a part of it.
        ASSERT_EQ(rec->renderStates.size(), 1u) << c.key;
        EXPECT_EQ(rec->renderStates[0], c.list) << c.key;
        EXPECT_EQ(KedoTxLight::s_enable, !c.textureLightsOff) << c.key;
        m->Release();
    }
    // Energy takes the lit alpha from the lit red channel through swap table 1.
    gcMaterial* energy = Make(kEnergy);
    energy->Begin(rec);
    const uint8_t* table = gx::GetState().swapTables[1];
    EXPECT_EQ(table[0], gx::CH_RED);
    EXPECT_EQ(table[1], gx::CH_GREEN);
    EXPECT_EQ(table[2], gx::CH_BLUE);
    EXPECT_EQ(table[3], gx::CH_RED);
    energy->Release();
}

TEST_F(EffectMaterialTest, StageManagerHoldsWhatEachKindUsesAndLaterPassesFollow) {
    // The stage manager counts engine entries and TEV stages separately, and the two need not
    // agree: IceRefraction fills 6 entries with 7 TEV stages, Heat 4 entries with 3. Both must be
    // right, because passes added later take their position from these counts.
    struct Case {
        uint32_t key;
        int entries, tevStages, coords, slots;
    };
    const Case cases[] = {
        {kEmboss, 5, 5, 2, 0}, {kIceReflection, 4, 4, 4, 2}, {kIceRefraction, 6, 7, 5, 3},
        {kEnergy, 6, 7, 5, 4}, {kHeat, 4, 3, 4, 2},          {kWater, 4, 5, 2, 2},
    };
    // The alpha image is put on surface 2 and not on the base, since a base with an alpha image
    // does add a stage to IceReflection (5 instead of 4, checked in that kind's own test).
    for (bool alphaImages : {false, true}) {
        // Separate alpha images make the camera take more stages and maps while binding; the
        // kinds still use their fixed stage count.
        sWithAlpha[0] = alphaImages ? surf[2] : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.key << (alphaImages ? " with alpha images" : ""));
            gcMaterial* m = Make(c.key);
            StartItem(m);
            const gcStageManager& sm = g_stageManager;
            EXPECT_EQ(sm.engineStages, c.entries);
            EXPECT_EQ(sm.hwStages, c.tevStages);
            EXPECT_EQ(sm.texGens, c.coords);
            EXPECT_EQ(sm.spare, c.slots);
            // A colour pass goes on the first TEV stage after the kind's.
            SetColorPass(KedoColorValue{0.5f, 0.5f, 0.5f, 1.0f}, false);
            EXPECT_EQ(sm.hwStages, c.tevStages + 1);
            // TEV stages are numbered from 0, so a kind that uses 5 stages occupies 0 to 4 and the
            // colour pass lands on stage 5. A count too low would make the pass overwrite the
            // kind's last stage; one too high would leave a stale stage in between.
            EXPECT_EQ(gx::GetState().tevStages[c.tevStages].kColorSel, gx::TEV_KCSEL_K0);
            m->CleanupRenderState(rec);
            m->Release();
        }
    }
}

// The entry count depends on how far binding got, the TEV stage count does not: with alpha images
// on all three surfaces the entries drop from 6 to 5, while the 7 TEV stages stay and later passes
// still start at stage 7.
TEST_F(EffectMaterialTest, RefractionKindsTakeOneEntryLessWhenBindingFilledSixStages) {
    // Bump, environment and base with alpha images: the camera takes 7 TEV stages while binding.
    sWithAlpha[0] = surf[0];
    sWithAlpha[1] = surf[1];
    sWithAlpha[2] = surf[2];
    for (uint32_t key : {kIceRefraction, kEnergy}) {
        gcMaterial* m = Make(key);
        StartItem(m);
        EXPECT_EQ(g_stageManager.engineStages, 5) << key;
        EXPECT_EQ(g_stageManager.hwStages, 7) << key;
        m->CleanupRenderState(rec);
        m->Release();
    }
}

TEST_F(EffectMaterialTest, NoIndirectStageRemainsAfterAnItem) {
    KedoFrameBufferTexture::sInstance = nullptr;
    for (uint32_t key : {kIceReflection, kIceRefraction, kEnergy, kHeat}) {
        SCOPED_TRACE(key);
        gcMaterial* m = Make(key);
        StartItem(m);
        std::string which;
        // Establishes that there is something to undo. Without this line and the next, the check
        // after CleanupRenderState would also pass for a material that never set up an indirect
        // stage.
        ASSERT_EQ(gx::GetState().numIndStages, 1u);
        EXPECT_FALSE(NoIndirectStage(gx::GetState(), which)) << "the item draws with an indirect stage";
        m->CleanupRenderState(rec);
        EXPECT_TRUE(NoIndirectStage(gx::GetState(), which)) << which;
        EXPECT_EQ(gx::GetState().numTevStages, 1u);
        m->Release();
    }
    // Emboss and Water have nothing to undo.
    for (uint32_t key : {kEmboss, kWater}) {
        gcMaterial* m = Make(key);
        StartItem(m);
        // A serial that stays the same over the call is taken as proof that no GX state was
        // written, which is stricter than comparing single fields.
        const uint64_t serial = gx::GetState().serial;
        m->CleanupRenderState(rec);
        EXPECT_EQ(gx::GetState().serial, serial) << key;
        m->Release();
    }
}

// Swap table 1 is shared by everything that is drawn, so Energy may hold its own version just for
// the length of an item. Two materials are used to show a run in which Begin is called once but
// setup and cleanup happen per item.
TEST_F(EffectMaterialTest, EnergyRestoresSwapTableOneAfterEachItemAndSetsItForEachItem) {
    gcMaterial* a = Make(kEnergy);
    gcMaterial* b = Make(kEnergy);
    StartItem(a);
    // Stage 6 is the last one, where the alpha comes from the lit colour. Only the raster input
    // goes through table 1; texture input stays on table 0, so the base image keeps its own
    // channels.
    EXPECT_EQ(gx::GetState().tevStages[6].rasSwap, gx::TEV_SWAP1);
    EXPECT_EQ(gx::GetState().tevStages[6].texSwap, gx::TEV_SWAP0);
    a->CleanupRenderState(rec);
    // Expects the four source channels for red, green, blue and alpha. The array reference keeps
    // the length in the type, so a list with more than four entries does not compile.
    const auto expectTable = [](const uint8_t(&want)[4]) {
        const uint8_t* t = gx::GetState().swapTables[1];
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], want[i]) << "channel " << i;
    };
    // Red, red, red, alpha is the table GX starts with, and what other users of swap table 1
    // expect to find after an Energy item.
    expectTable({gx::CH_RED, gx::CH_RED, gx::CH_RED, gx::CH_ALPHA});
    EXPECT_EQ(gx::GetState().tevStages[6].rasSwap, gx::TEV_SWAP0);
    // The second item of the run gets no Begin, yet still reads alpha from the lit red.
    b->SetupRenderState(rec);
    expectTable({gx::CH_RED, gx::CH_GREEN, gx::CH_BLUE, gx::CH_RED});
    b->CleanupRenderState(rec);
    expectTable({gx::CH_RED, gx::CH_RED, gx::CH_RED, gx::CH_ALPHA});
    a->Release();
    b->Release();
}

TEST_F(EffectMaterialTest, WaterLayersScrollInOppositeDiagonals) {
    struct Case {
        int a;
        float time, u;
    };
    // The offset is time x A x |A| / 1024, of which the fraction is kept. A = 8 for 2 seconds
    // gives 2 x 64 / 1024 = 0.125; A = 32 for 1.75 seconds gives 1.75, so 0.75; A = -32 for 0.25
    // seconds gives -0.25. Dropping whole widths does not show on a repeating texture and keeps
    // the numbers small as time grows.
    const Case cases[] = {
        {0, 0.7f, 0.0f},      {0, 123.5f, 0.0f},  // A = 0 stands still
        {32, 0.25f, 0.25f},   {32, 1.75f, 0.75f}, // one texture width per second
        {-32, 0.25f, -0.25f}, {8, 2.0f, 0.125f},  // the speed grows with the square of A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "A " << c.a << " at " << c.time);
        KedoTime::fTime = c.time;
        // A sits in bits 16 to 23 as a signed byte. The cast through uint8_t stops the sign from
        // spreading into the byte above, where B lives: -32 becomes 0xE0 and the attributes
        // 0x00E00000.
        gcMaterial* m = Make(kWater, uint32_t(uint8_t(int8_t(c.a))) << 16);
        StartItem(m);
        // Texture coordinates (s, t) of the two layers for a vertex at (0.3, 0.6).
        EXPECT_NEAR(Row(30, 0.3f, 0.6f, 1.0f, 1.0f), 0.3f + c.u, 1e-6f);
        // Layer 0 (rows 30 and 31) moves both coordinates by +u and layer 1 (rows 33 and 34) by
        // -u, hence the opposite diagonals. The inputs z and w are both 1, as GX supplies them for
        // a two-component texture coordinate, so the offset counts whether it sits in the third or
        // the fourth column.
        EXPECT_NEAR(Row(31, 0.3f, 0.6f, 1.0f, 1.0f), 0.6f + c.u, 1e-6f);
        EXPECT_NEAR(Row(33, 0.3f, 0.6f, 1.0f, 1.0f), 0.3f - c.u, 1e-6f);
        EXPECT_NEAR(Row(34, 0.3f, 0.6f, 1.0f, 1.0f), 0.6f - c.u, 1e-6f);
        const gx::State& st = gx::GetState();
        EXPECT_EQ(st.texGens[0].source, gx::TG_TEX0);
        EXPECT_EQ(st.texGens[0].mtx, uint32_t(gx::TEXMTX0));
        EXPECT_EQ(st.texGens[1].source, gx::TG_TEX0);
        EXPECT_EQ(st.texGens[1].mtx, uint32_t(gx::TEXMTX1));
        m->Release();
    }
}

TEST_F(EffectMaterialTest, WaterHighlightReflectsTheFirstLightAboutTheUpAxis) {
    // A light straight down keeps its direction when turned about the up axis, so the expected
    // level is simply 255 times the cosine between the view direction and the vertical.
    const KedoVector3 down(0.0f, -1.0f, 0.0f), north(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        bool light;
        KedoVector3 cameraFront, cameraUp;
        uint8_t k;
    };
    // The level is cut off and not rounded: 220.8 becomes 220. The last case points the camera
    // where the level would be 255, so its 0 can come just from the missing light.
    const Case cases[] = {
        {"looking straight down", true, down, north, 255},
        {"looking horizontally", true, KedoVector3(1.0f, 0.0f, 0.0f), KedoVector3(0.0f, 1.0f, 0.0f), 0},
        // 30 degrees from the vertical: cos 30 = 0.866, 255 x 0.866 = 220.8.
        {"looking 60 degrees down", true, KedoVector3(0.5f, -0.8660254f, 0.0f), north, 220},
        {"no active light", false, down, north, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.light) Light(down);
        Look(c.cameraFront, c.cameraUp);
        EXPECT_EQ(gcWaterMaterial::HighlightLevel(rec), c.k);
        gcMaterial* m = Make(kWater);
        StartItem(m);
        // The level goes into all four channels of constant colour 0, so a TEV stage can use it as
        // a colour or as an alpha.
        const gx::Color k0 = gx::GetState().kColors[0];
        EXPECT_EQ(k0.r, c.k);
        EXPECT_EQ(k0.g, c.k);
        EXPECT_EQ(k0.b, c.k);
        EXPECT_EQ(k0.a, c.k);
        m->Release();
        // The lights go after each case, because the last one needs a scene with no active light.
        // Clearing the list keeps TearDown from releasing them again.
        for (gcLight* l : lights) {
            l->SetActive(false);
            l->Release();
        }
        lights.clear();
    }
}

// Follows the water's data through its five TEV stages. The base gets a separate alpha image, so
// that reads of colour (map 0) and of alpha (map 1) can be told apart by map number.
TEST_F(EffectMaterialTest, WaterCombinesHighlightAndTextureByTheAveragedAlpha) {
    sWithAlpha[0] = surf[0];
    gcMaterial* m = Make(kWater);
    StartItem(m);
    const gx::State& st = gx::GetState();
    // The colour image is map 0, its alpha image map 1.
    EXPECT_EQ(st.tevStages[0].texMap, 0u);
    EXPECT_EQ(st.tevStages[0].colorOut, gx::TEVREG1);
    EXPECT_EQ(st.tevStages[1].texMap, 1u);
    EXPECT_EQ(st.tevStages[2].texMap, 1u);
    EXPECT_EQ(st.tevStages[2].texCoord, gx::TEXCOORD1);
    // A TEV stage yields d + a(1 - c) + bc. With these inputs that is the previous alpha plus the
    // second layer's alpha times the constant, halved by the scale; with a constant of one, layers
    // of 0.4 and 0.8 give 0.6.
    const gx::TevAlphaArg average[4] = {gx::CA_ZERO, gx::CA_TEXA, gx::CA_KONST, gx::CA_APREV};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.tevStages[2].alphaIn[i], average[i]);
    EXPECT_EQ(st.tevStages[2].alphaScale, gx::CS_DIVIDE_2);
    EXPECT_FALSE(st.tevStages[2].alphaClamp);
    EXPECT_EQ(st.tevStages[3].kColorSel, gx::TEV_KCSEL_K0);
    EXPECT_EQ(st.tevStages[3].colorOut, gx::TEVREG0);
    // Read the same way, the final colour is reg0 + alpha x reg1: the highlight from stage 3 plus
    // the texture colour from stage 0, weighted by the averaged alpha.
    const gx::TevColorArg final[4] = {gx::CC_ZERO, gx::CC_APREV, gx::CC_C1, gx::CC_C0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.tevStages[4].colorIn[i], final[i]);
    EXPECT_EQ(st.tevStages[4].kAlphaSel, gx::TEV_KASEL_5_8);
    m->Release();
}

// Walks through the seven TEV stages shared by IceRefraction and Energy: 0 to 2 look up the
// capture with a bumped coordinate, 3 to 5 do the same for the environment, and 6 adds the base
// without a bump.
TEST_F(EffectMaterialTest, RefractionKindsSampleTheCaptureAtTheBumpedScreenPosition) {
    struct Case {
        const char* name;
        bool instance;
        bool bumpAlpha;
        uint32_t screenMap, envMap, baseMap;
    };
    // Maps are handed out in binding order: bump, environment, capture, base. An alpha image takes
    // the map after its colour image, and a missing capture takes none, so the base moves down
    // from map 3 to 2.
    const Case cases[] = {
        {"capture", true, false, 2, 1, 3},
        // A bump map with a separate alpha image shifts every later map by one.
        {"capture, bump alpha image", true, true, 3, 2, 4},
        // Without a capture stage 2 binds nothing and the draw goes on.
        {"no capture", false, false, gx::TEXMAP_NULL, 1, 2},
    };
    // Lives on the test's stack while sInstance points at it. The last case of each kind sets the
    // instance back to null, so no pointer to it remains when the test body ends.
    FakeCapture fake(capture);
    for (uint32_t key : {kIceRefraction, kEnergy}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << key << " " << c.name);
            KedoFrameBufferTexture::sInstance = c.instance ? &fake : nullptr;
            sWithAlpha[0] = c.bumpAlpha ? surf[2] : nullptr;
            gcMaterial* m = Make(key);
            StartItem(m);
            ASSERT_EQ(rec->stages.size(), 4u);
            EXPECT_EQ(rec->stages[0].surface, surf[2]);
            EXPECT_EQ(rec->stages[1].surface, surf[1]);
            EXPECT_EQ(rec->stages[2].surface, c.instance ? capture : nullptr);
            EXPECT_EQ(rec->stages[3].surface, surf[0]);
            const gx::State& st = gx::GetState();
            // The bump map feeds the indirect stage through coordinate 0.
            EXPECT_EQ(st.indStages[0].texCoord, gx::TEXCOORD0);
            EXPECT_EQ(st.indStages[0].texMap, gx::TEXMAP0);
            // Stages 0 and 1 feed the offsets; stage 2 looks the capture up at the screen position.
            EXPECT_EQ(st.tevStages[0].texMap, c.screenMap | gx::TEX_DISABLE);
            // The first two stages compute and do not sample: TEX_DISABLE turns the texture lookup
            // off. ITM_S0 scales a coordinate by the bump's s value, ITM_T0 does so by its t value
            // and adds the first result, and stage 2 adds the sum to the screen position before it
            // samples.
            EXPECT_EQ(st.tevStages[0].indMatrix, gx::ITM_S0);
            EXPECT_EQ(st.tevStages[1].indMatrix, gx::ITM_T0);
            EXPECT_TRUE(st.tevStages[1].indAddPrev);
            EXPECT_EQ(st.tevStages[2].texCoord, gx::TEXCOORD4);
            EXPECT_EQ(st.tevStages[2].texMap, c.screenMap);
            EXPECT_TRUE(st.tevStages[2].indAddPrev);
            EXPECT_EQ(st.tevStages[2].colorOut, gx::TEVREG2);
            EXPECT_EQ(st.texGens[4].type, gx::TG_MTX3x4);
            EXPECT_EQ(st.texGens[4].source, gx::TG_POS);
            // TEXMTX2 starts at row 36, the row from which the screen matrix test reads. The type
            // must be 3x4, since the third output is the divisor of a perspective lookup.
            EXPECT_EQ(st.texGens[4].mtx, uint32_t(gx::TEXMTX2));
            // The environment by the bumped normal, then the base with the capture.
            EXPECT_EQ(st.tevStages[3].indMatrix, gx::ITM_S0);
            EXPECT_EQ(st.tevStages[5].texCoord, gx::TEXCOORD3);
            EXPECT_EQ(st.tevStages[5].texMap, c.envMap);
            EXPECT_EQ(st.tevStages[6].indMatrix, gx::ITM_OFF);
            EXPECT_EQ(st.tevStages[6].texMap, c.baseMap);
            EXPECT_EQ(st.tevStages[6].texCoord, gx::TEXCOORD0);
            if (key == kIceRefraction) {
                // IceRefraction parks the environment in reg0 and multiplies the base by the
                // capture in reg2, with alpha from a constant. Energy already brings in the
                // capture at stage 5, doubled, and takes its final alpha from the lit colour.
                EXPECT_EQ(st.tevStages[5].colorOut, gx::TEVREG0);
                EXPECT_EQ(st.tevStages[6].colorIn[1], gx::CC_TEXC);
                EXPECT_EQ(st.tevStages[6].colorIn[2], gx::CC_C2);
                EXPECT_EQ(st.tevStages[6].alphaIn[3], gx::CA_KONST);
            } else {
                EXPECT_EQ(st.tevStages[5].colorIn[1], gx::CC_C2);
                EXPECT_EQ(st.tevStages[5].colorScale, gx::CS_SCALE_2);
                EXPECT_EQ(st.tevStages[6].channel, gx::COLOR0A0);
                EXPECT_EQ(st.tevStages[6].alphaIn[3], gx::CA_RASA);
            }
            m->CleanupRenderState(rec);
            m->Release();
        }
    }
}

TEST_F(EffectMaterialTest, ScreenMatrixMapsAVertexOntoItsPlaceInTheCapturedPicture) {
    // A tilted camera away from the origin and a displaced object, so that a matrix with a missing
    // rotation, translation or object transform gives wrong places.
    Look(Normalize(KedoVector3(0.3f, -0.2f, 1.0f)), KedoVector3(0.0f, 1.0f, 0.0f),
         KedoVector3(1.0f, 2.0f, -3.0f));
    KedoMatrix object;
    object.position = KedoVector4(0.5f, -1.0f, 2.0f, 1.0f);
    gcCamera::CachedLocalToWorldMatrix = object;
    const auto& proj = rec->GetHardwareProjection();
    // The expected places come from this projection. If it has not been filled in, the divisions
    // below mean nothing, so the test stops here.
    ASSERT_NE(proj[1][1], 0.0f);
    host::mtx::Mtx view;
    gcBuildViewMatrix(rec, view);
    for (uint32_t key : {kIceRefraction, kEnergy, kHeat}) {
        gcMaterial* m = Make(key);
        StartItem(m);
        // Heat keeps its screen matrix in TEXMTX1 (row 33), the refraction kinds in TEXMTX2 (row
        // 36), as their texture coordinate setups show.
        const uint32_t p = key == kHeat ? 33 : 36;
        const float points[][3] = {{0.0f, 0.0f, 0.0f}, {1.5f, 0.5f, 4.0f}, {-2.0f, 1.0f, 1.0f}};
        for (const auto& local : points) {
            // Where the camera draws the vertex: x right, y down over [0, 1].
            const host::mtx::Vec world{local[0] + 0.5f, local[1] - 1.0f, local[2] + 2.0f};
            host::mtx::Vec eye;
            host::mtx::MultVec(view, &world, &eye);
            const float cx = proj[0][0] * eye.x + proj[0][1] * eye.y + proj[0][2] * eye.z + proj[0][3];
            const float cy = proj[1][0] * eye.x + proj[1][1] * eye.y + proj[1][2] * eye.z + proj[1][3];
            const float cw = proj[3][0] * eye.x + proj[3][1] * eye.y + proj[3][2] * eye.z + proj[3][3];
            // Clip space runs from -cw to cw with y up, the picture from 0 to 1 with y down. cx =
            // -cw gives x = 0, the left edge; cy = cw gives y = 0, the top. The sign of the y term
            // is what keeps the capture from appearing upside down.
            const float x = 0.5f + 0.5f * cx / cw, y = 0.5f - 0.5f * cy / cw;
            const float q = Row(p + 2, local[0], local[1], local[2], 1.0f);
            EXPECT_NEAR(Row(p, local[0], local[1], local[2], 1.0f) / q, x, 1e-4f) << key;
            EXPECT_NEAR(Row(p + 1, local[0], local[1], local[2], 1.0f) / q, y, 1e-4f) << key;
        }
        m->CleanupRenderState(rec);
        m->Release();
    }
}

TEST_F(EffectMaterialTest, EnergyScrollsItsBumpMapByParametersAAndB) {
    KedoTime::fTime = 0.5f;
    // A = 32: half a width in half a second; B = -16: -0.5 x 256 / 1024.
    gcMaterial* m = Make(kEnergy, (uint32_t(uint8_t(int8_t(-16))) << 24) | (32u << 16));
    StartItem(m);
    EXPECT_FLOAT_EQ(Row(39, 0.2f, 0.4f, 1.0f, 1.0f), 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(Row(40, 0.2f, 0.4f, 1.0f, 1.0f), 0.4f - 0.125f);
    // The scroll matrix belongs to coordinate 0. That coordinate feeds the indirect stage and also
    // the base lookup in stage 6, so the base image moves along with the bumps.
    EXPECT_EQ(gx::GetState().texGens[0].mtx, uint32_t(gx::TEXMTX3));
    m->CleanupRenderState(rec);
    m->Release();
}

TEST_F(EffectMaterialTest, IceReflectionBumpsTheEnvironmentLookupOverTheBase) {
    Look(Normalize(KedoVector3(-1.0f, 0.0f, 1.0f)), KedoVector3(0.0f, 1.0f, 0.0f),
         KedoVector3(0.0f, 3.0f, 0.0f));
    for (uint32_t attributes : {0u, kMaterialTransparent}) {
        for (bool baseAlpha : {false, true}) {
            SCOPED_TRACE(::testing::Message() << attributes << (baseAlpha ? " base alpha" : ""));
            sWithAlpha[0] = baseAlpha ? surf[0] : nullptr;
            gcMaterial* m = Make(kIceReflection, attributes);
            StartItem(m);
            const gx::State& st = gx::GetState();
            ASSERT_EQ(rec->stages.size(), 3u);
            EXPECT_EQ(rec->stages[0].surface, surf[2]);
            EXPECT_EQ(rec->stages[1].surface, surf[1]);
            EXPECT_EQ(rec->stages[2].surface, surf[0]);
            // The base's alpha image adds a fifth stage. It is there in the opaque case too, where
            // it passes the previous alpha on instead of the image's, so the number of stages does
            // not depend on the transparency flag.
            EXPECT_EQ(g_stageManager.hwStages, baseAlpha ? 5 : 4);
            const gx::TexGenSrc sources[4] = {gx::TG_TEX0, gx::TG_BINRM, gx::TG_TANGENT, gx::TG_NRM};
            // Binormal and tangent share TEXMTX1, so both offset directions are turned alike; the
            // normal goes through TEXMTX0, which also moves its result into the range of the
            // environment map.
            const uint32_t matrices[4] = {gx::IDENTITY, gx::TEXMTX1, gx::TEXMTX1, gx::TEXMTX0};
            for (int g = 0; g < 4; ++g) {
                EXPECT_EQ(st.texGens[g].source, sources[g]) << g;
                EXPECT_EQ(st.texGens[g].mtx, matrices[g]) << g;
            }
            EXPECT_EQ(st.indMtx[0].m[0][0], 0.5f);
            EXPECT_EQ(st.indMtx[0].m[1][1], 0.5f);
            EXPECT_EQ(st.indMtx[0].scaleExp, 0);
            EXPECT_EQ(st.tevStages[0].indMatrix, gx::ITM_S0);
            EXPECT_EQ(st.tevStages[1].indMatrix, gx::ITM_T0);
            EXPECT_TRUE(st.tevStages[2].indAddPrev);
            EXPECT_EQ(st.tevStages[2].texMap, 1u);
            EXPECT_EQ(st.tevStages[2].colorIn[3], gx::CC_TEXC);
            EXPECT_EQ(st.tevStages[3].indMatrix, gx::ITM_OFF);
            EXPECT_EQ(st.tevStages[3].texMap, 2u);
            EXPECT_EQ(st.tevStages[3].colorIn[1], gx::CC_TEXC);
            EXPECT_EQ(st.tevStages[3].colorIn[2], gx::CC_CPREV);
            if (baseAlpha) {
                EXPECT_EQ(st.tevStages[4].texMap, 3u);
                EXPECT_EQ(st.tevStages[4].alphaIn[3], attributes ? gx::CA_TEXA : gx::CA_APREV);
            }
            // A normal facing the camera looks up the middle of the environment map.
            const KedoVector3 n = Normalize(KedoVector3(1.0f, 0.0f, -1.0f));
            EXPECT_NEAR(Row(30, n.x, n.y, n.z, 1.0f), 0.5f, 1e-3f);
            EXPECT_NEAR(Row(31, n.x, n.y, n.z, 1.0f), 0.5f, 1e-3f);
            m->CleanupRenderState(rec);
            m->Release();
        }
    }
}

TEST_F(EffectMaterialTest, HeatDistortsSurfaceOneBySurfaceZero) {
    gcMaterial* m = Make(kHeat);
    // Both surfaces start with the opposite of the expected wrap mode, so the checks below cannot
    // pass unless the material sets it.
    surf[0]->SetWrapMode(0, 0);
    surf[1]->SetWrapMode(1, 1);
    StartItem(m);
    ASSERT_EQ(rec->stages.size(), 2u);
    EXPECT_EQ(rec->stages[0].surface, surf[1]);
    EXPECT_EQ(rec->stages[1].surface, surf[0]);
    EXPECT_EQ(surf[0]->GetWrapS(), 1u);
    EXPECT_EQ(surf[1]->GetWrapS(), 0u);
    const gx::State& st = gx::GetState();
    // The image is bound first and gets map 0, so the distortion from surface 0 ends up in map 1.
    // That is the reverse of the surface numbers.
    EXPECT_EQ(st.indStages[0].texMap, gx::TEXMAP1);
    EXPECT_EQ(st.tevStages[2].texMap, 0u);
    EXPECT_EQ(st.tevStages[2].texCoord, gx::TEXCOORD3);
    EXPECT_EQ(st.tevStages[2].channel, gx::COLOR0A0);
    EXPECT_EQ(st.tevStages[2].alphaIn[3], gx::CA_RASA);
    EXPECT_EQ(st.texGens[1].mtx, uint32_t(gx::TEXMTX0));
    EXPECT_EQ(st.texGens[3].type, gx::TG_MTX3x4);
    EXPECT_EQ(st.texGens[3].mtx, uint32_t(gx::TEXMTX1));
    // The tangent frame goes through half the model-view: a camera at the origin looking along +z
    // sees x mirrored.
    EXPECT_FLOAT_EQ(Row(30, 1.0f, 0.0f, 0.0f, 0.0f), -0.5f);
    EXPECT_FLOAT_EQ(Row(31, 0.0f, 1.0f, 0.0f, 0.0f), 0.5f);
    m->CleanupRenderState(rec);
    m->Release();
}

TEST_F(EffectMaterialTest, EmbossShiftsTheHeightMapTowardsTheLight) {
    // Object x along world -z, z along world x.
    KedoMatrix turned;
    // The model matrix rows are (0, 0, 1), (0, 1, 0), (-1, 0, 0). Mirroring x and z for the view
    // gives (0, 0, -1), (0, 1, 0), (1, 0, 0), which is the expected matrix before scaling. A
    // rotation equals its own inverse transpose, and the position must not show up in a normal
    // matrix.
    turned.right = KedoVector4(0.0f, 0.0f, -1.0f, 0.0f);
    turned.front = KedoVector4(1.0f, 0.0f, 0.0f, 0.0f);
    turned.position = KedoVector4(3.0f, 0.0f, 9.0f, 1.0f);
    gcCamera::CachedLocalToWorldMatrix = turned;
    gcMaterial* m = Make(kEmboss);
    StartItem(m);
    const gx::State& st = gx::GetState();
    // Normal matrix 0: the model-view's inverse transpose scaled by 1/256. The camera at the origin
    // looking along +z sees x and z mirrored; the object is turned a quarter about y.
    const float k = 0.00390625f;
    const float want[3][3] = {{0.0f, 0.0f, -k}, {0.0f, k, 0.0f}, {k, 0.0f, 0.0f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(st.nrmMtx[r][c], want[r][c], 1e-9f) << r << "," << c;
    // TG_BUMP0 shifts an already generated coordinate by the direction of light 0 in the surface's
    // tangent frame. Coordinate 0 therefore has to come before coordinate 1, and the height map is
    // read through both.
    EXPECT_EQ(st.texGens[1].type, gx::TG_BUMP0);
    EXPECT_EQ(st.texGens[1].source, gx::TG_TEXCOORD0);
    // Height minus shifted height into reg0, lit x reg0 x base, plus the specular gloss.
    EXPECT_EQ(st.tevStages[0].texMap, 1u);
    EXPECT_FALSE(st.tevStages[0].colorClamp);
    EXPECT_EQ(st.tevStages[1].texCoord, gx::TEXCOORD1);
    EXPECT_EQ(st.tevStages[1].colorOp, gx::TEV_SUB);
    EXPECT_EQ(st.tevStages[1].colorOut, gx::TEVREG0);
    // Flat ground reads half in reg0 and draws as the lit base: the difference is biased by a half
    // and the lit stage doubles it.
    EXPECT_EQ(st.tevStages[1].colorBias, gx::TB_ADDHALF);
    EXPECT_EQ(st.tevStages[2].channel, gx::COLOR0A0);
    EXPECT_EQ(st.tevStages[2].colorIn[2], gx::CC_C0);
    EXPECT_EQ(st.tevStages[2].colorScale, gx::CS_SCALE_2);
    EXPECT_EQ(st.tevStages[3].texMap, 0u);
    EXPECT_EQ(st.tevStages[4].channel, gx::COLOR1A1);
    EXPECT_EQ(st.tevStages[4].alphaIn[3], gx::CA_KONST);
    EXPECT_EQ(st.tevStages[4].kAlphaSel, gx::TEV_KASEL_1);
    m->Release();
}

// ---- Pictures -----------------------------------------------------------------------------------

class EffectPictureTest : public MaterialPictureTest {
protected:
    // The capture request is a static of the camera and would carry over into the next test. The
    // capture instance is deleted only when UseCapture made it; one that existed before belongs to
    // someone else.
    void TearDown() override {
        gcCamera::sCaptureScreen = 0;
        if (ownCapture) delete KedoFrameBufferTexture::sInstance;
        ownCapture = false;
        MaterialPictureTest::TearDown();
    }
    // Bumps for the indirect unit: its s offset is read from alpha, t from blue (biased by 128).
    KedoSurface* Bumps(int amplitude, int period = 16) {
        // The amplitude is in steps of a byte around 128 and must not exceed 127, or the byte
        // wraps round. With amplitude 24 and period 16, alpha is 152 at x = 4 and 104 at x = 12.
        // The period should divide 64, so that the waves join up when the texture repeats.
        return MakeTexture(64, 64, [=](int x, int y) {
            const float k = 6.2831853f / float(period);
            return KedoColor(128, 128, uint8_t(128 + int(float(amplitude) * std::sin(k * float(y)))),
                             uint8_t(128 + int(float(amplitude) * std::sin(k * float(x)))));
        });
    }
    KedoSurface* Environment() {
        // Red rises and blue falls with y, while green jumps every 8 texels in x, so a lookup
        // displaced along either axis changes the colour.
        return MakeTexture(64, 64, [](int x, int y) {
            const float f = float(y) / 63.0f;
            const bool stripe = (x / 8) % 2 == 0;
            return KedoColor(uint8_t(60 + 150 * f), uint8_t(stripe ? 200 : 120), uint8_t(250 - 180 * f), 255);
        });
    }
    // The device's screen capture, made for the test when there is none.
    void UseCapture() {
        if (!KedoFrameBufferTexture::sInstance) {
            gcFrameBufferTexture::Create();
            ownCapture = true;
        }
    }
    // A segment of a grid over corner + s * across + t * down (s, t in 0..1), or of a sphere of
    // radius 4 about (0, 0, 12) when across is zero; coordinate set 0 runs over 0..2, set 1 over 0..1.
    KedoSegment* Mesh(KedoMaterial* material, const KedoVector3& corner, const KedoVector3& across,
                      const KedoVector3& down) {
        // The sphere ignores corner and down; a zero across is the signal for it. A flat grid
        // therefore needs an across vector with some length.
        const bool sphere = DotProduct(across, across) == 0.0f;
        const int n = sphere ? 24 : 8, rows = sphere ? 16 : 8;
        // A reference into the vector, good until the next emplace_back. Other code must fetch the
        // entry again by its index.
        MeshData& m = meshes.emplace_back();
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= n; ++i) {
                const float s = float(i) / float(n), t = float(j) / float(rows);
                KedoVector3 p, nrm;
                if (sphere) {
                    // s = 0.5 and t = 0.5 give the normal (0, 0, -1) and the point (0, 0, 8),
                    // nearest to a camera at the origin. The seam where s jumps from 1 to 0 lies
                    // on the far side.
                    const float theta = 3.14159265f * t, phi = 2.0f * 3.14159265f * (s - 0.5f);
                    nrm = KedoVector3(std::sin(theta) * std::sin(phi), std::cos(theta),
                                      -std::sin(theta) * std::cos(phi));
                    p = KedoVector3(0.0f, 0.0f, 12.0f) + nrm * 4.0f;
                } else {
                    nrm = KedoVector3(0.0f, 0.0f, -1.0f);
                    p = corner + across * s + down * t;
                }
                m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
                m.normals.insert(m.normals.end(), {nrm.x, nrm.y, nrm.z});
                m.uv0.insert(m.uv0.end(), {2.0f * s, 2.0f * t});
                m.uv1.insert(m.uv1.end(), {s, t});
            }
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < n; ++i) {
                // a and b are neighbours in one row, c and d lie below them in the next: the first
                // cell of a grid with n = 8 has 0, 1, 9 and 10. The sphere's 25 x 17 = 425
                // vertices fit easily in 16 bits.
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            }
        // The mesh is centred on its box; the entity that draws it stands at the box's centre.
        KedoVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (size_t i = 0; i < m.positions.size(); i += 3) {
            lo = KedoVector3(std::min(lo.x, m.positions[i]), std::min(lo.y, m.positions[i + 1]),
                             std::min(lo.z, m.positions[i + 2]));
            hi = KedoVector3(std::max(hi.x, m.positions[i]), std::max(hi.y, m.positions[i + 1]),
                             std::max(hi.z, m.positions[i + 2]));
        }
        // For the wall, which runs from (-20, 20, 30) to (20, -20, 30), the centre is (0, 0, 30)
        // and the half size (20, 20, 0). Whoever draws the segment must place it at this centre,
        // or it appears at the origin.
        m.centre = (lo + hi) * 0.5f;
        m.half = (hi - lo) * 0.5f;
        for (size_t i = 0; i < m.positions.size(); i += 3) {
            m.positions[i] -= m.centre.x;
            m.positions[i + 1] -= m.centre.y;
            m.positions[i + 2] -= m.centre.z;
        }
        KedoSegmenData data{};
        data.material = material;
        data.primitive = KEDO_PRIM_TRIANGLE_LIST;
        data.vertexCount = int(m.positions.size() / 3);
        data.indexCount = int(m.indices.size());
        data.indices = m.indices.data();
        KedoVertexRecord& r = data.vertices;
        // Counted in floats: position, normal and two coordinate pairs. It has to agree with the
        // format flags and the four streams below.
        r.vertexSize = 3 + 3 + 2 + 2;
        r.format = KEDO_FORMAT_NORMAL | (2u << KEDO_FORMAT_TEXCOUNT_SHIFT);
        r.streams[KEDO_STREAM_POSITION] = {m.positions.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_NORMAL] = {m.normals.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_UV0] = {m.uv0.data(), 2, 2, data.vertexCount};
        r.streams[KEDO_STREAM_UV0 + 1] = {m.uv1.data(), 2, 2, data.vertexCount};
        return video->CreateSegment(data);
    }
    // As Draw, for a sphere with the material in front of a large opaque red and yellow checker
    // wall: the refraction kinds ask the camera to capture the frame after its opaque pass, so
    // they show the wall through the sphere.
    bool DrawBeforeWall(KedoMaterial* material) {
        KedoMaterial* wall =
            MakeMaterial(0, 0, {Checker(KedoColor(220, 40, 40, 255), KedoColor(240, 220, 40, 255), 64, 4)});
        // Entries of a braced list are evaluated from left to right, so the wall's data becomes
        // meshes[0] and the sphere's meshes[1]. The loop below relies on this when it looks up
        // centre and size by k, and it needs meshes to be empty on entry.
        KedoSegment* segments[2] = {
            Mesh(wall, KedoVector3(-20.0f, 20.0f, 30.0f), KedoVector3(40.0f, 0.0f, 0.0f),
                 KedoVector3(0.0f, -40.0f, 0.0f)),
            Mesh(material, KedoVector3(), KedoVector3(), KedoVector3()),
        };
        KedoEntity* objects[2] = {};
        for (int k = 0; k < 2; ++k) {
            if (!segments[k]) return false;
            KedoMeshGeometry* geometry = new (false) KedoMeshGeometry("picture");
            geometry->AddSegment(segments[k]);
            segments[k]->Release();
            geometry->SetSphere();
            objects[k] = new (false) KedoEntity();
            objects[k]->AttachGeometry(geometry);
            geometry->Release();
            objects[k]->SetPosition(meshes[size_t(k)].centre);
            const KedoVector3& half = meshes[size_t(k)].half;
            objects[k]->SetDimensions(KedoVector4(half.x, half.y, half.z, 1.0f));
        }
        camera->SetObjectMatrix(
            DirectionMatrix(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3()));
        camera->UpdatePosition(0.0f);
        {
            KedoSceneManager scene;
            for (KedoEntity* o : objects) scene.Add(o);
            for (int frame = 0; frame < 3; ++frame) DrawFrame(scene);
            scene.RemoveAll();
        }
        for (KedoEntity* o : objects) o->Release();
        // Empties the list for the next call, where indices 0 and 1 must again mean wall and
        // sphere. The Energy test draws twice.
        meshes.clear();
        picture.clear();
        width = height = 0;
        return host::gx::GrabPicture(picture, width, height);
    }
    // A quad of 10 x 10 at view depth 10 drawn through a dynamic descriptor whose vertices carry
    // a tangent frame (binormal along u, tangent along v), as the heat-haze layer draws it; the
    // static mesh path gives the Heat kind none.
    bool DrawWithTangentFrame(KedoMaterial* material) {
        camera->SetObjectMatrix(
            DirectionMatrix(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3()));
        camera->UpdatePosition(0.0f);
        const int n = 16;
        for (int frame = 0; frame < 3; ++frame) {
            DrawPresentedFrame(video, camera, [&] {
                KedoRenderDescriptor d(camera);
                d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_NBT | KEDO_FORMAT_TEX1;
                d.primitive = KedoRenderDescriptor::kTriangleList;
                // Two triangles for each of the 16 x 16 cells, 1536 vertices in all. The loops
                // below must write exactly this many between Lock and Unlock.
                d.vertexCount = n * n * 6;
                d.material = material;
                camera->Lock(d, true);
                // Normal, binormal, tangent. The normal faces the camera; u grows along +x and v
                // along -y on this quad, so the other two vectors match the texture directions.
                static const float kFrame[9] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f};
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        for (const auto& corner : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0},
                                                   std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
                            const float s = float(i + corner.first) / float(n);
                            const float t = float(j + corner.second) / float(n);
                            d.vertexRecord.Position(-5.0f + 10.0f * s, 5.0f - 10.0f * t, 10.0f);
                            d.vertexRecord.NormalBinormalTangent(kFrame);
                            d.vertexRecord.UV(2.0f * s, 2.0f * t);
                        }
                camera->Unlock(d);
                // The vertices are already given in world space, so the object matrix is the
                // identity. It is set after Unlock and before Render, which draws with it.
                const KedoMatrix identity;
                const KedoMatrix* world[1] = {&identity};
                camera->SetWorldMatrix(1, world);
                camera->Render(d);
            });
        }
        picture.clear();
        width = height = 0;
        return host::gx::GrabPicture(picture, width, height);
    }
    // Mean of one colour channel over a square of (2r + 1) x (2r + 1) pixels, where c = 0 is the
    // low byte, red, and c = 2 is blue. Averaging makes the checks independent of a single pixel
    // on a checker edge; the square must lie within the picture.
    double Channel(int x, int y, int c, int r = 3) const {
        double sum = 0;
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i, ++n) sum += double((Pixel(i, j) >> (8 * c)) & 0xFF);
        return sum / n;
    }

    struct MeshData {
        std::vector<float> positions, normals, uv0, uv1;
        std::vector<uint16_t> indices;
        KedoVector3 centre, half;
    };
    std::vector<MeshData> meshes;
    bool ownCapture = false;
};

TEST_F(EffectPictureTest, EmbossRaisesTheEdgesOfTheHeightMap) {
    KedoSurface* base = Solid(KedoColor(210, 190, 160, 255));
    KedoSurface* height = Checker(KedoColor(30, 30, 30, 255), KedoColor(230, 230, 230, 255));
    KedoSurface* gloss = Solid(KedoColor(60, 60, 60, 255));
    KedoMaterial* m = MakeMaterial(kEmboss, 0, {base, height, gloss});
    ASSERT_TRUE(Draw(m));
    ExpectGolden("material_emboss");
}

TEST_F(EffectPictureTest, IceReflectionBumpsTheEnvironmentOverTheBase) {
    KedoMaterial* m =
        MakeMaterial(kIceReflection, 0, {Solid(KedoColor(200, 230, 255, 255)), Environment(), Bumps(24)});
    ASSERT_TRUE(Draw(m, Shape::Sphere));
    ExpectGolden("material_ice_reflection");
}

TEST_F(EffectPictureTest, IceRefractionShowsTheCapturedWallThroughTheIce) {
    UseCapture();
    KedoMaterial* m =
        MakeMaterial(kIceRefraction, 0, {Solid(KedoColor(200, 235, 255, 255)), Environment(), Bumps(12)});
    ASSERT_TRUE(DrawBeforeWall(m));
    // The sphere shows the captured wall (red and yellow, no blue), tinted by the base.
    const int cx = width / 2, cy = height / 2;
    // Both wall colours have at least 220 red and just 40 blue. Tinted by the base's 200 / 255,
    // red is still about 172, so the limits of 100 and 90 leave room for what the environment
    // contributes.
    EXPECT_GT(Channel(cx, cy, 0, 20), 100.0);
    EXPECT_LT(Channel(cx, cy, 2, 20), 90.0);
    ExpectGolden("material_ice_refraction");
}

TEST_F(EffectPictureTest, EnergyScrollsItsBumpsOverTheCapturedWall) {
    UseCapture();
    SetTime(0.25f);
    KedoMaterial* m = MakeMaterial(kEnergy, Attributes(32, 16),
                                   {Solid(KedoColor(120, 200, 255, 255)), Environment(), Bumps(20)});
    ASSERT_TRUE(DrawBeforeWall(m));
    // A copy, because the next draw overwrites picture.
    const std::vector<uint32_t> first = picture;
    ExpectGolden("material_energy");
    // Later the bumps have moved on.
    SetTime(0.375f);
    // With A = 32 the bumps move 0.125 of a width in these 0.125 seconds, which is 8 of 64 texels
    // or half a period of 16, so crests land where troughs were. More than one pixel in a hundred
    // must differ.
    ASSERT_TRUE(DrawBeforeWall(m));
    size_t changed = 0;
    for (size_t i = 0; i < first.size() && i < picture.size(); ++i) changed += first[i] != picture[i];
    EXPECT_GT(changed, first.size() / 100);
}

TEST_F(EffectPictureTest, HeatDistortsAnImageAtTheScreenPosition) {
    KedoSurface* waves = Bumps(10, 32);
    KedoSurface* image = Checker(KedoColor(30, 30, 30, 255), KedoColor(240, 240, 240, 255), 64, 8);
    KedoMaterial* m = MakeMaterial(kHeat, 0, {waves, image});
    // From a static mesh (no tangent frame) the image lies still on the screen.
    ASSERT_TRUE(Draw(m));
    const std::vector<uint32_t> still = picture;
    // Draws the same material with a tangent frame. The bump offsets are scaled by binormal and
    // tangent, so with a frame present the waves can push the lookup about.
    ASSERT_TRUE(DrawWithTangentFrame(m));
    size_t moved = 0;
    for (size_t i = 0; i < still.size() && i < picture.size(); ++i) moved += still[i] != picture[i];
    EXPECT_GT(moved, still.size() / 20) << "the waves shift the image";
    ExpectGolden("material_heat");
}

TEST_F(EffectPictureTest, WaterScrollsTwoLayersWithAHighlight) {
    // Blue water whose alpha ripples along both axes.
    KedoSurface* water = MakeTexture(64, 64, [](int x, int y) {
        // 0.3927 is 2 pi / 16, which puts four ripples across the 64 texels and lets the texture
        // tile. The sum stays between 0 and 1; the clamp takes care of rounding.
        const float a = 0.5f + 0.25f * std::sin(0.3927f * float(x)) + 0.25f * std::sin(0.3927f * float(y));
        return KedoColor(40, 110, 200, uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    });
    SetTime(0.125f);
    KedoMaterial* m = MakeMaterial(kWater, Attributes(32), {water});
    ASSERT_TRUE(Draw(m, Shape::Slope));
    const std::vector<uint32_t> dull = picture;
    // The sun low ahead, shining towards the camera: its reflection off the water meets the eye.
    light->SetObjectMatrix(
        DirectionMatrix(KedoVector3(0.0f, -0.5f, -1.0f), KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3()));
    ASSERT_TRUE(Draw(m, Shape::Slope));
    double gain = 0;
    // The red channel is enough, since the highlight adds the same level to red, green and blue,
    // and the water's own red of 40 leaves it the most room before it saturates. The differences
    // are signed, so darker pixels count against the gain.
    for (size_t i = 0; i < dull.size() && i < picture.size(); ++i)
        gain += double(picture[i] & 0xFF) - double(dull[i] & 0xFF);
    EXPECT_GT(gain / double(dull.size()), 10.0) << "the highlight brightens the water";
    ExpectGolden("material_water");
}
