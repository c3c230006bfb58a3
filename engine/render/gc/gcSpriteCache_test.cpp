#include "engine/render/gc/gcSpriteCache.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/gc/gcBatchFixture_test.h"
#include "engine/render/gc/gcBuffer.h"
#include "host/gx/GLTestFixture.h"

namespace gx = host::gx;

namespace {

class SpriteBatchTest : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        KedoSpriteCache::ResetForTests();
        // 16 frames in 8 rows: a cell is 1/16 wide and 1/8 high, rows 1/8 apart.
        sheet = static_cast<gcSpriteCache*>(KedoSpriteCache::GetCache(&video, "unit_512x256", 2.0f, 4.0f));
    }
    void TearDown() override {
        sheet->EndRendering(camera);
        sheet->Release();
        KedoSpriteCache::ResetForTests();
        BatchTest::TearDown();
    }
    // A queued sprite at p with the identity orientation.
    static KedoSpriteInfo& Queue(int index, const KedoVector3& p, float viewAngle, int views, bool shadow,
                                 uint8_t alpha = 128, uint8_t frame = 3) {
        KedoSpriteInfo& r = KedoSpriteCache::sCache[index];
        const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) r.rotation[i] = rot[i];
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.position[2] = p.z;
        r.frame = frame;
        r.viewAngle = viewAngle;
        r.alpha = alpha;
        r.cacheSlot = 0;
        r.quadCount = uint8_t(views);
        r.shadow = shadow ? 1 : 0;
        return r;
    }
    // Draws sprite 0 alone in a batch of `faces` quads.
    const gx::test::RecordedDraw* DrawOne(int faces) {
        backend.draws.clear();
        sheet->StartRendering(camera);
        sheet->SetupRendering(camera, 1, faces);
        sheet->Render(camera, identityMatrix, 0);
        sheet->EndRendering(camera);
        return backend.draws.empty() ? nullptr : &backend.draws.back();
    }
    // Expects quad q of the draw to be the cell of `heading` with the given alpha and corners.
    void ExpectQuad(const gx::test::RecordedDraw& d, int q, int heading, int alpha, const KedoColor& rgb,
                    const KedoVector3 corners[4]) {
        ASSERT_GE(d.vertices.size(), size_t(4 * q + 4));
        const float u = 3.0f / 16, v = float(heading >> 1) * 0.125f;
        const float uv[4][2] = {{u, v}, {u + 1.0f / 16, v}, {u + 1.0f / 16, v + 0.125f}, {u, v + 0.125f}};
        for (int k = 0; k < 4; ++k) {
            const auto& x = d.vertices[size_t(4 * q + k)];
            ExpectAt(x, corners[k] - gcSpriteCache::sMidpoint, kFixedTolerance, "corner");
            ExpectTex(x, uv[k][0], uv[k][1], "cell");
            ExpectColor(x, KedoColor{rgb.r, rgb.g, rgb.b, uint8_t(alpha)}, "colour");
        }
    }
    // The corners of the view quad of `heading` for a sprite at p with the identity orientation.
    void ViewCorners(const KedoVector3& p, int heading, KedoVector3 out[4]) const {
        const float dx = gcSpriteCache::sDirX[heading], dz = gcSpriteCache::sDirZ[heading];
        // s = -(right dz + front dx) w/2 with right +x and front +z.
        const KedoVector3 s = KedoVector3(-dz, 0.0f, -dx) * (0.5f * 2.0f);
        const KedoVector3 u(0.0f, 0.5f * 4.0f, 0.0f);
        out[0] = p - s + u;
        out[1] = p + s + u;
        out[2] = p + s - u;
        out[3] = p - s - u;
    }

    gcSpriteCache* sheet = nullptr;
};

TEST_F(SpriteBatchTest, LightFactorFollowsTheSunAcrossTheGround) {
    const KedoVector3 sun = KedoSpriteCache::sSunDir;
    struct Case {
        KedoVector3 forward;
        float want;
    } cases[] = {
        {{0, 0, 1}, 0.5f * (1.0f + 0.70710677f)},
        {Normalize(KedoVector3(1, 0, 1)), 1.0f},   // looking with the sun
        {Normalize(KedoVector3(-1, 0, -1)), 0.0f}, // against it
        {{0, -1, 0}, 0.5f},                        // straight down
        {Normalize(KedoVector3(0.1f, 0.995f, 0)), 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(gcSpriteCache::LightFactor(sun, c.forward), c.want, 1e-5f);
    EXPECT_FLOAT_EQ(gcSpriteCache::LightFactor(KedoVector3(0, -1, 0), KedoVector3(0, 0, 1)), 0.5f);
}

TEST_F(SpriteBatchTest, StartSetsTheGreyLevelShadowShiftAndSunAxes) {
    sheet->StartRendering(camera);
    const float f = 0.5f * (1.0f + 0.70710677f);
    EXPECT_EQ(gcSpriteCache::sLightColor.r, int(110.0f * f + 145.0f));
    EXPECT_EQ(gcSpriteCache::sShadowDirShift, int(8.0f * f));
    EXPECT_EQ(gcSpriteCache::sShadowColor.r, 0);
    const KedoVector3 sun = KedoSpriteCache::sSunDir;
    EXPECT_NEAR(gcSpriteCache::sSunUpVector.y, 0.2f, 1e-6f);
    EXPECT_NEAR(gcSpriteCache::sSunSideVector.x, -sun.z / std::sqrt(sun.x * sun.x + sun.z * sun.z), 1e-5f);
    EXPECT_NEAR(gcSpriteCache::sSunSideVector.z, sun.x / std::sqrt(sun.x * sun.x + sun.z * sun.z), 1e-5f);
    const KedoVector3 mid = camera->GetBoxMax() - (camera->GetBoxMax() - camera->GetBoxMin()) * 0.5f;
    EXPECT_FLOAT_EQ(gcSpriteCache::sMidpoint.z, mid.z);

    // Looking straight down: the neutral factor, grey 200.
    camera->SetRotation(KedoQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    camera->UpdatePosition(0.0f);
    sheet->StartRendering(camera);
    EXPECT_EQ(gcSpriteCache::sLightColor.r, 200);
    EXPECT_EQ(gcSpriteCache::sShadowDirShift, 4);
}

TEST_F(SpriteBatchTest, ViewQuadsCrossFadeNeighbouringHeadings) {
    struct Case {
        float angle;
        int views;
        int headings[2];
        int alpha[2]; // of alpha 128
    } cases[] = {
        {3.2f, 1, {3, -1}, {128, 0}},  // one view: the nearest heading, opaque
        {3.5f, 2, {3, 4}, {76, 76}},   // weight 1 - 4 x 0.1 = 0.6 each
        {3.2f, 2, {3, 4}, {128, 0}},   // within 0.4: opaque; 0.8 away: faded out
        {15.7f, 2, {15, 0}, {0, 128}}, // heading 16 wraps to 0
        {15.6f, 1, {0, -1}, {128, 0}},
    };
    const KedoVector3 p(1.0f, 0.0f, 30.0f);
    for (const Case& c : cases) {
        Queue(0, p, c.angle, c.views, false);
        const auto* d = DrawOne(c.views);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->vertices.size(), size_t(4 * c.views)) << c.angle;
        for (int i = 0; i < c.views; ++i) {
            KedoVector3 corners[4];
            ViewCorners(p, c.headings[i], corners);
            ExpectQuad(*d, i, c.headings[i], c.alpha[i], gcSpriteCache::sLightColor, corners);
        }
    }
}

TEST_F(SpriteBatchTest, ShadowLiesAlongTheGroundAwayFromTheSun) {
    const KedoVector3 p(0.0f, 1.0f, 30.0f);
    Queue(0, p, 3.2f, 2, true, 200);
    const auto* d = DrawOne(3);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->vertices.size(), 12u);
    const int heading = int(3.2f + 0.5f + float(gcSpriteCache::sShadowDirShift)) % 16;
    const KedoVector3 base(p.x, p.y - 0.4f * 4.0f, p.z);
    const KedoVector3 s = gcSpriteCache::sSunSideVector * (0.5f * 2.0f);
    const KedoVector3 up = gcSpriteCache::sSunUpVector * 4.0f;
    const KedoVector3 corners[4] = {base - s + up, base + s + up, base + s, base - s};
    ExpectQuad(*d, 0, heading, 100, KedoColor{0, 0, 0, 0}, corners); // half the sprite's alpha
    KedoVector3 view[4];
    ViewCorners(p, 3, view);
    ExpectQuad(*d, 1, 3, 200, gcSpriteCache::sLightColor, view);

    // Without the flag there is no shadow quad.
    Queue(0, p, 3.2f, 1, false);
    d = DrawOne(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertices.size(), 4u);
}

TEST_F(SpriteBatchTest, BatchesDrawOnlyWhatWasReservedAndWritten) {
    // EndRendering without an open batch does nothing.
    sheet->EndRendering(camera);
    EXPECT_TRUE(backend.draws.empty());
    // A shadow and two views into a batch of one quad: the quads that do not fit are dropped.
    Queue(0, KedoVector3(0, 0, 30), 3.5f, 2, true);
    const auto* d = DrawOne(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertices.size(), 4u);
    // A batch of three quads with one written draws one.
    Queue(0, KedoVector3(0, 0, 30), 3.5f, 1, false);
    d = DrawOne(3);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertices.size(), 4u);
    EXPECT_EQ(gcSpriteCache::sGeoBuffer, nullptr);
    // A view angle that is no number draws heading 0 rather than reading outside the tables.
    Queue(0, KedoVector3(0, 0, 30), std::nanf(""), 1, true);
    d = DrawOne(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertices.size(), 8u);
}

TEST_F(SpriteBatchTest, RenderAllDrawsOneListPerBatch) {
    // Three sprites near the camera (two views each), one with a shadow: 7 quads in one draw.
    KedoMatrix m = identityMatrix;
    for (int i = 0; i < 3; ++i) {
        m.position = KedoVector4(float(i) - 1.0f, 0.0f, 20.0f, 1.0f);
        if (i == 1)
            EXPECT_TRUE(sheet->AddSpriteAndShadow(camera, m, 0, 20.0f, 1.0f));
        else
            EXPECT_TRUE(sheet->Add(camera, m, uint8_t(0), 20.0f, 1.0f));
    }
    KedoSpriteCache::RenderAll(camera);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].vertices.size(), 28u);
    // 101 far sprites of one texture: batches of 100 and 1.
    backend.draws.clear();
    for (int i = 0; i < 101; ++i) {
        m.position = KedoVector4(float(i % 10) - 5.0f, float(i / 10) - 5.0f, 300.0f, 1.0f);
        EXPECT_TRUE(sheet->Add(camera, m, uint8_t(0), 300.0f, 1.0f));
    }
    KedoSpriteCache::RenderAll(camera);
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[0].vertices.size(), 400u);
    EXPECT_EQ(backend.draws[1].vertices.size(), 4u);
    EXPECT_EQ(gcBuffer::LiveCount(), 0);
}

// Without drawing the queue is emptied and nothing drawn; the sprites' animation clock still runs.
TEST_F(SpriteBatchTest, WithoutDrawingTheQueueEmptiesUndrawn) {
    KedoMatrix m = identityMatrix;
    m.position = KedoVector4(0.0f, 0.0f, 20.0f, 1.0f);
    {
        DrawingOff off;
        EXPECT_TRUE(sheet->Add(camera, m, uint8_t(0), 20.0f, 1.0f));
        KedoSpriteCache::RenderAll(camera);
        EXPECT_TRUE(backend.draws.empty());
        EXPECT_EQ(KedoSpriteCache::sNumSprites, 0);
    }
    // Only what is queued after it is drawn.
    EXPECT_TRUE(sheet->Add(camera, m, uint8_t(0), 20.0f, 1.0f));
    KedoSpriteCache::RenderAll(camera);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].vertices.size(), 8u);
}

// A sprite drawn through the offscreen OpenGL context: an upright quad of its width and height,
// in the grey level of the light, centred where the camera sees its position.
class SpritePictureTest : public host::gx::gltest::GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        if (IsSkipped()) return;
        KedoStartup::InitEngine();
        gcResetRenderStates();
        gcLight::ResetForTests();
        KedoSpriteCache::ResetForTests();
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        camera->SetViewport(0, 0, 639, 479);
        camera->SetViewMatrix();
        sheet = KedoSpriteCache::GetCache(&video, "tree_64x64", 2.0f, 4.0f);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        KedoSpriteCache::ResetForTests();
        sheet->Release();
        camera->Release();
    }
    // First and last pixel of the grey level along a row or a column; -1 when none.
    void Span(bool row, int fixed, int count, uint8_t grey, int& first, int& last) {
        first = last = -1;
        for (int i = 0; i < count; ++i) {
            const uint32_t c = row ? Peek(uint16_t(i), uint16_t(fixed)) : Peek(uint16_t(fixed), uint16_t(i));
            if (host::gx::gltest::R(c) == grey && host::gx::gltest::G(c) == grey) {
                if (first < 0) first = i;
                last = i;
            }
        }
    }

    gcBatchVideo video;
    gcCamera* camera = nullptr;
    KedoSpriteCache* sheet = nullptr;
};

TEST_F(SpritePictureTest, SpriteStandsUprightAtItsPosition) {
    KedoMatrix m = identityMatrix;
    m.position = KedoVector4(0.0f, 0.0f, 20.0f, 1.0f);
    ASSERT_TRUE(sheet->Add(camera, m, uint8_t(0), 300.0f, 1.0f)); // far: one view
    KedoSpriteCache::RenderAll(camera);
    const uint8_t grey = gcSpriteCache::sLightColor.r;
    int left, right, top, bottom;
    Span(true, 224, 640, grey, left, right);
    Span(false, 320, 448, grey, top, bottom);
    ASSERT_GE(left, 0);
    ASSERT_GE(top, 0);
    EXPECT_NEAR(0.5f * float(left + right), 319.5f, 1.5f);
    EXPECT_NEAR(0.5f * float(top + bottom), 223.5f, 1.5f);
    // Twice as high as wide, in pixels of a square-pixel projection of a 640 x 448 frame.
    const float ratio = float(bottom - top + 1) / float(right - left + 1);
    EXPECT_NEAR(ratio * (640.0f / 448.0f) / (640.0f / 480.0f), 2.0f, 0.1f);
}

} // namespace
