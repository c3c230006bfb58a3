/*
 * Checks the screen rectangles and the safe frame by drawing them into a camera that records its
 * calls instead of showing a picture. Each test calls IFace and then compares the recorded draws,
 * vertices and state calls with the expected numbers. Without a material, IFace must set the blend
 * states and clear the texture itself; with one, it must leave the states alone.
 */
#include "game/views/IFace.h"

#include <gtest/gtest.h>

#include "engine/render/RenderFakes_test.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

namespace {

class IFaceTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    // The test framework builds a new fixture for each test, so the records of one test do not
    // reach the next.
    RecordingCamera camera;
};

TEST_F(IFaceTest, RectangleWithoutMaterialIsAFlatBlendedFanInTheColour) {
    const KedoColor colour(1, 2, 3, 128);
    IFace::RenderRectangle(&camera, KedoArea<int>{10, 20, 30, 40}, colour, nullptr, nullptr);
    ASSERT_EQ(camera.draws.size(), 1u);
    const RecordedDraw& d = camera.draws[0];
    EXPECT_EQ(d.format, 0x131u);
    EXPECT_EQ(d.primitive, 6u);
    EXPECT_EQ(d.material, nullptr);
    // Each row is x, y, u, v, going round from the top left corner as the fan does. No texture
    // rectangle was passed, so u and v must span 0 to 1.
    const float corners[4][4] = {{10, 20, 0, 0}, {30, 20, 1, 0}, {30, 40, 1, 1}, {10, 40, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const RecordedVertex& v = d.vertices[size_t(i)];
        EXPECT_EQ(v.x, corners[i][0]);
        EXPECT_EQ(v.y, corners[i][1]);
        EXPECT_EQ(v.u, corners[i][2]);
        EXPECT_EQ(v.v, corners[i][3]);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
        EXPECT_EQ(v.colour, colour);
        EXPECT_EQ(v.specular, KedoColor(0, 0, 0, 255));
    }
    ASSERT_EQ(camera.stateCalls.size(), 1u);
    EXPECT_EQ(camera.stateCalls[0], IFace::renderStates);
    ASSERT_EQ(camera.textureCalls.size(), 1u);
    EXPECT_EQ(camera.textureCalls[0].surface, nullptr);
}

TEST_F(IFaceTest, TexturedRectangleKeepsItsMaterialStatesAndTakesTheTextureRectangle) {
    SizedSurfaceVideo video;
    KedoMaterialDesc desc{};
    KedoMaterial* material = video.CreateMaterial(desc);
    // The four values differ, so a swapped side would show: vertex 0 takes left (0.25) as u,
    // vertex 2 takes bottom (1.0) as v.
    const KedoArea<float> uv{0.25f, 0.5f, 0.75f, 1.0f};
    IFace::RenderRectangle(&camera, KedoArea<int>{0, 0, 8, 8}, KedoColor(9, 9, 9, 9), material, &uv);
    ASSERT_EQ(camera.draws.size(), 1u);
    EXPECT_EQ(camera.draws[0].material, material);
    EXPECT_TRUE(camera.stateCalls.empty());
    EXPECT_EQ(camera.draws[0].vertices[0].u, 0.25f);
    EXPECT_EQ(camera.draws[0].vertices[2].v, 1.0f);
    material->Release();
}

TEST_F(IFaceTest, SafeFrameIsFourBlueEdgesFifteenPixelsInsideTheViewport) {
    // The second viewport starts at (320, 240), yet its left and top edges must still lie at 15,
    // as in the full screen. For right = 639 the right edge spans x 623 to 624; for 319 it spans
    // 303 to 304.
    struct Case {
        int left, top, right, bottom;
    } cases[] = {{0, 0, 639, 479}, {320, 240, 639, 479}, {0, 0, 319, 239}};
    for (const Case& c : cases) {
        // The camera keeps adding to its list, so it is emptied to let the count of 4 hold for
        // each case.
        camera.draws.clear();
        camera.SetViewport(c.left, c.top, c.right, c.bottom);
        IFace::RenderSafeFrame(&camera);
        const int r = c.right, b = c.bottom;
        ASSERT_EQ(camera.draws.size(), 4u);
        // Left, right, top and bottom edge; the left and top are absolute screen pixels.
        const int expected[4][4] = {{15, 15, 16, b - 15},
                                    {r - 16, 15, r - 15, b - 15},
                                    {15, 15, r - 15, 16},
                                    {15, b - 16, r - 15, b - 15}};
        for (int e = 0; e < 4; ++e) {
            const std::vector<RecordedVertex>& v = camera.draws[size_t(e)].vertices;
            // Vertices 0 and 2 are opposite corners, which is enough to fix the whole rectangle.
            EXPECT_EQ(v[0].x, float(expected[e][0])) << c.left << " edge " << e;
            EXPECT_EQ(v[0].y, float(expected[e][1])) << c.left << " edge " << e;
            EXPECT_EQ(v[2].x, float(expected[e][2])) << c.left << " edge " << e;
            EXPECT_EQ(v[2].y, float(expected[e][3])) << c.left << " edge " << e;
            EXPECT_EQ(v[0].colour, KedoColor(0, 0, 255, 255));
        }
    }
}

TEST_F(IFaceTest, NullCameraDrawsNothingAndConsoleWriteChangesNothing) {
    IFace::RenderRectangle(nullptr, KedoArea<int>{0, 0, 1, 1}, KedoColor(0, 0, 0, 0), nullptr, nullptr);
    IFace::RenderSafeFrame(nullptr);
    IFace::ConsoleWrite("line", 0xFF0000FFu);
    IFace::ConsoleWrite(nullptr, 0);
    EXPECT_TRUE(camera.draws.empty());
}

} // namespace
