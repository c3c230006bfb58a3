/*
 * Checks which hardware state the shadow, colour and texture-light passes program, and how much of
 * the stage manager they use up. A test puts the shared g_stageManager into a known state, mostly
 * by SetTextureStages(0, nullptr, nullptr, false), which leaves one TEV stage in use for the
 * material. It then calls a pass and reads back both the manager's counters and the state from
 * gx::GetState(). The manager is global and passes add to its counters, so that preparation must
 * come before each pass whose counts are checked. One test goes through Render instead and counts
 * the draws that reach the backend.
 */
#include "engine/render/gc/gcDrawPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoTxLightShape.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

using PassFn = int (*)(KedoCamera*, KedoCamera**, int, bool, bool);

// Fixture for the shadow passes. Shadow() makes a camera and enters it in two vectors: cameras,
// which decides what is released, and list, which is the array handed to a pass.
class ShadowPassTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The object's world matrix: a translation the model matrix must carry.
        world.position = KedoVector4(5.0f, 6.0f, 7.0f, 1.0f);
        // The pointer leads to a member of the fixture, not to a local, so it stays good for the
        // whole test.
        const KedoMatrix* worlds[1] = {&world};
        camera->SetWorldMatrix(1, worlds);
        // The material's own stage comes first.
        camera->SetTextureStages(0, nullptr, nullptr, false);
    }
    void TearDown() override {
        // The cameras are released while the base fixture is still up. list repeats pointers from
        // cameras, so releasing through it as well would drop a reference twice.
        for (KedoCamera* s : cameras) s->Release();
        ConsoleTest::TearDown();
    }
    // A shadow camera whose map matrix differs from every other one's.
    gcShadowCamera* Shadow(uint8_t extraFlags = 0) {
        auto* s = new (false) gcShadowCamera(63, 64);
        // The number of cameras made so far becomes the x of the third vector: 0 for the first, 1
        // for the second. That is what lets ExpectPostMatrix tell which camera's matrix was
        // loaded.
        const float x = float(cameras.size());
        s->SetObjectMatrix(DirectionMatrix(KedoVector3(0.0f, -1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 1.0f),
                                           KedoVector3(x, 10.0f, 0.0f)));
        s->UpdatePosition(0.0f);
        s->SetViewMatrix();
        s->EndScene();
        s->FinishCopy();
        // The extra flags are added to those the camera already has, so the default of 0 changes
        // nothing.
        s->SetFlags(uint8_t(s->GetFlags() | extraFlags));
        cameras.push_back(s);
        list.push_back(s);
        return s;
    }
    // Post matrix ids count rows from 64, three rows to a matrix: id 67 is checked against rows 3
    // to 5 and id 70 against rows 6 to 8.
    static void ExpectPostMatrix(int id, const mtx::Mtx& m) {
        const gx::State& st = gx::GetState();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(st.postMtx[id - 64 + r][c], m[r][c]) << id << " " << r << c;
    }
    static const gx::TevStageSetting& Tev(int hw) { return gx::GetState().tevStages[hw]; }
    // A TEV stage computes d + (1 - c) x a + c x b before its bias and scale, so the four inputs
    // are compared together. The template lets one helper serve colour and alpha arguments.
    template <class A>
    static void ExpectIn(const A (&in)[4], A a, A b, A c, A d, const char* what) {
        EXPECT_EQ(in[0], a) << what;
        EXPECT_EQ(in[1], b) << what;
        EXPECT_EQ(in[2], c) << what;
        EXPECT_EQ(in[3], d) << what;
    }

    KedoMatrix world;
    // Holds whatever TearDown must release, including a camera that is no shadow camera and so is
    // missing from list.
    std::vector<KedoCamera*> cameras;
    std::vector<KedoCamera*> list;
};

TEST_F(ShadowPassTest, ProjectedPassSumsMapsInRegisterZeroAndDarkens) {
    gcShadowCamera* a = Shadow();
    gcShadowCamera* b = Shadow();
    ASSERT_EQ(SetProjShadowPass(camera, list.data(), 2, false, false), 2);
    const gcStageManager& sm = g_stageManager;
    EXPECT_EQ(sm.hwStages, 4); // material, two shadows, the darkening stage
    EXPECT_EQ(sm.texGens, 2);
    EXPECT_EQ(sm.nextMap, 2u);
    EXPECT_EQ(sm.spare, 1); // one model matrix for every shadow

    // Coordinates: position through the model matrix (slot 0) and each camera's post matrix at
    // its stage (engine stages 1 and 2).
    const gx::State& st = gx::GetState();
    // Both coordinates start from the same position and model matrix slot; only the post matrix
    // tells the two shadows apart.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(st.texGens[i].type, gx::TG_MTX3x4) << i;
        EXPECT_EQ(st.texGens[i].source, gx::TG_POS) << i;
        EXPECT_EQ(st.texGens[i].mtx, uint32_t(gx::TEXMTX0)) << i;
        EXPECT_FALSE(st.texGens[i].normalize) << i;
    }
    // The id is 64 plus three rows for each engine stage: stage 1 gives 67, stage 2 gives 70.
    EXPECT_EQ(st.texGens[0].postMtx, 67u);
    EXPECT_EQ(st.texGens[1].postMtx, 70u);
    ExpectPostMatrix(67, a->GetMapMatrix());
    ExpectPostMatrix(70, b->GetMapMatrix());
    // The model matrix is the world matrix in hardware layout (translation in the last column).
    EXPECT_FLOAT_EQ(st.posTexMtx[30][3], 5.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[31][3], 6.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[32][3], 7.0f);
    EXPECT_FLOAT_EQ(st.posTexMtx[30][0], 1.0f);

    // Stage 1: reg0 = map a; stage 2: reg0 = (reg0 + map b) / 2; stage 3: prev x (1 - reg0).
    EXPECT_EQ(Tev(1).texCoord, gx::TEXCOORD0);
    EXPECT_EQ(Tev(1).texMap, 0u);
    EXPECT_EQ(Tev(1).channel, gx::COLOR_NULL);
    ExpectIn(Tev(1).colorIn, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC, "first");
    EXPECT_EQ(Tev(1).colorOut, gx::TEVREG0);
    EXPECT_EQ(Tev(1).colorScale, gx::CS_SCALE_1);
    EXPECT_EQ(Tev(2).texCoord, gx::TEXCOORD1);
    EXPECT_EQ(Tev(2).texMap, 1u);
    // With b and c at zero the stage yields a + d, the new map plus reg0. The halving covers the
    // sum, so the first map must stay unscaled on its own stage, or it would count for a quarter.
    ExpectIn(Tev(2).colorIn, gx::CC_TEXC, gx::CC_ZERO, gx::CC_ZERO, gx::CC_C0, "second");
    EXPECT_EQ(Tev(2).colorOut, gx::TEVREG0);
    EXPECT_EQ(Tev(2).colorScale, gx::CS_DIVIDE_2);
    // The maps gather in reg0, so the material's alpha has to be handed on by each shadow stage to
    // come out unchanged at the end.
    for (int hw : {1, 2}) {
        ExpectIn(Tev(hw).alphaIn, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV, "alpha");
        EXPECT_EQ(Tev(hw).alphaOut, gx::TEVPREV);
    }
    // With a = previous colour and c = reg0 the stage keeps 1 - reg0 of the colour. One map at 1
    // and the other at 0 give reg0 = 0.5 and half the colour; both at 1 give black.
    ExpectIn(Tev(3).colorIn, gx::CC_CPREV, gx::CC_ZERO, gx::CC_C0, gx::CC_ZERO, "darken");
    EXPECT_EQ(Tev(3).colorOut, gx::TEVPREV);
    EXPECT_EQ(Tev(3).texMap, uint32_t(gx::TEXMAP_NULL));
    ExpectIn(Tev(3).alphaIn, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV, "darken alpha");
    // Shadow textures are clamped.
    EXPECT_EQ(a->GetShadowSurface()->GetWrapS(), 0u);
    EXPECT_EQ(b->GetShadowSurface()->GetWrapT(), 0u);
}

// Here the sum runs in the previous alpha, unscaled, and only the closing stage halves it: alphas
// of 0.2, 0.3 and 0.1 add up to 0.6 and leave 0.3.
TEST_F(ShadowPassTest, AlphaPassSumsMapsInAlphaOverBlackAndHalves) {
    Shadow();
    Shadow();
    Shadow();
    ASSERT_EQ(SetShadowAlphaPass(camera, list.data(), 3, false, false), 3);
    for (int hw : {1, 2, 3}) {
        ExpectIn(Tev(hw).colorIn, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, "black");
        EXPECT_EQ(Tev(hw).alphaOut, gx::TEVPREV);
        EXPECT_EQ(Tev(hw).alphaScale, gx::CS_SCALE_1);
    }
    ExpectIn(Tev(1).alphaIn, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA, "first");
    for (int hw : {2, 3}) {
        // previous + texture alpha through the constant 1.
        ExpectIn(Tev(hw).alphaIn, gx::CA_ZERO, gx::CA_APREV, gx::CA_KONST, gx::CA_TEXA, "further");
        // The constant weights the running sum (b x c), so any value but 1 would fade the earlier
        // maps with each further stage.
        EXPECT_EQ(Tev(hw).kAlphaSel, gx::TEV_KASEL_1);
    }
    ExpectIn(Tev(4).colorIn, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, "final");
    ExpectIn(Tev(4).alphaIn, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV, "final alpha");
    EXPECT_EQ(Tev(4).alphaScale, gx::CS_DIVIDE_2);
    EXPECT_EQ(g_stageManager.hwStages, 5);
}

TEST_F(ShadowPassTest, SkinnedPositionsUseTheIdentityModelMatrix) {
    Shadow();
    ASSERT_EQ(SetProjShadowPass(camera, list.data(), 1, true, false), 1);
    const gx::State& st = gx::GetState();
    // r never reaches 3, so the last column is expected to be 0. The translation 5, 6, 7 from
    // SetUp would show there if the world matrix were used.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(st.posTexMtx[30 + r][c], r == c ? 1.0f : 0.0f) << r << c;
    // A single shadow is halved on its own stage.
    EXPECT_EQ(Tev(1).colorScale, gx::CS_DIVIDE_2);
}

TEST_F(ShadowPassTest, NothingIsAddedWithoutRoom) {
    struct Case {
        const char* what;
        // Fakes an occupied resource by writing a counter directly, after the reset and before the
        // pass.
        std::function<void(gcStageManager&)> use;
        int count;
    };
    // A pass needs a stage for at least one shadow and another to combine the maps, so 15 of 16
    // stages in use is already too many. The other rows exhaust one resource each.
    const Case cases[] = {
        {"no cameras", [](gcStageManager&) {}, 0},
        {"one TEV stage free", [](gcStageManager& sm) { sm.hwStages = 15; }, 2},
        {"all coordinates used", [](gcStageManager& sm) { sm.texGens = 8; }, 2},
        {"all maps used", [](gcStageManager& sm) { sm.nextMap = 8; }, 2},
        {"all texture matrices used", [](gcStageManager& sm) { sm.spare = 10; }, 2},
    };
    Shadow();
    Shadow();
    for (PassFn pass : {PassFn(SetProjShadowPass), PassFn(SetShadowAlphaPass)}) {
        for (const Case& c : cases) {
            camera->SetTextureStages(0, nullptr, nullptr, false);
            c.use(g_stageManager);
            // A copy, not a reference, because the pass works on the global itself and the
            // comparison needs the values from before the call.
            const gcStageManager before = g_stageManager;
            EXPECT_EQ(pass(camera, list.data(), c.count, false, false), 0) << c.what;
            EXPECT_EQ(g_stageManager.hwStages, before.hwStages) << c.what;
            EXPECT_EQ(g_stageManager.texGens, before.texGens) << c.what;
            EXPECT_EQ(g_stageManager.engineStages, before.engineStages) << c.what;
        }
    }
    EXPECT_EQ(SetProjShadowPass(camera, nullptr, 2, false, false), 0);
    EXPECT_EQ(SetProjShadowPass(nullptr, list.data(), 2, false, false), 0);
}

// A walk stops once 14 stages, 7 coordinates or 7 maps are in use; the cameras left over are the
// draw path's alpha passes.
TEST_F(ShadowPassTest, WalkStopsWhenStagesCoordinatesOrMapsRunOut) {
    // Ten cameras are more than any row can take, so the limits and not the length of the list end
    // the walk.
    for (int i = 0; i < 10; ++i) Shadow();
    struct Case {
        const char* what;
        int hwStages; // in use before the pass
        int texGens;  // in use before the pass
        int taken;    // cameras the pass takes
    };
    // The expected counts are what is left up to the limit: 7 - 0 = 7 coordinates, 14 - 10 = 4
    // stages, 7 - 5 = 2 coordinates. With the combining stage the second row ends at 10 + 4 + 1 =
    // 15 stages.
    for (const Case c :
         {Case{"coordinates", 1, 0, 7}, Case{"stages", 10, 0, 4}, Case{"few coordinates", 1, 5, 2}}) {
        for (PassFn pass : {PassFn(SetProjShadowPass), PassFn(SetShadowAlphaPass)}) {
            camera->SetTextureStages(0, nullptr, nullptr, false);
            g_stageManager.hwStages = c.hwStages;
            g_stageManager.texGens = c.texGens;
            EXPECT_EQ(pass(camera, list.data(), 10, false, false), c.taken) << c.what;
            // Room always remains for the stage that combines the maps.
            EXPECT_EQ(g_stageManager.hwStages, c.hwStages + c.taken + 1) << c.what;
            EXPECT_LE(g_stageManager.hwStages, 16) << c.what;
            EXPECT_LE(g_stageManager.texGens, 8) << c.what;
        }
    }
}

// The result of a pass is how many list entries it has dealt with, skipped ones included, not how
// many shadows it drew. A caller can therefore go on from that index.
TEST_F(ShadowPassTest, OnlyFlaggedCamerasServeObjectsTakingStaticShadows) {
    Shadow();
    gcShadowCamera* flagged = Shadow(KedoCamera::kFlagShadowLight);
    Shadow();
    // All three are examined; only the flagged one is drawn.
    ASSERT_EQ(SetProjShadowPass(camera, list.data(), 3, false, true), 3);
    EXPECT_EQ(g_stageManager.texGens, 1);
    // Skipped cameras use up no engine stage, so the flagged one gets the first post matrix
    // although it is second in the list.
    EXPECT_EQ(gx::GetState().texGens[0].postMtx, 67u);
    ExpectPostMatrix(67, flagged->GetMapMatrix());
    // The halving follows the number of cameras drawn, one, and not the three examined.
    EXPECT_EQ(Tev(1).colorScale, gx::CS_DIVIDE_2);
    EXPECT_EQ(g_stageManager.hwStages, 3);

    // Without a flagged camera nothing is used.
    camera->SetTextureStages(0, nullptr, nullptr, false);
    KedoCamera* unflagged[2] = {list[0], list[2]};
    // When no camera qualifies the result is 0, not the 2 entries examined, and the combining
    // stage is not added either.
    EXPECT_EQ(SetShadowAlphaPass(camera, unflagged, 2, false, true), 0);
    EXPECT_EQ(g_stageManager.hwStages, 1);
    // Without the only-flagged switch every camera is drawn.
    EXPECT_EQ(SetShadowAlphaPass(camera, unflagged, 2, false, false), 2);
    EXPECT_EQ(g_stageManager.texGens, 2);
}

TEST_F(ShadowPassTest, CamerasThatRenderNoShadowAreSkipped) {
    auto* plain = new (false) gcCamera(64, 64, 1.0f, 100.0f, 1.0f, 1.0f);
    // Entered in cameras only, so that TearDown releases it; the pass gets it through the mixed
    // array below.
    cameras.push_back(plain);
    KedoCamera* mixed[3] = {plain, nullptr, Shadow()};
    EXPECT_EQ(SetProjShadowPass(camera, mixed, 3, false, false), 3);
    EXPECT_EQ(g_stageManager.texGens, 1);
    ExpectPostMatrix(67, static_cast<gcShadowCamera*>(mixed[2])->GetMapMatrix());
}

// Through the draw path: the cameras the projected pass cannot take are drawn by further alpha
// passes of the same geometry, each taking as many as fit (7 coordinates): 25 cameras need the
// main pass and three alpha passes.
TEST_F(ShadowPassTest, DrawPathRepeatsTheGeometryForCamerasLeftOver) {
    // The first three cameras carry the flag. The static-shadow rows below depend on these
    // positions.
    for (int i = 0; i < KedoCamera::kMaxShadowCameras; ++i) Shadow(i < 3 ? KedoCamera::kFlagShadowLight : 0);
    struct Case {
        const char* what;
        int cameras;
        uint32_t renderFlags;
        std::size_t emissions;
    };
    // Each pass takes up to 7 cameras: 25 split into 7 + 7 + 7 + 4, four draws, and 10 into 7 + 3,
    // two draws. With static shadows the unflagged cameras cost nothing, so one walk gets through
    // all 25. The geometry is drawn once even when no shadow applies.
    for (const Case c :
         {Case{"receives none", 25, 0, 1}, Case{"dynamic shadows, 25 cameras", 25, 0x10, 4},
          Case{"dynamic shadows, 7 cameras", 7, 0x10, 1}, Case{"dynamic shadows, 10 cameras", 10, 0x10, 2},
          Case{"static shadows: the 3 flagged", 25, 0x8, 1},
          Case{"static shadows, none flagged", 2, 0x8, 1}}) {
        // The row with two cameras starts at list[3], past the flagged ones, so that none of its
        // cameras qualifies.
        for (int i = 0; i < c.cameras; ++i)
            camera->mShadowCameras[i] = list[std::size_t(i) + (c.cameras == 2 ? 3 : 0)];
        camera->mShadowCameraCount = c.cameras;
        KedoRenderDescriptor d(nullptr);
        d.format = 0;
        d.vertexCount = 3;
        camera->Lock(d, false);
        for (int i = 0; i < 3; ++i) d.vertexRecord.Position(float(i), 0.0f, 0.0f);
        camera->Unlock(d);
        d.renderFlags = c.renderFlags;
        // The material's stage, set up at the start of every draw.
        camera->SetTextureStages(0, nullptr, nullptr, false);
        // The backend's list keeps growing over the rows, so each row counts only its own draws.
        const std::size_t before = backend.draws.size();
        camera->Render(d);
        EXPECT_EQ(backend.draws.size() - before, c.emissions) << c.what;
        camera->BeginScene();
    }
    // TearDown releases the shadow cameras before the base fixture is torn down, so the main
    // camera must not keep pointers to them.
    camera->mShadowCameraCount = 0;
    for (KedoCamera*& s : camera->mShadowCameras) s = nullptr;
}

} // namespace

// ---- Colour and texture-light passes ------------------------------------------------------------

namespace {

class DrawPassTest : public ConsoleTest {
protected:
    static const gx::TevStageSetting& Tev(uint32_t t) { return gx::GetState().tevStages[t]; }
};

// A light with fixed answers. The three scale factors differ, so a coefficient in a loaded matrix
// shows which axis it came from.
class StageLight : public KedoTxLight {
public:
    explicit StageLight(KedoTxLightShape* shape, KedoColor c) : KedoTxLight(shape), colour(c) {}
    float GetDistance(const KedoSphere&, KedoCamera*) override { return 0.0f; }
    KedoVector3 GetScale() override { return {2.0f, 3.0f, 4.0f}; }
    KedoColor GetColor() override { return colour; }
    const KedoVector4& GetDimensions() const override { return dims; }
    KedoColor colour;
    KedoVector4 dims{1.0f, 1.0f, 1.0f, 1.7f};
};

// A shape without any maps: the stages, matrices and constants of a light can be checked without
// real surfaces.
class StageShape : public KedoTxLightShape {
public:
    StageShape() : KedoTxLightShape(78) {}
    KedoTxLight* Build(KedoUnknown&) override { return nullptr; }
    void Init(KedoVideo*) override {}
    KedoSurface* GetAttenuationMap() override { return nullptr; }
    KedoSurface* GetLightMap() override { return nullptr; }
};

StageShape& LightShape() {
    static StageShape shape; // shapes stay registered for the whole run
    return shape;
}

TEST_F(DrawPassTest, ColourPassUsesTheNextStageUntilAllAreTaken) {
    // Engine stage 0 textured on TEV stage 0.
    g_stageManager.Reset();
    const int first = g_stageManager.TakeTevStage();
    // The entries are filled in by hand to stand for one textured engine stage, on TEV stage 0
    // with the first map.
    g_stageManager.coords[0].hwStage = uint32_t(first);
    g_stageManager.stageMap[first] = g_stageManager.TakeMap();
    g_stageManager.engineStages = 1;
    SetColorPass(KedoColorValue{1.0f, 0.5f, 0.0f, 0.25f}, true);
    EXPECT_EQ(g_stageManager.hwStages, 2);
    EXPECT_EQ(g_stageManager.engineStages, 3);
    // The pass leaves engine stage 1 out and records itself as stage 2, which is why engineStages
    // goes from 1 to 3 while only one TEV stage is added.
    EXPECT_EQ(g_stageManager.coords[2].hwStage, 1u);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.kColors[0].r, 255);
    // Components are cut off, not rounded: 0.5 x 255 = 127.5 gives 127, and 0.25 x 255 = 63.75
    // gives 63.
    EXPECT_EQ(s.kColors[0].g, 127);
    EXPECT_EQ(s.kColors[0].a, 63);
    EXPECT_EQ(Tev(1).colorIn[1], gx::CC_ONE);
    EXPECT_EQ(Tev(1).colorIn[3], gx::CC_KONST);
    EXPECT_EQ(Tev(1).alphaIn[1], gx::CA_KONST);
    SetColorPass(KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(Tev(2).colorIn[1], gx::CC_KONST);
    EXPECT_EQ(Tev(2).colorIn[2], gx::CC_CPREV);

    // TakeTevStage returns a negative number once no stage is left, so this uses up all the
    // remaining ones.
    while (g_stageManager.TakeTevStage() >= 0) {
    }
    const int engine = g_stageManager.engineStages;
    // An unchanged call count shows that the refused pass issued no render state at all, which the
    // counters alone would not show.
    const uint32_t before = gcRenderStateCalls();
    SetColorPass(KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(gcRenderStateCalls(), before);
    EXPECT_EQ(g_stageManager.engineStages, engine);
}

} // namespace

TEST_F(DrawPassTest, TextureLightsTakeThreeStagesEachForAtMostTwoLights) {
    // The matrix is static and outlives a test, so it is set here to keep the expected
    // coefficients independent of what ran before.
    gcCamera::CachedLocalToWorldMatrix = KedoMatrix{};
    StageLight* lights[3];
    const KedoColor colours[3] = {KedoColor(10, 20, 30, 40), KedoColor(50, 60, 70, 80),
                                  KedoColor(1, 1, 1, 1)};
    for (int i = 0; i < 3; ++i) {
        lights[i] = new (false) StageLight(&LightShape(), colours[i]);
        // SetTextureLights receives only the camera, so a light takes part through its active
        // state and not through an argument.
        lights[i]->SetActive(true);
    }
    camera->SetTextureStages(0, nullptr, nullptr, false);
    ASSERT_EQ(g_stageManager.hwStages, 1);
    SetTextureLights(camera);
    EXPECT_EQ(g_stageManager.hwStages, 7) << "two lights of three stages";
    EXPECT_EQ(g_stageManager.engineStages, 7);
    EXPECT_EQ(g_stageManager.spare, 4) << "two texture matrices a light";

    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.kColors[2].r, 10);
    EXPECT_EQ(s.kColors[2].a, 40);
    EXPECT_EQ(s.kColors[3].g, 60);
    // The light map's stage: the projection s = 2x + 0.5, t = 3y + 0.5 for a light at the origin.
    const uint32_t slot = g_stageManager.coords[1].texMatrix;
    // An assertion that ends the test, because slot indexes the matrix array on the next line.
    ASSERT_LT(slot, 10u);
    const float(*p)[4] = &s.posTexMtx[30 + 3 * slot];
    // The 0.5 puts the light's own position at the middle of the map. With scale 2, x = -0.25
    // gives s = 0 and x = 0.25 gives s = 1.
    const float expectS[4] = {2.0f, 0.0f, 0.0f, 0.5f};
    const float expectT[4] = {0.0f, 3.0f, 0.0f, 0.5f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(p[0][c], expectS[c]) << c;
        EXPECT_FLOAT_EQ(p[1][c], expectT[c]) << c;
    }
    // The second lookup runs along z, s = 4z + 0.5, the axis the first projection leaves out.
    const float(*f)[4] = &s.posTexMtx[30 + 3 * g_stageManager.coords[2].texMatrix];
    EXPECT_FLOAT_EQ(f[0][2], 4.0f);
    EXPECT_FLOAT_EQ(f[0][3], 0.5f);
    // In a coords entry, spare is the index of the coordinate generator; on the manager itself,
    // spare counts the texture matrices in use.
    EXPECT_EQ(s.texGens[g_stageManager.coords[1].spare].source, gx::TG_POS);
    EXPECT_EQ(s.tevStages[1].colorOut, gx::TEVREG0);
    EXPECT_EQ(s.tevStages[2].colorIn[0], gx::CC_C0);
    EXPECT_EQ(s.tevStages[2].colorIn[3], gx::CC_TEXA);
    // The light's third stage adds its constant colour to the previous colour, weighted by 1 -
    // reg0: reg0 at 0 lets all of it in, reg0 at 1 none.
    const gx::TevStageSetting& mix = s.tevStages[3];
    EXPECT_EQ(mix.kColorSel, gx::TEV_KCSEL_K2);
    EXPECT_EQ(mix.colorIn[0], gx::CC_KONST);
    EXPECT_EQ(mix.colorIn[2], gx::CC_C0);
    EXPECT_EQ(mix.colorIn[3], gx::CC_CPREV);
    // The first light has stages 1 to 3 and the second 4 to 6, so the second one's mix is on stage
    // 6 with the next constant colour.
    EXPECT_EQ(s.tevStages[6].kColorSel, gx::TEV_KCSEL_K3);

    // Too few free stages: nothing.
    camera->SetTextureStages(0, nullptr, nullptr, false);
    while (g_stageManager.hwStages < 14) g_stageManager.TakeTevStage();
    // With 14 of 16 stages in use two are free, one short of what a light needs, so not even part
    // of a light is set up.
    SetTextureLights(camera);
    EXPECT_EQ(g_stageManager.hwStages, 14);
    // Lights left active would be picked up by later tests, so each is switched off before its
    // reference is dropped.
    for (StageLight* l : lights) {
        l->SetActive(false);
        l->Release();
    }
}
