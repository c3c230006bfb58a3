/*
 * Checks the console camera by driving it and reading back the simulated hardware state and the
 * recorded draws. The early tests cover viewport, lens and view; a second fixture adds descriptors
 * and lights for tests of matrices, texture stages, materials and draw passes, and the last two
 * send debug lines and boxes through the camera. Much of the state is static (stages, current
 * material, multiplier, terrain light), so tests reset what they count and release what the camera
 * still holds.
 */
#include "engine/render/gc/gcCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KedoSphere.h"
#include "engine/render/KedoDebugDraw.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcTerrainLight.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

// Pass 3 rows for a position matrix and 4 for a projection. The label and indices name the element
// that differs.
void ExpectRows(const float (*got)[4], const float (*want)[4], int rows, const char* what) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-4f) << what << " " << r << "," << c;
}

TEST_F(ConsoleTest, ViewportAndScissorMapTheVirtualScreenOntoTheFrameBuffer) {
    // In the half-pane case the top edge is 448 * 240 / 479, about 224.47, and the height about
    // 223.53; the scissor adds one and truncates, so both become 224. In the last case the bottom
    // is about 93.53, which gives a scissor height of 94.
    struct Case {
        int l, t, r, b;
        float viewport[4];
        uint32_t scissor[4];
    } cases[] = {
        {0, 0, 639, 479, {0, 0, 639, 448}, {0, 0, 640, 449}},
        {320,
         240,
         639,
         479,
         {320, 448.0f * 240 / 479, 319, 448.0f * 479 / 479 - 448.0f * 240 / 479},
         {320, 224, 320, 224}},
        {-10, -5, 100, 100, {0, 0, 100, 448.0f * 100 / 479}, {0, 0, 101, 94}}, // off-screen parts are cut
    };
    for (const Case& c : cases) {
        camera->SetViewport(c.l, c.t, c.r, c.b);
        const gx::State& s = gx::GetState();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.viewport[i], c.viewport[i], 1e-3f) << c.l << " " << i;
        // The depth range stays 0 to 1 whatever the pane.
        EXPECT_FLOAT_EQ(s.viewport[4], 0.0f);
        EXPECT_FLOAT_EQ(s.viewport[5], 1.0f);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.scissor[i], c.scissor[i]) << c.l << " " << i;
    }
}

TEST_F(ConsoleTest, PerspectiveFromTheLensMirroredInX) {
    // No projection call follows: SetZoom alone must rebuild both matrices and leave the
    // perspective one loaded.
    camera->SetZoom(1.0f, 2.0f, 500.0f, 2.0f);
    mtx::Mtx44 want;
    // One radian divided by a zoom of 2, in degrees.
    mtx::Perspective(want, 28.64788818359375f, 640.0f / 480.0f, 2.0f, 500.0f);
    want[0][0] = -want[0][0];
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.projectionType, gx::PERSPECTIVE);
    ExpectRows(s.projection, want, 4, "projection");
    EXPECT_EQ(camera->GetProjectionState(), gcCamera::kProjectionPerspective);

    mtx::Mtx44 screen;
    // Top, bottom, left and right are the inclusive pane edges. The far plane goes in negated, so
    // that positive screen depths are visible.
    mtx::Ortho(screen, 0.0f, 479.0f, 0.0f, 639.0f, 0.0f, -500.0f);
    ExpectRows(gcCamera::m_screenprojection, screen, 4, "screen");
}

TEST_F(ConsoleTest, ViewLooksAlongTheCamerasAxisAndMatchesTheEngineForm) {
    camera->SetPosition(KedoVector3(1.0f, 2.0f, 3.0f));
    camera->SetViewMatrix();
    const mtx::Mtx& v = camera->GetHardwareView();
    // The first point lies one unit ahead of the camera and must land at (0, 0, -1). The second,
    // (5, -1, 0), must land at (-4, -3, 3).
    const mtx::Vec points[] = {{1, 2, 4}, {5, -1, 0}, {0, 0, 0}};
    const KedoMatrix engine = gcGetWorldToViewMatrix(camera);
    for (const mtx::Vec& p : points) {
        mtx::Vec got;
        mtx::MultVec(v, &p, &got);
        EXPECT_NEAR(got.x, -(p.x - 1.0f), 1e-5f);
        EXPECT_NEAR(got.y, p.y - 2.0f, 1e-5f);
        EXPECT_NEAR(got.z, -(p.z - 3.0f), 1e-5f);
        // The engine form multiplies row vectors, so agreement with the hardware result shows that
        // the transposition and the translation row are right.
        const KedoVector4 e = engine.TransformVector(KedoVector4(p.x, p.y, p.z, 1.0f));
        EXPECT_NEAR(e.x, got.x, 1e-5f);
        EXPECT_NEAR(e.y, got.y, 1e-5f);
        EXPECT_NEAR(e.z, got.z, 1e-5f);
    }
}

// Draws a one-triangle descriptor (format as given) through the camera.
class CameraDrawTest : public ConsoleTest {
protected:
    void TearDown() override { ConsoleTest::TearDown(); }
    // Fills three vertices at x = 0, 1 and 2. The format is set before Lock, which prepares the
    // record the loop writes to. The points lie on one line, because these tests look at state and
    // not at pixels.
    void Fill(KedoRenderDescriptor& d, uint32_t format) {
        d.format = format;
        d.vertexCount = 3;
        camera->Lock(d, false);
        for (int i = 0; i < 3; ++i) {
            // Screen-space positions carry a fourth component.
            if (format & KEDO_FORMAT_SCREEN)
                d.vertexRecord.Position(float(i), 0.0f, 0.0f, 1.0f);
            else
                d.vertexRecord.Position(float(i), 0.0f, 0.0f);
            if (format & KEDO_FORMAT_NORMAL) d.vertexRecord.Normal(0.0f, 1.0f, 0.0f);
        }
        camera->Unlock(d);
    }
    // Creates an active light. The vector holds the test's reference, so a test has to release its
    // lights, or they would still count in the masks of later ones.
    void Make(uint32_t type) {
        KedoLightDescriptor desc{};
        desc.type = type;
        lights.push_back(new (false) gcLight(desc));
        lights.back()->SetActive(true);
    }
    KedoRenderDescriptor solid{nullptr};
    KedoRenderDescriptor screen{nullptr};
    std::vector<gcLight*> lights;
};

TEST_F(CameraDrawTest, WorldMatricesFillThePaletteTransposed) {
    // A quarter turn about z is not symmetric, so a plain copy in place of a transposition would
    // fail the comparison.
    KedoMatrix m[2];
    m[0].position = KedoVector4(5.0f, 6.0f, 7.0f, 1.0f);
    m[0].right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m[0].up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
    m[1].position = KedoVector4(-1.0f, -2.0f, -3.0f, 1.0f);
    const KedoMatrix* p = m;
    camera->SetWorldMatrix(2, &p);
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(camera->GetPaletteEntry(i)[r][c], m[i](c, r)) << i << r << c;
    // The cached matrix is the first of the array, not the last.
    EXPECT_FLOAT_EQ(gcGetLocalToWorldMatrix().position.x, 5.0f);
    EXPECT_EQ(camera->GetPositionMatrixState(), 0);

    // Counts outside the palette are refused and leave it as it was.
    std::vector<KedoMatrix> many(65);
    // One matrix more than the palette holds. If the call were not refused, entry 0 would lose its
    // 5.
    const KedoMatrix* q = many.data();
    camera->SetWorldMatrix(65, &q);
    EXPECT_FLOAT_EQ(camera->GetPaletteEntry(0)[0][3], 5.0f);
    camera->SetWorldMatrix(0, &q);
    EXPECT_FLOAT_EQ(camera->GetPaletteEntry(0)[0][3], 5.0f);
}

TEST_F(CameraDrawTest, ADrawLoadsViewTimesWorldAndReloadsOnlyWhenChanged) {
    // The light mask is taken for formats with normals, so the mask of 1 expected below needs both
    // this format and the light.
    Fill(solid, 0x4);
    Make(KEDO_LIGHT_POINT);
    camera->SetPosition(KedoVector3(0.0f, 0.0f, -10.0f));
    camera->SetViewMatrix();
    KedoMatrix world;
    world.position = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    const KedoMatrix* p = &world;
    camera->SetWorldMatrix(1, &p);
    camera->Render(solid);

    mtx::Mtx want;
    // The view is applied after the world matrix, so it stands on the left.
    mtx::Concat(camera->GetHardwareView(), camera->GetPaletteEntry(0), want);
    const gx::State& s = gx::GetState();
    ExpectRows(s.posTexMtx, want, 3, "model-view");
    EXPECT_EQ(s.currentPosMtx, gx::PNMTX0);
    EXPECT_EQ(s.projectionType, gx::PERSPECTIVE);
    EXPECT_EQ(camera->GetPositionMatrixState(), 1);
    // Bit 0 stands for the single active light.
    EXPECT_EQ(camera->GetLightMask(), 1u);
    EXPECT_TRUE(s.channels[gx::COLOR0].enable);
    EXPECT_EQ(s.channels[gx::COLOR0].lightMask, 1u);
    EXPECT_EQ(s.channels[gx::COLOR0].diffuseFn, gx::DF_CLAMP);

    // A screen-space draw loads the screen pair once; the next 3D draw reloads its model-view.
    Fill(screen, 0x1);
    camera->Render(screen);
    EXPECT_EQ(s.projectionType, gx::ORTHOGRAPHIC);
    // The identity screen view has replaced the model-view in the same matrix slot.
    EXPECT_FLOAT_EQ(s.posTexMtx[0][3], 0.0f);
    EXPECT_EQ(camera->GetProjectionState(), gcCamera::kProjectionScreen);
    // The marker overwrites the loaded matrix behind the camera's back. If it survives the second
    // screen draw, that draw loaded nothing.
    mtx::Mtx marker;
    mtx::Identity(marker);
    marker[0][3] = 42.0f;
    gx::LoadPosMtxImm(marker, gx::PNMTX0);
    camera->Render(screen);
    EXPECT_FLOAT_EQ(s.posTexMtx[0][3], 42.0f) << "a second screen draw loads no matrix";
    camera->Render(solid);
    // View and world are unchanged, yet the model-view must come back because the screen draw took
    // its slot.
    ExpectRows(s.posTexMtx, want, 3, "model-view again");
    EXPECT_EQ(s.projectionType, gx::PERSPECTIVE);
    // Two solid and two screen draws.
    EXPECT_EQ(backend.draws.size(), 4u);
    lights.front()->Release();
    lights.clear();
}

TEST_F(CameraDrawTest, AMovedViewReloadsTheModelView) {
    Fill(solid, 0x0);
    KedoMatrix world;
    world.position = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    const KedoMatrix* p = &world;
    camera->SetViewMatrix();
    camera->SetWorldMatrix(1, &p);
    camera->Render(solid);
    // The next frame moves the camera but draws the same object without a new world matrix.
    camera->SetPosition(KedoVector3(0.0f, 0.0f, 20.0f));
    // This call alone must mark the model-view stale, since no world matrix follows. With the
    // camera at z = 20, the object's z of 3 becomes -(3 - 20) = 17.
    camera->SetViewMatrix();
    camera->Render(solid);
    mtx::Mtx want;
    mtx::Concat(camera->GetHardwareView(), camera->GetPaletteEntry(0), want);
    ExpectRows(gx::GetState().posTexMtx, want, 3, "model-view of the moved view");
}

TEST_F(CameraDrawTest, TextureMatricesLoadIntoTheStagesSlot) {
    KedoMatrix m;
    m.right = KedoVector4(2.0f, 0.0f, 0.0f, 0.0f);
    m.position = KedoVector4(0.5f, 0.25f, 0.0f, 1.0f);
    const gx::State& s = gx::GetState();
    camera->SetTextureMatrix(0, m); // the identity slot: nothing is loaded
    // Row 36 is where slot 2 would load, so it must still be untouched.
    EXPECT_FLOAT_EQ(s.posTexMtx[36][3], 0.0f);
    // Slot 2 starts at row 2 * 3 + 30 = 36, and the y row follows at 37.
    g_stageManager.coords[0].texMatrix = 2;
    camera->SetTextureMatrix(0, m);
    EXPECT_FLOAT_EQ(s.posTexMtx[36][0], 2.0f);
    // The engine's position row becomes the last column: 0.5 in the first row and 0.25 in the
    // second.
    EXPECT_FLOAT_EQ(s.posTexMtx[36][3], 0.5f);
    EXPECT_FLOAT_EQ(s.posTexMtx[37][3], 0.25f);
}

TEST_F(CameraDrawTest, TextureStagesTakeHardwareStagesAndMaps) {
    camera->SetTextureStages(0, BoundSurface(), nullptr, false);
    camera->SetTextureStages(1, nullptr, nullptr, false);
    camera->SetTextureStages(2, BoundSurface(), nullptr, false);
    EXPECT_EQ(g_stageManager.engineStages, 3);
    // The empty stage in the middle counts as a hardware stage too.
    EXPECT_EQ(g_stageManager.hwStages, 3);
    EXPECT_EQ(g_stageManager.stageMap[0], 0u);
    EXPECT_EQ(g_stageManager.stageMap[1], gcStageManager::kNoMap);
    // The empty stage used no map, so the third stage gets the second one.
    EXPECT_EQ(g_stageManager.stageMap[2], 1u);
    EXPECT_EQ(gcCamera::tex_stage[2], BoundSurface());
    // Stage 0 starts a new set.
    camera->SetTextureStages(0, nullptr, nullptr, false);
    EXPECT_EQ(g_stageManager.hwStages, 1);
    // The reset gave the maps back, and a stage without a surface takes none.
    EXPECT_EQ(g_stageManager.nextMap, 0u);
    camera->SetTextureStages(16, BoundSurface(), nullptr, false); // out of range: refused
    EXPECT_EQ(g_stageManager.engineStages, 1);
}

// A console material that counts the protocol's calls.
class CountingMaterial : public gcMaterial {
public:
    // The log is held by reference and must outlive the material, including an End the camera
    // calls later.
    CountingMaterial(unsigned int id, std::vector<std::string>& log)
        : gcMaterial(KedoMaterialDesc{0, 0, 0, {}}), mId(id), mLog(log) {}
    void Begin(gcCamera*) override { mLog.push_back("begin " + std::to_string(mId)); }
    void SetupRenderState(gcCamera*) override { mLog.push_back("setup " + std::to_string(mId)); }
    void End(gcCamera*) override { mLog.push_back("end " + std::to_string(mId)); }
    unsigned int GetMaterialID() override { return mId; }
    KedoUnknown* CreateClone(bool) override { return nullptr; }

private:
    unsigned int mId;
    std::vector<std::string>& mLog;
};

TEST_F(CameraDrawTest, MaterialsBeginOncePerRunOfOneKind) {
    std::vector<std::string> log;
    auto* a = new (false) CountingMaterial(1, log);
    auto* b = new (false) CountingMaterial(1, log);
    auto* c = new (false) CountingMaterial(2, log);
    // The first two materials share id 1, so the second continues the run: it logs a setup but no
    // begin. The third has id 2 and ends that run first.
    camera->SetKedoMaterial(a, 0);
    camera->SetKedoMaterial(b, 0);
    camera->SetKedoMaterial(c, 0);
    // Nothing replaces the last material, so the new scene has to end it.
    camera->BeginScene();
    EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "setup 1", "setup 1", "end 1", "begin 2", "setup 2",
                                             "end 2"}));
    EXPECT_EQ(gcCamera::gOldMaterial, nullptr);
    // These are the test's own references; the camera has already dropped its own.
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(CameraDrawTest, MaterialColoursTakeTheMultiplier) {
    std::vector<std::string> log;
    auto* m = new (false) CountingMaterial(3, log);
    m->mColor[0] = 1.0f;
    m->mColor[1] = 0.5f;
    m->mColor[2] = 0.25f;
    m->mColor[3] = 1.0f;
    m->mSecondColor[1] = 1.0f;
    // Red keeps 255. Green is 0.5 * 255 = 127.5, cut to 127. Blue is 0.25 * 0.5 * 255 = 31.875,
    // cut to 31. Alpha is halved to 127.
    gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 0.5f, 0.5f};
    gAmbientColor = KedoColor{10, 20, 30, 255};
    camera->SetKedoMaterial(m, KEDO_FORMAT_NORMAL);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.matColor[0].r, 255);
    EXPECT_EQ(s.matColor[0].g, 127);
    EXPECT_EQ(s.matColor[0].b, 31);
    EXPECT_EQ(s.matColor[0].a, 127);
    EXPECT_EQ(s.ambColor[0].r, 255) << "no light is active: white ambient";
    EXPECT_EQ(s.matColor[1].g, 255);
    // The second channel's ambient is opaque black, whatever gAmbientColor holds.
    EXPECT_EQ(s.ambColor[1].a, 255);
    EXPECT_EQ(s.ambColor[1].r, 0);

    Make(KEDO_LIGHT_POINT);
    camera->SetKedoMaterial(m, KEDO_FORMAT_NORMAL);
    // With a light active, the ambient comes from gAmbientColor.
    EXPECT_EQ(s.ambColor[0].g, 20);
    EXPECT_EQ(camera->GetLightMask(), 1u);
    // Screen space brings the white ambient back although the light is still active.
    camera->SetKedoMaterial(m, KEDO_FORMAT_SCREEN | KEDO_FORMAT_NORMAL);
    EXPECT_EQ(s.ambColor[0].g, 255);
    gSpeculareEnableFlag = 1;
    // Without normals or vertex specular colours the second channel stays off, even with the
    // global flag set.
    camera->SetKedoMaterial(m, 0);
    EXPECT_EQ(camera->GetLightMask(), 0u);
    EXPECT_FALSE(camera->GetSpecularOn());
    // Vertex specular colours switch it on without any light.
    camera->SetKedoMaterial(m, KEDO_FORMAT_SPECULAR);
    EXPECT_TRUE(camera->GetSpecularOn());
    lights.front()->Release();
    lights.clear();
    // Makes the camera end and drop the material while the log it writes to still exists.
    camera->BeginScene();
    m->Release();
}

TEST_F(CameraDrawTest, IgnoringDepthRestoresTheDepthTestAfterTheDraw) {
    Fill(solid, 0x0);
    // Set after Fill, since it changes how the descriptor is drawn and not what it stores.
    solid.renderFlags = KedoRenderDescriptor::kFlagIgnoreDepth;
    SetRenderState(kRenderStateZEnable, 1);
    camera->Render(solid);
    // The draw itself runs with the test off, so a 1 here shows that the saved value was put back.
    EXPECT_EQ(GetRenderState(kRenderStateZEnable), 1u);
    EXPECT_EQ(backend.draws.size(), 1u);
}

// A console material that answers a given kind id.
class KindMaterial : public gcMaterial {
public:
    // The id is what the draw path compares to single out gloss and emboss; the rest of the
    // behaviour is the base material's.
    explicit KindMaterial(unsigned int id) : gcMaterial(KedoMaterialDesc{}), mId(id) {}
    unsigned int GetMaterialID() override { return mId; }
    KedoUnknown* CreateClone(bool) override { return nullptr; }

private:
    unsigned int mId;
};

// Stages the draw path adds to a draw: a colour pass when vertex colours must take the multiplier
// (or the render flags ask for one), a specular pass when lit with specular on (not for gloss or
// emboss materials, which light themselves).
TEST_F(CameraDrawTest, ColourAndSpecularPassesAddTheirStages) {
    // A white multiplier sums to 4 and adds no stage; half alpha sums to 3.5 and adds one. Flags
    // 0x80 and 0x100 force the pass even when white. Without vertex colours the multiplier already
    // sits in the register colour, so no pass is needed. Normals without a light give an empty
    // mask, which turns specular off.
    struct Case {
        const char* what;
        uint32_t format;
        KedoColorValue multiplier;
        uint32_t flags;
        bool light;
        unsigned int material;
        int stages;
    } cases[] = {
        {"white multiplier", KEDO_FORMAT_DIFFUSE, {1, 1, 1, 1}, 0, false, 1, 0},
        {"half alpha", KEDO_FORMAT_DIFFUSE, {1, 1, 1, 0.5f}, 0, false, 1, 1},
        {"added colour", KEDO_FORMAT_DIFFUSE, {1, 1, 1, 1}, 0x80, false, 1, 1},
        {"modulated colour", KEDO_FORMAT_DIFFUSE, {1, 1, 1, 1}, 0x100, false, 1, 1},
        {"no vertex colour", 0, {1, 1, 1, 0.5f}, 0, false, 1, 0},
        {"lit with specular", KEDO_FORMAT_NORMAL, {1, 1, 1, 1}, 0, true, 1, 1},
        {"lit gloss", KEDO_FORMAT_NORMAL, {1, 1, 1, 1}, 0, true, kMaterialIdGloss, 0},
        {"lit emboss", KEDO_FORMAT_NORMAL, {1, 1, 1, 1}, 0, true, kMaterialIdEmboss, 0},
        {"unlit normals", KEDO_FORMAT_NORMAL, {1, 1, 1, 1}, 0, false, 1, 0},
    };
    gSpeculareEnableFlag = 1;
    for (const Case& c : cases) {
        if (c.light) Make(KEDO_LIGHT_POINT);
        auto* m = new (false) KindMaterial(c.material);
        KedoRenderDescriptor d(nullptr);
        d.format = c.format;
        d.vertexCount = 3;
        d.material = m;
        camera->Lock(d, false);
        // The same calls serve every case; the format decides which attributes count.
        for (int i = 0; i < 3; ++i) {
            d.vertexRecord.Position(float(i), 1.0f, 0.0f);
            d.vertexRecord.Normal(0.0f, 0.0f, 1.0f);
            d.vertexRecord.Color(KedoColor{10, 20, 30, 255});
        }
        camera->Unlock(d);
        d.renderFlags = c.flags;
        // The descriptor has no texture, so from zero the count afterwards is exactly what the
        // passes added.
        g_stageManager.Reset();
        gMaterialColorMultiplier = c.multiplier;
        camera->Render(d);
        EXPECT_EQ(g_stageManager.hwStages, c.stages) << c.what;
        // Render puts the multiplier back to white, so one draw cannot tint the next.
        EXPECT_FLOAT_EQ(gMaterialColorMultiplier.a, 1.0f) << c.what << ": the multiplier is spent";
        // The camera lets go of the material here, so the release below can free it before the
        // next case.
        camera->BeginScene();
        m->Release();
        // A light left active would make the next case lit.
        for (gcLight* l : lights) l->Release();
        lights.clear();
    }
    // The flag is global and would add specular stages in later tests.
    gSpeculareEnableFlag = 0;
}

TEST_F(CameraDrawTest, TerrainLightFollowsTheRenderFlag) {
    KedoCamera::mTerrainColor = KedoColor{40, 50, 60, 255};
    struct Case {
        uint32_t format;
        uint32_t flags;
        bool enabled;
    } cases[] = {
        {KEDO_FORMAT_NORMAL, 0x20, true},
        {KEDO_FORMAT_NORMAL, 0, false},
        {0, 0x20, false},                                       // nothing to light
        {KEDO_FORMAT_NORMAL | KEDO_FORMAT_SCREEN, 0x20, false}, // screen space
    };
    for (const Case& c : cases) {
        KedoRenderDescriptor d(nullptr);
        Fill(d, c.format);
        d.renderFlags = c.flags;
        // Starts from the opposite state, so the draw has to switch the terrain light itself in
        // both directions.
        gcTerrainLight::Enable(!c.enabled);
        camera->Render(d);
        EXPECT_EQ(gcTerrainLight::IsEnabled(), c.enabled) << std::hex << c.format << " " << c.flags;
        if (c.enabled) {
            // The colour comes from the static mTerrainColor set at the top.
            EXPECT_EQ(gcTerrainLight::GetLightColor().g, 50);
        }
    }
    // Both settings are static and would carry over into other tests.
    gcTerrainLight::Enable(false);
    KedoCamera::mTerrainColor = KedoColor{0, 0, 0, 255};
}

} // namespace

namespace {

TEST_F(ConsoleTest, DebugLinesDrawThroughTheConsoleCamera) {
    // Compared as a difference, so buffers held by others do not matter.
    const int live = gcBuffer::LiveCount();
    WorldLine(camera, KedoColor{255, 0, 0, 255}, KedoVector3(1.0f, 2.0f, 3.0f),
              KedoVector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(gcBuffer::LiveCount(), live) << "the line's buffers are given back";
    // Stops the test here if nothing was drawn, since the next line indexes the list.
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& draw = backend.draws[0];
    EXPECT_EQ(draw.primitive, gx::LINESTRIP);
    ASSERT_EQ(draw.vertices.size(), 2u);
    // One coordinate from each end shows that the points are neither swapped nor merged. The
    // colour byte 255 arrives as 1.0.
    EXPECT_FLOAT_EQ(draw.vertices[0].position[2], 3.0f);
    EXPECT_FLOAT_EQ(draw.vertices[1].position[0], 4.0f);
    EXPECT_FLOAT_EQ(draw.vertices[1].color[0][0], 1.0f);
    EXPECT_FLOAT_EQ(draw.vertices[1].color[0][1], 0.0f);
}

// A bounding box draws its twelve edges as a line list, placed by its own matrix times the one
// given, in one colour, and gives its buffers back.
TEST_F(ConsoleTest, DebugBoxesDrawTheirTwelveEdgesThroughTheConsoleCamera) {
    InstallDebugDrawing();
    const int live = gcBuffer::LiveCount();
    KedoSphere box;
    box.position = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    box.size = KedoVector3(1.0f, 2.0f, 4.0f);
    KedoMatrix world;
    // The box sits at x = 1 and this moves it by 10, so the combined matrix must hold 11; z keeps
    // the box's own 3.
    world.position = KedoVector4(10.0f, 0.0f, 0.0f, 1.0f);
    box.DebugRender(camera, world, KedoColor{0, 255, 0, 255});
    EXPECT_EQ(gcBuffer::LiveCount(), live);
    EXPECT_FLOAT_EQ(gcCamera::CachedLocalToWorldMatrix.position.x, 11.0f);
    EXPECT_FLOAT_EQ(gcCamera::CachedLocalToWorldMatrix.position.z, 3.0f);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& draw = backend.draws[0];
    EXPECT_EQ(draw.primitive, gx::LINES);
    // A line list shares no vertices: twelve edges need two each.
    ASSERT_EQ(draw.vertices.size(), 24u);
    // Corners by their signs along x, y and z; the edges as the box's drawing lists them.
    const float corner[8][3] = {{-1, -2, -4}, {1, -2, -4}, {1, -2, 4}, {-1, -2, 4},
                                {-1, 2, -4},  {1, 2, -4},  {1, 2, 4},  {-1, 2, 4}};
    // Read in pairs of corner indices: the first four edges run along y, the next four along x and
    // the last four along z. Order and direction both count in the comparison.
    const int edges[24] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 1, 4, 5, 7, 6, 3, 2, 1, 2, 5, 6, 4, 7, 0, 3};
    for (int i = 0; i < 24; ++i) {
        // Vertices stay in the box's own space, with the size as half extents, so x runs from -1
        // to 1. The placement is in the world matrix checked above and not in the vertices.
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(draw.vertices[size_t(i)].position[k], corner[edges[i]][k]) << i << " " << k;
        EXPECT_FLOAT_EQ(draw.vertices[size_t(i)].color[0][1], 1.0f) << i;
        EXPECT_FLOAT_EQ(draw.vertices[size_t(i)].color[0][0], 0.0f) << i;
    }
}

} // namespace
