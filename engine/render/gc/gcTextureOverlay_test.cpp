// The console texture overlay: the transform for the graphics processor, the stage added to a
// camera draw within the stage manager's limits, and the terrain patch's coordinate and texture.
#include "engine/render/gc/gcTextureOverlay.h"

#include <gtest/gtest.h>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"

namespace gx = host::gx;

namespace {

// The overlay's texture, transform and enabled flag are static, so what one test sets would reach
// the next. TearDown therefore undoes what Enable did, and the fixture keeps its own reference to
// the texture until then.
class OverlayTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        gcSurface::InstallTexObjHook();
        const SURFACE_CONTEXT context{};
        texture = new (false) gcNativeSurface(8, 8, &context, gx::TexFormat::RGB565, false);
        // No texel is written between the two calls; the tests compare graphics state, not pixels.
        texture->Lock(0);
        texture->Unlock(0);
        // A transform with every element distinct, so that a misplaced element shows.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) transform(r, c) = float(1 + r * 4 + c);
        // The model matrix counts from 100 to 111 while the transform counts from 1 to 16, so a
        // value read back also tells which of the two matrices it came from. For example
        // model[1][2] is 106 and transform(1, 2) is 7.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) model[r][c] = float(100 + r * 4 + c);
    }
    // The overlay lets go of the texture before the fixture releases its own reference, and the
    // console goes down after both.
    void TearDown() override {
        driverdarkmap.DriverSetTexture(nullptr);
        // Cleared here as well because one test sets the flag without handing over a texture, and
        // the first test expects to find it off.
        KedoTextureOverlay::m_Enabled = false;
        texture->Release();
        ConsoleTest::TearDown();
    }

    // The overlay on, with the texture and the transform set through the instance.
    void Enable() {
        // The texture goes in before the flag is set. Both setters are called through the base
        // class pointer, so the console overrides run just as they do for the rest of the program.
        KedoTextureOverlay::m_Instance->DriverSetTexture(texture);
        KedoTextureOverlay::m_Instance->DriverSetTransform(transform);
        KedoTextureOverlay::m_Enabled = true;
    }

    // A draw that already uses `stages` TEV stages, coordinates, maps and texture matrices.
    static void UseStages(int stages) {
        // Takes the resources in lockstep from a fresh manager, so stage i owns number i of
        // everything. After UseStages(2) the next free TEV stage, coordinate, map and matrix are
        // all number 2.
        g_stageManager.Reset();
        for (int i = 0; i < stages; ++i) {
            const int t = g_stageManager.TakeTevStage();
            // The braces evaluate left to right: TEV stage, matrix slot, coordinate. The entry's
            // spare member holds the texture coordinate, whereas the manager's own spare counts
            // the texture matrices taken.
            g_stageManager.coords[i] = gcStageManager::Coord{uint32_t(t), g_stageManager.TakeTexMatrix(),
                                                             g_stageManager.TakeCoord()};
            g_stageManager.stageMap[t] = g_stageManager.TakeMap();
            g_stageManager.engineStages = i + 1;
        }
    }

    // What a hook could disturb: the manager's counters, the number of render state calls and the
    // number of loaded maps. The last two reveal a hook that programs the hardware without taking
    // anything from the manager.
    struct Counters {
        int engineStages, hwStages, texGens, spare;
        uint32_t nextMap;
        uint32_t stateCalls;
        int mapsLoaded;
        bool operator==(const Counters&) const = default;
    };
    // The call count is a running total, so two equal snapshots mean that no counted call was made
    // between them.
    static Counters Snapshot() {
        int loaded = 0;
        for (const auto& m : gx::GetState().texMaps) loaded += m.loaded ? 1 : 0;
        const gcStageManager& sm = g_stageManager;
        return Counters{sm.engineStages, sm.hwStages,          sm.texGens, sm.spare,
                        sm.nextMap,      gcRenderStateCalls(), loaded};
    }

    gcNativeSurface* texture = nullptr;
    KedoMatrix transform;
    float model[3][4];
};

// Holds in any test order because TearDown clears the flag.
TEST_F(OverlayTest, TheGlobalOverlayIsTheInstanceAndStartsDisabled) {
    EXPECT_EQ(KedoTextureOverlay::m_Instance, &driverdarkmap);
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled);
}

TEST_F(OverlayTest, TransformIsTransposedIntoTheHardwareMatrix) {
    // Elements of the engine matrix land with row and column swapped: transform(3, 0), which is
    // 13, must appear in m_GXTransform[0][3]. The engine matrix's fourth column (4, 8, 12, 16) has
    // no place in the three hardware rows.
    Enable();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(gcTextureOverlay::m_GXTransform[r][c], transform(c, r)) << r << c;
    // The base class keeps the matrix untransposed, so element (3, 1) is still 14 there.
    EXPECT_EQ(KedoTextureOverlay::m_Transform(3, 1), transform(3, 1));

    // A pure translation (x, y, z) in the fourth row moves the texture coordinate of every world
    // point by (x, y, z): the fourth column holds it and the rest is the identity.
    KedoMatrix moved;
    moved.position = KedoVector4(2.5f, -1.0f, 7.0f, 1.0f);
    driverdarkmap.DriverSetTransform(moved);
    const float p[3] = {3.0f, 4.0f, -5.0f};
    for (int r = 0; r < 3; ++r) {
        const float* row = gcTextureOverlay::m_GXTransform[r];
        // Each hardware row is multiplied with the point as a column vector, the fourth element
        // being added as the translation. Row 0 gives 3 + 2.5 = 5.5, row 1 gives 4 - 1 = 3 and row
        // 2 gives -5 + 7 = 2.
        const float s = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
        EXPECT_FLOAT_EQ(s, p[r] + (r == 0 ? 2.5f : r == 1 ? -1.0f : 7.0f)) << "row " << r;
    }
}

TEST_F(OverlayTest, DisabledOrTexturelessOverlayChangesNothing) {
    // Two stages are in use, so a hook that reset the manager would show as well as one that took
    // something from it.
    UseStages(2);
    const Counters before = Snapshot();
    gcTextureOverlay::DriverHook(model);
    gcTextureOverlay::TerrainDriverHook(gx::TEXCOORD3, gx::PNMTX0, gx::PTTEXMTX0 + 3, gx::TEXMAP5);
    EXPECT_EQ(Snapshot(), before) << "disabled";

    // Switched on without a texture: still nothing to project.
    KedoTextureOverlay::m_Enabled = true;
    // The fixture's texture exists but was not handed to the overlay in this test. The earlier
    // snapshot still serves as the baseline, since the disabled hooks left it unchanged.
    gcTextureOverlay::DriverHook(model);
    gcTextureOverlay::TerrainDriverHook(gx::TEXCOORD3, gx::PNMTX0, gx::PTTEXMTX0 + 3, gx::TEXMAP5);
    EXPECT_EQ(Snapshot(), before) << "no texture";
}

TEST_F(OverlayTest, SettingNoTextureDisablesTheOverlayAndDropsItsReference) {
    // Counted before Enable, so the test depends on the change in the count and not on how many
    // references a new surface starts with.
    const int refs = texture->GetRefCount();
    Enable();
    EXPECT_EQ(texture->GetRefCount(), refs + 1);
    driverdarkmap.DriverSetTexture(nullptr);
    // The setter itself clears the flag. Code that later sets a texture again must also enable the
    // overlay again.
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled);
    EXPECT_EQ(KedoTextureOverlay::m_Surface, nullptr);
    EXPECT_EQ(texture->GetRefCount(), refs);
}

TEST_F(OverlayTest, DrawGetsOneMultiplyingStageOnTheNextFreeResources) {
    Enable();
    UseStages(2);
    gcTextureOverlay::DriverHook(model);

    const gcStageManager& sm = g_stageManager;
    // Every counter moves from 2 to 3: the hook takes exactly one of each resource, and the new
    // engine entry is number 2.
    EXPECT_EQ(sm.hwStages, 3);
    EXPECT_EQ(sm.texGens, 3);
    EXPECT_EQ(sm.spare, 3);
    EXPECT_EQ(sm.nextMap, 3u);
    EXPECT_EQ(sm.engineStages, 3);
    EXPECT_EQ(sm.coords[2].hwStage, 2u);
    EXPECT_EQ(sm.coords[2].texMatrix, 2u);
    EXPECT_EQ(sm.coords[2].spare, 2u);
    EXPECT_EQ(sm.stageMap[2], 2u);

    const gx::State& s = gx::GetState();
    // The model matrix in texture matrix slot 2 (id 36), the overlay transform in the first
    // post-transform matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Matrix ids count rows, so slot 2 starts at 30 + 3 * 2 = 36 and fills rows 36 to 38.
            EXPECT_EQ(s.posTexMtx[36 + r][c], model[r][c]);
            EXPECT_EQ(s.postMtx[r][c], gcTextureOverlay::m_GXTransform[r][c]);
        }
    // The vertex position goes through the model matrix first and the overlay transform second.
    // Normalising between the two would discard the length of the transformed position, and a 2x4
    // generation would drop the third output row.
    const gx::TexGenSetting& gen = s.texGens[2];
    EXPECT_EQ(gen.type, gx::TG_MTX3x4);
    EXPECT_EQ(gen.source, gx::TG_POS);
    EXPECT_EQ(gen.mtx, 36u);
    EXPECT_FALSE(gen.normalize);
    EXPECT_EQ(gen.postMtx, uint32_t(gx::PTTEXMTX0));

    ASSERT_TRUE(s.texMaps[2].loaded);
    EXPECT_EQ(s.texMaps[2].obj.wrapS, gx::REPEAT);
    EXPECT_EQ(s.texMaps[2].obj.wrapT, gx::REPEAT);

    const gx::TevStageSetting& t = s.tevStages[2];
    EXPECT_EQ(t.texCoord, gx::TEXCOORD2);
    EXPECT_EQ(t.texMap, 2u);
    EXPECT_EQ(t.channel, gx::COLOR_NULL);
    // With a (1 - c) + b c + d these inputs give previous colour times texel: 0.8 under a texel of
    // 0.5 becomes 0.4, and a white texel changes nothing. Alpha has just its d input set, so the
    // draw's own alpha passes through.
    const gx::TevColorArg colour[4] = {gx::CC_ZERO, gx::CC_CPREV, gx::CC_TEXC, gx::CC_ZERO};
    const gx::TevAlphaArg alpha[4] = {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.colorIn[i], colour[i]) << i;
        EXPECT_EQ(t.alphaIn[i], alpha[i]) << i;
    }
    EXPECT_EQ(t.colorOp, gx::TEV_ADD);
    EXPECT_EQ(t.colorScale, gx::CS_SCALE_1);
    EXPECT_TRUE(t.colorClamp);
    EXPECT_EQ(t.colorOut, gx::TEVPREV);
    EXPECT_EQ(t.alphaOut, gx::TEVPREV);
}

TEST_F(OverlayTest, DrawWithAnExhaustedResourceGetsNoStage) {
    Enable();
    struct Case {
        const char* what;
        int stages, coords, maps, matrices;
    };
    // Each row puts a single resource at its limit and leaves the others below theirs, so no other
    // limit can explain the refusal.
    const Case cases[] = {
        {"16 TEV stages", 16, 2, 2, 2},
        {"8 texture coordinates", 9, 8, 2, 2},
        {"8 texture maps", 9, 2, 8, 2},
        {"10 texture matrices", 11, 2, 2, 10},
    };
    for (const Case& c : cases) {
        g_stageManager.Reset();
        g_stageManager.hwStages = c.stages;
        g_stageManager.texGens = c.coords;
        g_stageManager.nextMap = uint32_t(c.maps);
        g_stageManager.spare = c.matrices;
        g_stageManager.engineStages = 2;
        // Comparing the whole snapshot also catches a hook that takes some resources before it
        // finds another one exhausted.
        const Counters before = Snapshot();
        gcTextureOverlay::DriverHook(model);
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
    // One short of every limit: the stage is added.
    g_stageManager.Reset();
    // The hook must hand out the last number of each kind: TEV stage 15, coordinate 7, map 7 and
    // matrix slot 9, whose id is 30 + 3 * 9 = 57.
    g_stageManager.hwStages = 15;
    g_stageManager.texGens = 7;
    g_stageManager.nextMap = 7;
    g_stageManager.spare = 9;
    g_stageManager.engineStages = 15;
    gcTextureOverlay::DriverHook(model);
    EXPECT_EQ(g_stageManager.hwStages, 16);
    EXPECT_EQ(gx::GetState().texGens[7].mtx, uint32_t(gx::TEXMTX9));
    EXPECT_EQ(gx::GetState().tevStages[15].texMap, 7u);
}

TEST_F(OverlayTest, ADrawWithNoStageEntryLeftStillGetsItsStage) {
    Enable();
    g_stageManager.Reset();
    g_stageManager.hwStages = 12;
    // The entry table is full while TEV stages remain. The hook must still program stage 12, but
    // without recording an entry, so engineStages stays at 16.
    g_stageManager.engineStages = 16; // two entries per stage taken by colour passes
    gcTextureOverlay::DriverHook(model);
    EXPECT_EQ(g_stageManager.hwStages, 13);
    EXPECT_EQ(g_stageManager.engineStages, 16);
    EXPECT_EQ(gx::GetState().tevStages[12].colorIn[2], gx::CC_TEXC);
}

TEST_F(OverlayTest, TerrainPatchGetsCoordinateAndTextureButNoStage) {
    Enable();
    g_stageManager.Reset();
    const Counters before = Snapshot();
    // A copy, not a reference: the graphics state is global, and a reference would show the values
    // after the hook.
    const gx::TevStageSetting stage0 = gx::GetState().tevStages[0];
    gcTextureOverlay::TerrainDriverHook(gx::TEXCOORD3, gx::TEXMTX1, gx::PTTEXMTX0 + 3, gx::TEXMAP5);

    const gx::State& s = gx::GetState();
    const gx::TexGenSetting& gen = s.texGens[3];
    EXPECT_EQ(gen.type, gx::TG_MTX3x4);
    EXPECT_EQ(gen.source, gx::TG_POS);
    EXPECT_EQ(gen.mtx, uint32_t(gx::TEXMTX1));
    EXPECT_EQ(gen.postMtx, uint32_t(gx::PTTEXMTX0 + 3));
    // The post-transform id passed in is three rows past the first, so the overlay transform fills
    // rows 3 to 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(s.postMtx[3 + r][c], gcTextureOverlay::m_GXTransform[r][c]);
    ASSERT_TRUE(s.texMaps[5].loaded);
    EXPECT_EQ(s.texMaps[5].obj.wrapS, gx::REPEAT);
    // The stage manager and the TEV stages are the terrain renderer's.
    const Counters after = Snapshot();
    // Compared member by member because loading the texture may rightly change the map and call
    // counts.
    EXPECT_EQ(after.hwStages, before.hwStages);
    EXPECT_EQ(after.engineStages, before.engineStages);
    EXPECT_EQ(after.nextMap, before.nextMap);
    EXPECT_EQ(s.tevStages[0].texMap, stage0.texMap);
    EXPECT_EQ(s.tevStages[0].colorIn[1], stage0.colorIn[1]);
}

TEST_F(OverlayTest, ACameraDrawTakesTheOverlayStageLastAndDrawsWithIt) {
    KedoMaterialDesc desc{};
    KedoMaterial* material = gcMaterials::CreateMaterial(desc);
    ASSERT_NE(material, nullptr);
    const auto draw = [&] {
        KedoRenderDescriptor d(nullptr);
        d.format = KEDO_FORMAT_DIFFUSE;
        d.vertexCount = 3;
        d.material = material;
        camera->Lock(d, false);
        for (int i = 0; i < 3; ++i) {
            d.vertexRecord.Position(float(i), 1.0f, 5.0f);
            d.vertexRecord.Color(KedoColor{10, 20, 30, 255});
        }
        camera->Unlock(d);
        // Reset right before rendering, so the counters read afterwards belong to this one draw.
        g_stageManager.Reset();
        camera->Render(d);
        camera->BeginScene();
    };
    draw();
    // The draw without the overlay supplies the baseline, so the test does not depend on how many
    // stages the material itself needs.
    const int plain = g_stageManager.hwStages;
    const int plainGens = g_stageManager.texGens;

    Enable();
    draw();
    // Must hold before going on, because the checks below index the added stage and coordinate
    // with the baseline counts.
    ASSERT_EQ(g_stageManager.hwStages, plain + 1);
    EXPECT_EQ(g_stageManager.texGens, plainGens + 1);
    const gx::State& s = gx::GetState();
    // The hardware runs the added stage and coordinate.
    EXPECT_EQ(s.numTevStages, plain + 1);
    EXPECT_EQ(s.numTexGens, plainGens + 1);
    const gx::TevStageSetting& t = s.tevStages[plain];
    EXPECT_EQ(t.colorIn[1], gx::CC_CPREV);
    EXPECT_EQ(t.colorIn[2], gx::CC_TEXC);
    EXPECT_EQ(t.texCoord, gx::TexCoordID(plainGens));
    // The coordinate is made from the draw's model matrix.
    const uint32_t slot = g_stageManager.coords[g_stageManager.engineStages - 1].texMatrix;
    const host::mtx::Mtx& model = camera->GetPaletteEntry(0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(s.posTexMtx[gx::TEXMTX0 + 3 * slot + r][c], model[r][c]);
    material->Release();
}

} // namespace
