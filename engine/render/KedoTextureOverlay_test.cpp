/*
 * Checks the overlay's reference counting and its switch, then what WorldLine hands to a camera.
 * The overlay test works through m_Instance and reads the static state directly, comparing the
 * surface's reference count with the one taken before the texture was set. The line test uses a
 * camera whose Lock points the descriptor at plain arrays, so the written vertices can be read
 * back after Render has recorded the draw.
 */
#include "engine/render/KedoTextureOverlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/RenderFakes_test.h"

namespace {

// Gives a locked descriptor room for its vertices and keeps what was drawn.
class LineCamera : public KedoCamera {
public:
    LineCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        // The arrays have room for two vertices, which is what WorldLine asks for; a larger
        // vertexCount would let writes run past them.
        d.vertexRecord.streams[KEDO_STREAM_POSITION] = {positions, 3, 3, d.vertexCount};
        d.vertexRecord.streams[KEDO_STREAM_DIFFUSE] = {colours, 1, 1, d.vertexCount};
    }
    void Render(const KedoRenderDescriptor& d) override {
        drawn.push_back({d.primitive, d.vertexCount, d.format});
    }
    struct Draw {
        uint32_t primitive;
        int vertices;
        uint32_t format;
    };
    float positions[6] = {};
    KedoColor colours[2] = {};
    std::vector<Draw> drawn;
};

class TextureOverlayTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    SizedSurfaceVideo video;
};

TEST_F(TextureOverlayTest, TextureIsHeldAndNullSwitchesTheOverlayOff) {
    KedoTextureOverlay overlay;
    EXPECT_EQ(KedoTextureOverlay::m_Instance, &overlay);
    SURFACE_CONTEXT context;
    KedoSurface* dark = video.UseSurface("dark_64x64", context);
    const int refs = dark->GetRefCount();
    KedoTextureOverlay::m_Instance->DriverSetTexture(dark);
    EXPECT_EQ(dark->GetRefCount(), refs + 1);
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled); // setting a texture does not switch it on
    KedoTextureOverlay::m_Enabled = true;
    // The same texture again: one reference added, one released.
    KedoTextureOverlay::m_Instance->DriverSetTexture(dark);
    EXPECT_EQ(dark->GetRefCount(), refs + 1);
    KedoMatrix m;
    m.position = KedoVector4(1, 2, 3, 1);
    KedoTextureOverlay::m_Instance->DriverSetTransform(m);
    EXPECT_EQ(KedoTextureOverlay::m_Transform.position.y, 2.0f);
    KedoTextureOverlay::m_Instance->DriverSetTexture(nullptr);
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled);
    // Setting null gives back the overlay's reference, so the count is where it stood before the
    // first set; the test then releases its own.
    EXPECT_EQ(dark->GetRefCount(), refs);
    dark->Release();
}

TEST_F(TextureOverlayTest, WorldLineSubmitsATwoVertexStrip) {
    LineCamera camera;
    const KedoColor red{255, 0, 0, 255};
    WorldLine(&camera, red, KedoVector3(1, 2, 3), KedoVector3(1, 2, 3));
    ASSERT_EQ(camera.drawn.size(), 1u);
    EXPECT_EQ(camera.drawn[0].primitive, KedoRenderDescriptor::kLineStrip);
    EXPECT_EQ(camera.drawn[0].vertices, 2);
    EXPECT_EQ(camera.drawn[0].format, uint32_t(KEDO_FORMAT_DIFFUSE));
    // Vertex 1 starts at float 3, one stride of 3 in, so indices 3 and 5 are its x and z.
    EXPECT_EQ(camera.positions[3], 1.0f);
    EXPECT_EQ(camera.positions[5], 3.0f);
    EXPECT_EQ(camera.colours[1].r, 255);
    // The portable camera has no vertex memory: the line is submitted without writing anything.
    KedoCamera* plain = MakeTestCamera();
    WorldLine(plain, red, KedoVector3(0, 0, 0), KedoVector3(1, 1, 1));
    plain->Release();
}

} // namespace
