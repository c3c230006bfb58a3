/*
 * Drives Draw2DUtil through a recording camera and checks the vertices, colours, material and
 * state tables that its draws hand over. The fixture supplies the camera through a global, makes
 * the shared material with Init and gives the tests a 32 x 16 surface. Draw2DUtil's state is
 * static, so SetUp puts the switches back before a test and TearDown calls Done after it. Vertices
 * are recorded in strip order, while corner colours are numbered clockwise from the top-left, and
 * the expectations have to translate between the two.
 */
#include "game/views/Draw2DUtil.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderFakes_test.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

namespace {

// The camera source is a plain function pointer, so the fixture's camera reaches it through this
// global; null stands for no current camera.
RecordingCamera* gCamera = nullptr;
KedoCamera* CurrentCamera() {
    return gCamera;
}

class Draw2DUtilTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        gCamera = &camera;
        Draw2DUtil::SetCameraSource(CurrentCamera);
        // Init resets only the colour, so switches that an earlier test left on are turned off by
        // hand.
        Draw2DUtil::UseCornerColors(false);
        Draw2DUtil::SetXFlip(false);
        Draw2DUtil::SetYFlip(false);
        Draw2DUtil::Init();
        Draw2DUtil::SetNormal();
        Draw2DUtil::SetWrap(false);
        surface = video.UseSurface("icon_32x16", SURFACE_CONTEXT{});
    }
    void TearDown() override {
        // A test may have called Done already, so this can be the second call in a row.
        Draw2DUtil::Done();
        Draw2DUtil::SetCameraSource(nullptr);
        gCamera = nullptr;
        if (surface) surface->Release();
    }
    // The reference points into camera.draws and is good only until the next clear or draw. Tests
    // that draw in a loop clear the list first, so that exactly one draw is there.
    const RecordedDraw& OnlyDraw() const {
        EXPECT_EQ(camera.draws.size(), 1u);
        return camera.draws.back();
    }

    SizedSurfaceVideo video;
    RecordingCamera camera;
    KedoSurface* surface = nullptr;
};

TEST_F(Draw2DUtilTest, SizesOfZeroOrLessAreTheSurfacesOwnNeverAMirroredQuad) {
    struct Case {
        float w, h, right, bottom;
    } cases[] = {
        {0, 0, 32, 16}, {-5, -1, 32, 16}, {10, 0, 10, 16}, {0, 7, 32, 7}, {20, 30, 20, 30},
    };
    // The expected right and bottom are sizes added to the origin: {10, 0} keeps the width 10 and
    // takes the height 16, so the quad ends at (110, 66).
    for (const Case& c : cases) {
        camera.draws.clear();
        Draw2DUtil::Draw(surface, 100, 50, c.w, c.h);
        const RecordedDraw& d = OnlyDraw();
        ASSERT_EQ(d.vertices.size(), 4u);
        // Top-left, bottom-left, top-right, bottom-right.
        EXPECT_EQ(d.vertices[0].x, 100);
        EXPECT_EQ(d.vertices[0].y, 50);
        EXPECT_EQ(d.vertices[3].x, 100 + c.right) << c.w;
        EXPECT_EQ(d.vertices[3].y, 50 + c.bottom) << c.h;
        EXPECT_EQ(d.vertices[1].x, 100);
        EXPECT_EQ(d.vertices[1].y, 50 + c.bottom);
        EXPECT_EQ(d.vertices[2].x, 100 + c.right);
        EXPECT_EQ(d.vertices[2].y, 50);
        EXPECT_EQ(d.vertices[3].u, 1.0f);
        EXPECT_EQ(d.vertices[3].v, 1.0f);
    }
}

TEST_F(Draw2DUtilTest, QuadIsOneStripOfFourScreenVerticesWithTheSurfaceAttachedForTheDrawOnly) {
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    const RecordedDraw& d = OnlyDraw();
    EXPECT_EQ(d.format, 0x111u);
    EXPECT_EQ(d.primitive, uint32_t(KedoRenderDescriptor::kTriangleStrip));
    EXPECT_EQ(d.vertexCount, 4);
    EXPECT_EQ(d.material, Draw2DUtil::GetMaterial());
    EXPECT_EQ(d.surface, surface);
    EXPECT_EQ(d.stages, Draw2DUtil::surfaceStages);
    for (const RecordedVertex& v : d.vertices) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
    }
    // The material is shared, so a surface left in it would outlast the draw that lent it.
    EXPECT_EQ(Draw2DUtil::GetMaterial()->GetSurface(0), nullptr);
}

TEST_F(Draw2DUtilTest, DrawExtMapsTheTexelRectangleAndTakesTheWholeSurfaceForSizesOfZeroOrLess) {
    struct Case {
        float tx, ty, tw, th;
        float uLeft, vTop, uRight, vBottom;
    } cases[] = {
        {8, 4, 16, 8, 0.25f, 0.25f, 0.75f, 0.75f},
        {8, 4, 0, 8, 0.25f, 0.25f, 1.25f, 0.75f},
        {8, 4, 16, -2, 0.25f, 0.25f, 0.75f, 1.25f},
        {0, 0, -1, -1, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    // On the 32 x 16 surface (8, 4, 16, 8) runs from 8/32 to 24/32 across and from 4/16 to 12/16
    // down. A size of 0 is replaced but the offset stays: the width becomes 32 and the right edge
    // (8 + 32) / 32 = 1.25.
    for (const Case& c : cases) {
        camera.draws.clear();
        Draw2DUtil::DrawExt(surface, 0, 0, 10, 10, c.tx, c.ty, c.tw, c.th);
        const RecordedDraw& d = OnlyDraw();
        EXPECT_FLOAT_EQ(d.vertices[0].u, c.uLeft);
        EXPECT_FLOAT_EQ(d.vertices[0].v, c.vTop);
        EXPECT_FLOAT_EQ(d.vertices[1].v, c.vBottom);
        EXPECT_FLOAT_EQ(d.vertices[2].u, c.uRight);
        EXPECT_FLOAT_EQ(d.vertices[3].u, c.uRight);
        EXPECT_FLOAT_EQ(d.vertices[3].v, c.vBottom);
    }
}

TEST_F(Draw2DUtilTest, CornerColoursGoToTheirCornersAndSetAlphaChangesOnlyTheTopLeft) {
    Draw2DUtil::SetColor(10, 20, 30, 40);
    Draw2DUtil::SetCornerColor(1, 1, 1, 1, 1);
    Draw2DUtil::SetCornerColor(2, 2, 2, 2, 2);
    Draw2DUtil::SetCornerColor(3, 3, 3, 3, 3);
    // Off: every vertex takes the current colour.
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    for (const RecordedVertex& v : camera.draws[0].vertices) EXPECT_EQ(v.colour, KedoColor(10, 20, 30, 40));

    Draw2DUtil::UseCornerColors(true);
    Draw2DUtil::SetAlpha(99);
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    // Entries 1, 2 and 3 run clockwise, but the strip goes top-left, bottom-left, top-right,
    // bottom-right, so they land on vertices 2, 3 and 1.
    const std::vector<RecordedVertex>& v = camera.draws[1].vertices;
    EXPECT_EQ(v[0].colour, KedoColor(10, 20, 30, 99)); // top-left
    EXPECT_EQ(v[1].colour, KedoColor(3, 3, 3, 3));     // bottom-left
    EXPECT_EQ(v[2].colour, KedoColor(1, 1, 1, 1));     // top-right
    EXPECT_EQ(v[3].colour, KedoColor(2, 2, 2, 2));     // bottom-right

    Draw2DUtil::SetCornerColor(0, 7, 7, 7, 7);
    EXPECT_EQ(Draw2DUtil::GetColor(), KedoColor(7, 7, 7, 7));
    // A corner that does not exist changes nothing.
    Draw2DUtil::SetCornerColor(4, 9, 9, 9, 9);
    // GetCornerColor masks its index with 3, under which 4 would be 0. Entry 0 is read to show
    // that the setter does not wrap like that, and entry 3 to show that it does not clamp.
    EXPECT_EQ(Draw2DUtil::GetCornerColor(0), KedoColor(7, 7, 7, 7));
    EXPECT_EQ(Draw2DUtil::GetCornerColor(3), KedoColor(3, 3, 3, 3));
}

TEST_F(Draw2DUtilTest, FlipsShowTheOppositeEdgeOfTheTextureRectangle) {
    struct Case {
        bool x, y;
        float u0, v0; // the texture coordinate at the quad's top-left
    } cases[] = {{false, false, 0.25f, 0.25f},
                 {true, false, 0.75f, 0.25f},
                 {false, true, 0.25f, 0.75f},
                 {true, true, 0.75f, 0.75f}};
    // The rectangle sits in the middle of the surface, 0.25 to 0.75 both ways, so the opposite
    // edge of a coordinate is 1 minus it; the checks on vertex 3 rely on this.
    for (const Case& c : cases) {
        camera.draws.clear();
        Draw2DUtil::SetXFlip(c.x);
        Draw2DUtil::SetYFlip(c.y);
        Draw2DUtil::DrawExt(surface, 0, 0, 10, 10, 8, 4, 16, 8);
        const RecordedDraw& d = OnlyDraw();
        EXPECT_FLOAT_EQ(d.vertices[0].u, c.u0);
        EXPECT_FLOAT_EQ(d.vertices[0].v, c.v0);
        EXPECT_FLOAT_EQ(d.vertices[3].u, 1.0f - c.u0);
        EXPECT_FLOAT_EQ(d.vertices[3].v, 1.0f - c.v0);
    }
}

TEST_F(Draw2DUtilTest, RotatedQuadAtAngleZeroEqualsTheCentredQuadAndTurnsClockwise) {
    KedoSurface* square = video.UseSurface("square_64x64", SURFACE_CONTEXT{});
    Draw2DUtil::DrawRotated(square, 0.0f, 100, 200, 64, 64);
    const std::vector<RecordedVertex>& a = camera.draws[0].vertices;
    // Half of 64 lies on either side of the centre: 100 - 32 = 68 and 200 - 32 = 168.
    const float expected[4][2] = {{68, 168}, {68, 232}, {132, 168}, {132, 232}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(a[i].y, expected[i][1]);
    }
    EXPECT_EQ(a[0].u, 0.0f);
    EXPECT_EQ(a[3].u, 1.0f);

    // A quarter turn: the texture's top-left corner lands at the quad's top-right.
    Draw2DUtil::DrawRotated(square, 1.5707964f, 100, 200, 64, 64);
    const RecordedVertex& topLeftTexel = camera.draws[1].vertices[0];
    EXPECT_EQ(topLeftTexel.u, 0.0f);
    EXPECT_EQ(topLeftTexel.v, 0.0f);
    // The corner's offset (-32, -32) from the centre turns to (32, -32), which is (132, 168). The
    // float angle only approximates a quarter turn, hence the tolerance.
    EXPECT_NEAR(topLeftTexel.x, 132, 1e-4);
    EXPECT_NEAR(topLeftTexel.y, 168, 1e-4);
    // A quad that is not square is turned first, then stretched.
    Draw2DUtil::DrawRotated(square, 1.5707964f, 0, 0, 40, 20);
    // The unit corner (-0.5, -0.5) turns to (0.5, -0.5) and is then multiplied by 40 and 20,
    // giving (20, -10). Stretching first would give (10, -20).
    EXPECT_NEAR(camera.draws[2].vertices[0].x, 20, 1e-4);
    EXPECT_NEAR(camera.draws[2].vertices[0].y, -10, 1e-4);
    EXPECT_EQ(Draw2DUtil::GetMaterial()->GetSurface(0), nullptr);
    square->Release();
}

TEST_F(Draw2DUtilTest, GlowAndWrappingPersistUntilSwitchedBack) {
    Draw2DUtil::SetGlow();
    Draw2DUtil::SetWrap(true);
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    // A second draw under the same settings shows that drawing does not switch them back.
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    Draw2DUtil::SetNormal();
    Draw2DUtil::SetWrap(false);
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    ASSERT_EQ(camera.draws.size(), 3u);
    EXPECT_EQ(camera.draws[0].states, Draw2DUtil::renderStatesGlow);
    EXPECT_EQ(camera.draws[1].states, Draw2DUtil::renderStatesGlow);
    EXPECT_EQ(camera.draws[1].stages, Draw2DUtil::wrapSurfaceStages);
    EXPECT_EQ(camera.draws[2].states, Draw2DUtil::renderStates);
    EXPECT_EQ(camera.draws[2].stages, Draw2DUtil::surfaceStages);
    // Glow adds the source to the frame; normal blends by inverse source alpha.
    EXPECT_EQ(Draw2DUtil::renderStatesGlow[2].kind, KedoRenderStatesTypes(11));
    EXPECT_EQ(Draw2DUtil::renderStatesGlow[2].value, 2);
    EXPECT_EQ(Draw2DUtil::renderStates[2].value, 6);
    EXPECT_EQ(Draw2DUtil::wrapSurfaceStages[2].value, 1);
    EXPECT_EQ(Draw2DUtil::surfaceStages[2].value, 3);
}

TEST_F(Draw2DUtilTest, InitMakesOneMaterialAndAgainOnlyResetsTheColour) {
    KedoMaterial* material = Draw2DUtil::GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetRenderStates(), Draw2DUtil::renderStates);
    Draw2DUtil::SetColor(1, 2, 3, 4);
    Draw2DUtil::SetXFlip(true);
    Draw2DUtil::Init();
    EXPECT_EQ(Draw2DUtil::GetMaterial(), material);
    EXPECT_EQ(Draw2DUtil::GetColor(), KedoColor(255, 255, 255, 255));
    Draw2DUtil::Draw(surface, 0, 0, 0, 0);
    EXPECT_EQ(camera.draws[0].vertices[0].u, 1.0f); // the flip stays
}

TEST_F(Draw2DUtilTest, DrawsWithoutInitCameraSurfaceOrMaterialDrawNothing) {
    // The list is never cleared in this test, so the one check at the end covers all the draws in
    // it.
    Draw2DUtil::Draw(nullptr, 0, 0, 10, 10);
    Draw2DUtil::DrawExt(nullptr, 0, 0, 10, 10, 0, 0, 1, 1);
    Draw2DUtil::DrawRotated(nullptr, 1.0f, 0, 0, 10, 10);
    Draw2DUtil::DrawExtended(nullptr, 0, 0, 10, 10, 0, 0, 1, 1);
    // With sizes of 0 asked for and a surface of 0 x 0, there is no size to fall back on.
    KedoSurface* empty = video.MakeSurface(0, 0, SURFACE_CONTEXT{});
    Draw2DUtil::Draw(empty, 0, 0, 0, 0);
    empty->Release();

    gCamera = nullptr;
    Draw2DUtil::Draw(surface, 0, 0, 10, 10);
    Draw2DUtil::DrawRotated(surface, 1.0f, 0, 0, 10, 10);
    Draw2DUtil::DrawExtended(Draw2DUtil::GetMaterial(), 0, 0, 10, 10, 0, 0, 1, 1);
    EXPECT_EQ(Draw2DUtil::GetMaterial()->GetSurface(0), nullptr);
    // The camera is back, so from Done onwards it is the lack of a material that stops the draws.
    gCamera = &camera;

    Draw2DUtil::Done();
    Draw2DUtil::Draw(surface, 0, 0, 10, 10);
    Draw2DUtil::DrawRotatedExt(surface, 0.5f, 0, 0, 10, 10, 0, 0, 4, 4);
    Draw2DUtil::SetGlow();
    Draw2DUtil::SetWrap(true);
    EXPECT_TRUE(camera.draws.empty());
}

} // namespace
