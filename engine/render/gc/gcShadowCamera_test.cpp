/*
 * Checks the shadow camera one step at a time: construction, viewport, clearing, drawing casters,
 * copying to the texture and loading the map matrix. Results are read from the recorded graphics
 * state and from the draws and copies the backend collects, so no picture has to be compared. The
 * fixture makes the cameras and releases them at teardown; LookDown gives one a known view from
 * above. The central check projects points both ways, through the camera's own projection and
 * through the map matrix, and expects the same texel.
 */
#include "engine/render/gc/gcShadowCamera.h"

#include <gtest/gtest.h>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

// Drawable data that only counts its draws.
struct CountingCooky : gcRenderDescriptorCooky {
    // Stands in for real driver data, so a test can tell whether the camera passed a caster on and
    // which camera it handed over.
    CountingCooky() : gcRenderDescriptorCooky(kEasy) {}
    void Render(const KedoRenderDescriptor&, gcCamera* camera) override {
        ++draws;
        lastCamera = camera;
    }
    int draws = 0;
    gcCamera* lastCamera = nullptr;
};

class ShadowCameraTest : public ConsoleTest {
protected:
    void TearDown() override {
        // The list holds the one reference to each camera, so tests must not release them. They go
        // before the base fixture is torn down, also when a failed assertion ended the test early.
        for (gcShadowCamera* s : shadows) s->Release();
        ConsoleTest::TearDown();
    }
    gcShadowCamera* Make(int size, int textureSize) {
        shadows.push_back(new (false) gcShadowCamera(size, textureSize));
        return shadows.back();
    }
    // A light 10 units above the origin looking straight down, world +z at the top of its map.
    static void LookDown(gcShadowCamera* s, float fov = 0.5f) {
        // Position and zoom are set before SetViewMatrix, so that the view is worked out from
        // them. The angle replaces the constructor's 0.01 radians, which at 10 units covers a
        // height of just 2 x 10 x tan(0.005), about 0.1 units; 0.5 radians covers about 5.1.
        s->SetObjectMatrix(DirectionMatrix(KedoVector3(0.0f, -1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 1.0f),
                                           KedoVector3(0.0f, 10.0f, 0.0f)));
        s->UpdatePosition(0.0f);
        s->SetZoom(fov, 0.5f, 100.0f, 1.0f);
        s->SetViewMatrix();
    }
    std::vector<gcShadowCamera*> shadows;
};

TEST_F(ShadowCameraTest, ConstructionMakesAnIntensityTextureAndMarksTheCamera) {
    gcShadowCamera* s = Make(127, 64);
    EXPECT_TRUE(s->GetFlags() & KedoCamera::kFlagShadowTexture);
    // The size is kept as given, while the camera itself is one pixel larger each way.
    EXPECT_EQ(s->GetRenderSize(), 127);
    EXPECT_FLOAT_EQ(s->GetNearPlane(), 0.5f);
    EXPECT_FLOAT_EQ(s->GetFarPlane(), 1000.0f);
    EXPECT_FLOAT_EQ(s->GetFov(), 0.01f);
    EXPECT_FLOAT_EQ(s->GetZoom(), 1.0f);
    EXPECT_EQ(s->GetTextureSize(), 64);
    ASSERT_NE(s->GetShadowSurface(), nullptr);
    EXPECT_EQ(s->GetTexture(), s->GetShadowSurface());
    EXPECT_EQ(s->GetShadowSurface()->GetFormat(), gx::TexFormat::I8);
    EXPECT_EQ(s->GetShadowSurface()->GetWidth(), 64);
    EXPECT_EQ(s->GetShadowSurface()->GetHeight(), 64);
    // Clamped, so receivers outside the light's view read the black border.
    EXPECT_EQ(s->GetShadowSurface()->GetWrapS(), 0u);
    EXPECT_EQ(s->GetShadowSurface()->GetWrapT(), 0u);
    // A (size + 1)-pixel square render area.
    EXPECT_EQ(s->GetPane().left, 0);
    // The pane's right edge is the last pixel, not one past it: 128 pixels starting at 0 end at
    // 127.
    EXPECT_EQ(s->GetPane().right, 127);
    EXPECT_EQ(s->GetPane().bottom, 127);
    // Until the first copy nothing is shadowed.
    const auto* image = static_cast<const uint8_t*>(s->GetShadowSurface()->GetData());
    ASSERT_NE(image, nullptr);
    // ASSERT stops at the first byte that is not zero, so a bad image gives one failure instead of
    // thousands.
    for (uint32_t i = 0; i < s->GetShadowSurface()->GetImageBytes(); ++i) ASSERT_EQ(image[i], 0) << i;
}

TEST_F(ShadowCameraTest, ViewportAndScissorAreTheRectangleUnscaled) {
    gcShadowCamera* s = Make(127, 128);
    // The offsets differ from each other and from zero, so swapped or dropped coordinates would
    // show. The width is right minus left, 138 - 10 = 128.
    s->SetViewport(10, 20, 138, 148);
    const gx::State& st = gx::GetState();
    EXPECT_FLOAT_EQ(st.viewport[0], 10.0f);
    EXPECT_FLOAT_EQ(st.viewport[1], 20.0f);
    EXPECT_FLOAT_EQ(st.viewport[2], 128.0f);
    EXPECT_FLOAT_EQ(st.viewport[3], 128.0f);
    EXPECT_FLOAT_EQ(st.viewport[4], 0.0f);
    EXPECT_FLOAT_EQ(st.viewport[5], 1.0f);
    const uint32_t scissor[4] = {10, 20, 128, 128};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.scissor[i], scissor[i]) << i;
}

TEST_F(ShadowCameraTest, SetMapMatrixLoadsPostMatrixOfTheStage) {
    gcShadowCamera* s = Make(127, 128);
    LookDown(s);
    // EndScene computes the map matrix, so it has to run before the matrix is read, even with no
    // caster drawn.
    s->EndScene();
    const mtx::Mtx& m = s->GetMapMatrix();
    struct Case {
        int stage;
        int id;
    };
    // A matrix takes three rows, so ids step by 3 from 64: stage 5 gives 64 + 15 = 79, and stage
    // 15, the last one accepted, gives 109.
    for (const Case c : {Case{0, 64}, Case{1, 67}, Case{5, 79}, Case{15, 109}}) {
        // The slot is zeroed first, so the rows compared below must come from this SetMapMatrix
        // call.
        mtx::Mtx zero = {};
        gx::LoadTexMtxImm(zero, uint32_t(c.id), gx::MTX3x4);
        EXPECT_EQ(s->SetMapMatrix(c.stage), c.id);
        const gx::State& st = gx::GetState();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(st.postMtx[c.id - 64 + r][col], m[r][col])
                    << c.stage << " " << r << " " << col;
    }
    // The nearest stages outside the range on either side.
    for (int stage : {-1, 16}) EXPECT_EQ(s->SetMapMatrix(stage), -1) << stage;
}

TEST_F(ShadowCameraTest, BeginSceneClearsTheAreaBlackThenDrawsWhite) {
    gcShadowCamera* s = Make(127, 128);
    s->SetViewport(4, 6, 132, 134);
    const std::size_t before = backend.draws.size();
    s->BeginScene();
    ASSERT_EQ(backend.draws.size(), before + 1);
    const gx::test::RecordedDraw& quad = backend.draws.back();
    EXPECT_EQ(quad.primitive, gx::QUADS);
    ASSERT_EQ(quad.vertices.size(), 4u);
    // The quad reaches one past the right and bottom edges, 132 + 1 = 133 and 134 + 1 = 135, so
    // that the edge pixels are cleared as well.
    const float corners[4][2] = {{4, 6}, {133, 6}, {133, 135}, {4, 135}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.vertices[size_t(i)].position[0], corners[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.vertices[size_t(i)].position[1], corners[i][1]) << i;
    }
    EXPECT_TRUE(s->GetOrthoLoaded());
    const gx::State& st = gx::GetState();
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(st.channels[c].enable) << c;
    EXPECT_EQ(st.numTevStages, 1);
    // From now on: colour = constant 1 (white), alpha = constant, depth-tested and written.
    const gx::TevStageSetting& t = st.tevStages[0];
    // During the clear all four colour inputs are zero. BeginScene changes the last one to the
    // constant afterwards, so this also shows that the switch from black to white took place.
    EXPECT_EQ(t.colorIn[3], gx::CC_KONST);
    EXPECT_EQ(t.kColorSel, gx::TEV_KCSEL_1);
    EXPECT_EQ(t.alphaIn[3], gx::CA_KONST);
    EXPECT_EQ(t.texMap, uint32_t(gx::TEXMAP_NULL));
    // Depth writing and testing are off while the quad is drawn and must be on again for the
    // casters.
    EXPECT_EQ(GetRenderState(kRenderStateZWrite), 1u);
    EXPECT_EQ(GetRenderState(kRenderStateZEnable), 1u);
    EXPECT_EQ(GetRenderState(kRenderStateZFunc), 4u);
    EXPECT_EQ(GetRenderState(kRenderStateAlphaBlend), 0u);
}

TEST_F(ShadowCameraTest, RenderDrawsInsideTheBorderAndSkipsMarkedData) {
    gcShadowCamera* s = Make(127, 128);
    LookDown(s);
    s->SetViewport(10, 20, 138, 148);
    s->BeginScene();
    KedoMatrix world;
    world.position = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    const KedoMatrix* worlds[1] = {&world};
    // Supplies palette entry 0, which Render joins with the view for the position matrix checked
    // at the end.
    s->SetWorldMatrix(1, worlds);

    CountingCooky cooky;
    KedoRenderDescriptor d(s);
    struct Case {
        bool withCooky;
        uint32_t renderFlags;
        int draws;
    };
    // A running total, since one cooky serves all the cases: after them in order it stands at 1,
    // 1, 1 and 2.
    int expected = 0;
    // Drawing needs a cooky and a clear lowest flag bit; another bit, such as 0x10, does not hold
    // a caster back.
    for (const Case c : {Case{true, 0, 1}, Case{true, 0x1, 0}, Case{false, 0, 0}, Case{true, 0x10, 1}}) {
        // Opened to the full screen before each case, so that the skipped ones too must set the
        // scissor: Render narrows it before deciding whether to draw.
        gx::SetScissor(0, 0, 640, 480);
        d.cooky = c.withCooky ? &cooky : nullptr;
        d.renderFlags = c.renderFlags;
        s->Render(d);
        expected += c.draws;
        EXPECT_EQ(cooky.draws, expected) << c.renderFlags;
        // Whatever is drawn stays 2 pixels inside the area.
        const uint32_t scissor[4] = {12, 22, 124, 124};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(gx::GetState().scissor[i], scissor[i]) << i;
    }
    // The cooky is a local of this test, so the descriptor lets go of it before being destroyed.
    d.cooky = nullptr;
    EXPECT_EQ(cooky.lastCamera, s);
    // BeginScene left this true for its flat clear; the first caster drawn loads the perspective
    // projection instead.
    EXPECT_FALSE(s->GetOrthoLoaded());
    const gx::State& st = gx::GetState();
    EXPECT_EQ(st.projectionType, gx::PERSPECTIVE);
    EXPECT_EQ(s->GetProjectionState(), gcCamera::kProjectionPerspective);
    // Position matrix 0 = view x world.
    mtx::Mtx expect;
    mtx::Concat(s->GetHardwareView(), s->GetPaletteEntry(0), expect);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(st.posTexMtx[r][c], expect[r][c], 1e-5f) << r << c;
}

TEST_F(ShadowCameraTest, EndSceneCopiesTheAreaHalvingWiderOnes) {
    // Width alone decides on halving, when it exceeds the texture size; then both sides are cut to
    // what fits. A 512-pixel square is halved and cut to 2 x 128 = 256, and a 200-pixel one is
    // halved uncut. An area 128 wide and 300 high is not halved, so its height is cut to 128.
    struct Case {
        int size, textureSize;
        int left, top, right, bottom;
        bool halved;
        int width, height; // of the source copied
    };
    // Sources the texture cannot hold even halved are cut to what it holds.
    for (const Case c :
         {Case{127, 128, 0, 0, 128, 128, false, 128, 128}, Case{255, 128, 0, 0, 256, 256, true, 256, 256},
          Case{127, 128, 8, 16, 136, 144, false, 128, 128}, Case{63, 128, 0, 0, 64, 64, false, 64, 64},
          Case{511, 128, 0, 0, 512, 512, true, 256, 256}, Case{127, 128, 0, 0, 128, 300, false, 128, 128},
          Case{199, 128, 0, 0, 200, 200, true, 200, 200}}) {
        gcShadowCamera* s = Make(c.size, c.textureSize);
        s->SetViewport(c.left, c.top, c.right, c.bottom);
        const std::size_t before = backend.copies.size();
        s->EndScene();
        ASSERT_EQ(backend.copies.size(), before + 1) << c.size;
        const auto& copy = backend.copies.back();
        EXPECT_TRUE(copy.texture);
        EXPECT_TRUE(copy.clear);
        // The copy writes straight into the image of the shadow texture, which EndScene locked for
        // it.
        EXPECT_EQ(copy.dest, s->GetShadowSurface()->GetData());
        const gx::State& st = gx::GetState();
        const uint16_t src[4] = {uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height)};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(st.texCopySrc[i], src[i]) << c.size << " " << i;
        EXPECT_EQ(st.texCopyFormat, gx::TexFormat::CopyG8);
        EXPECT_EQ(st.texCopyMipmap, c.halved) << c.size;
        EXPECT_EQ(st.texCopyDstWidth, c.textureSize);
        EXPECT_EQ(st.texCopyDstHeight, c.textureSize);
        // Pairs with the lock taken in EndScene; without it the texture would stay locked.
        s->FinishCopy();
    }
}

// The map matrix sends every world point to the texel where the camera drew it: the pixel of the
// copied area, over the texture size.
TEST_F(ShadowCameraTest, MapMatrixFindsWherePointsWereDrawn) {
    gcShadowCamera* s = Make(127, 128);
    LookDown(s, 0.7f);
    s->SetViewport(0, 0, 128, 128);
    // Called again because the viewport has changed since LookDown set up the view.
    s->SetViewMatrix();
    s->EndScene();
    const mtx::Mtx& map = s->GetMapMatrix();
    const mtx::Mtx& view = s->GetHardwareView();
    const mtx::Mtx44& p = s->GetHardwareProjection();
    // The points lie on both sides of the axis and at two heights. The one at height 3 is 7 units
    // from the light instead of 10, so a missing or wrong perspective divide would move it.
    const KedoVector3 points[] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {-1.5f, 0.0f, 0.5f}, {0.8f, 3.0f, -1.2f}};
    for (const KedoVector3& w : points) {
        const mtx::Vec world{w.x, w.y, w.z};
        mtx::Vec e;
        mtx::MultVec(view, &world, &e);
        float clip[4];
        for (int r = 0; r < 4; ++r) clip[r] = p[r][0] * e.x + p[r][1] * e.y + p[r][2] * e.z + p[r][3];
        // Clip space to the 128-pixel area, y = 1 at the top.
        const float px = (clip[0] / clip[3] + 1.0f) * 0.5f * 128.0f;
        const float py = (1.0f - clip[1] / clip[3]) * 0.5f * 128.0f;
        mtx::Vec stq;
        mtx::MultVec(map, &world, &stq);
        // The map matrix yields s and t still to be divided by the third component, as the texture
        // lookup would do. The tolerance is a twentieth of a texel.
        EXPECT_NEAR(stq.x / stq.z * 128.0f, px, 0.05f) << w.x << " " << w.y << " " << w.z;
        EXPECT_NEAR(stq.y / stq.z * 128.0f, py, 0.05f) << w.x << " " << w.y << " " << w.z;
    }
    // World +x lies to the right of the map and world +z (the light's up) at its top.
    mtx::Vec centre{0, 0, 0}, right{1, 0, 0}, up{0, 0, 1}, a, b, c;
    mtx::MultVec(map, &centre, &a);
    mtx::MultVec(map, &right, &b);
    mtx::MultVec(map, &up, &c);
    // The origin is straight below the light and must land in the middle of the map.
    EXPECT_NEAR(a.x / a.z, 0.5f, 1e-4f);
    EXPECT_NEAR(a.y / a.z, 0.5f, 1e-4f);
    EXPECT_GT(b.x / b.z, 0.5f);
    // Less than one half means the upper part, since t is 0 at the top row.
    EXPECT_LT(c.y / c.z, 0.5f);
}

TEST_F(ShadowCameraTest, MaterialStatesAndStagesAreIgnored) {
    gcShadowCamera* s = Make(127, 128);
    s->BeginScene();
    // Reset after BeginScene, so any stage counted below could come just from the SetTextureStages
    // call.
    g_stageManager.Reset();
    s->SetTextureStages(0, nullptr, nullptr, false);
    EXPECT_EQ(g_stageManager.hwStages, 0);
    EXPECT_EQ(g_stageManager.engineStages, 0);
    // The list asks for depth testing to be turned off. BeginScene left it on, so a value of 1 at
    // the end shows that the list had no effect.
    KedoRenderState list[] = {KedoRenderState(KedoRenderStatesTypes(kRenderStateZEnable), 0),
                              KedoRenderState(KedoRenderStatesTypes(0), 0)};
    s->SetRenderStates(list);
    EXPECT_EQ(GetRenderState(kRenderStateZEnable), 1u);
}

// A texture size no texture can have leaves the camera without an image: it draws, but copies
// nowhere.
TEST_F(ShadowCameraTest, TextureSizesWithoutImageCopyNothing) {
    // Two sizes below the minimum of 1 and one above the maximum of 1024.
    for (int textureSize : {0, -8, 2048}) {
        gcShadowCamera* s = Make(127, textureSize);
        EXPECT_EQ(s->GetTexture(), nullptr) << textureSize;
        s->SetViewport(0, 0, 128, 128);
        s->BeginScene();
        const std::size_t before = backend.copies.size();
        // With no texture the image pointer stays null and the copy is skipped, though the map
        // matrix is still computed. FinishCopy likewise has nothing to unlock.
        s->EndScene();
        s->FinishCopy();
        EXPECT_EQ(backend.copies.size(), before) << textureSize;
    }
}

} // namespace
