// Pictures of the console particle and sprite batches and of the debug boxes and outlines through
// the offscreen OpenGL back end, compared with the committed golden pictures (written instead when
// KEDO_UPDATE_GOLDEN=1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoDebugDraw.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcParticleCache.h"
#include "engine/render/gc/gcPictureRenderStates_test.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSpriteCache.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "host/gx/GLPng.h"
#include "host/gx/GLTestFixture.h"
#include "host/gx/PictureCompare_test.h"

#ifndef KEDO_GOLDEN_DIR
#error "KEDO_GOLDEN_DIR must name the folder of the golden pictures"
#endif

namespace gx = host::gx;

namespace {

// A device with the console materials and batches whose textures are drawn here by name: "spark*"
// a soft round blob, "beam*" a bar bright along its middle, "unit_WxH" a sheet of 8 rows of cells,
// each a figure in the row's colour with a mark at the column's height.
class PictureVideo : public NullVideo {
public:
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override {
        return gcMaterials::CreateMaterial(desc);
    }
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) gcParticleCache(this, texture, mode);
    }
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override {
        return new (false) gcSpriteCache(this, texture, width, height);
    }
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override {
        if (std::strncmp(name, "spark", 5) == 0)
            return Make(32, 32, context, [](int x, int y) {
                const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
                const float f = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                return KedoColor(255, 255, 255, uint8_t(255.0f * f));
            });
        if (std::strncmp(name, "beam", 4) == 0)
            return Make(32, 16, context, [](int, int y) {
                const float f = 1.0f - std::fabs(float(y) - 7.5f) / 8.0f;
                const uint8_t v = uint8_t(255.0f * f);
                return KedoColor(v, v, v, v);
            });
        int w = 0, h = 0;
        const char* underscore = std::strrchr(name, '_');
        if (!underscore || std::sscanf(underscore + 1, "%dx%d", &w, &h) != 2) return nullptr;
        const int cellW = w / 8, cellH = h / 8;
        return Make(w, h, context, [=](int x, int y) {
            static const KedoColor kRow[8] = {{230, 60, 60, 255},  {230, 160, 40, 255}, {220, 220, 60, 255},
                                              {80, 200, 80, 255},  {60, 200, 200, 255}, {70, 110, 230, 255},
                                              {160, 80, 220, 255}, {230, 230, 230, 255}};
            const int cx = x % cellW, cy = y % cellH, column = x / cellW;
            // A rounded figure filling the middle of the cell; outside it, transparent.
            const float fx = (float(cx) + 0.5f) / float(cellW) - 0.5f,
                        fy = (float(cy) + 0.5f) / float(cellH) - 0.5f;
            if (fx * fx * 4.0f + fy * fy * 2.2f > 0.5f) return KedoColor(0, 0, 0, 0);
            const int markRow = cellH / 8 + column * (cellH - cellH / 4) / 8;
            if (cy >= markRow && cy < markRow + cellH / 16 + 1) return KedoColor(20, 20, 20, 255);
            return kRow[(y / cellH) % 8];
        });
    }

private:
    template <typename Texel>
    static KedoSurface* Make(int w, int h, const SURFACE_CONTEXT& context, Texel texel) {
        auto* s = new (false) gcSurface(w, h, &context);
        s->Lock(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s->SetPixel(x, y, texel(x, y));
        s->Unlock(0);
        return s;
    }
};

class BatchPictureTest : public gx::gltest::GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        if (IsSkipped()) return;
        KedoStartup::InitEngine();
        gcSurface::InstallTexObjHook();
        gcResetRenderStates();
        gcLight::ResetForTests();
        KedoSpriteCache::ResetForTests();
        SetGameRenderStates();
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        camera->SetViewport(0, 0, 639, 479);
        camera->SetViewMatrix();
        KedoParticleCache::RenderAll(camera);
        ClearEfb(gx::Color{24, 28, 44, 255});
    }
    void TearDown() override {
        if (IsSkipped()) return;
        KedoParticleCache::RenderAll(camera);
        KedoSpriteCache::ResetForTests();
        camera->Release();
        gcResetRenderStates();
    }

    // The frame buffer as a picture compared with tests/golden/<name>.png.
    void ExpectGolden(const std::string& name) {
        std::vector<uint32_t> rgba(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t argb = Peek(uint16_t(x), uint16_t(y));
                rgba[size_t(y) * kWidth + x] =
                    (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16 | 0xFF000000u;
            }
        std::string error;
        const std::string golden = std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
        const char* update = std::getenv("KEDO_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(gx::WritePng(golden, rgba, kWidth, kHeight, error)) << error;
            return;
        }
        const std::string shot = ::testing::TempDir() + name + ".png";
        ASSERT_TRUE(gx::WritePng(shot, rgba, kWidth, kHeight, error)) << error;
        EXPECT_TRUE(picturetest::MatchesGolden(shot, golden)) << "this run's picture: " << shot;
    }

    // The game's default render states with fog off: blending by source alpha, depth test and
    // writes on, no face culling.
    static void SetGameRenderStates() { SetDefaultRenderState(PictureRenderStates()); }

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 448; // the console camera's frame
    PictureVideo video;
    gcCamera* camera = nullptr;
};

TEST_F(BatchPictureTest, ParticlesFlatsStreaksAndLasers) {
    KedoParticleCache* sparks = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ALPHA);
    KedoParticleCache* glow = KedoParticleCache::GetCache(&video, "spark_glow", KEDO_BLEND_ADDITIVE);
    KedoParticleCache* beams = KedoParticleCache::GetCache(&video, "beam", KEDO_BLEND_ADDITIVE);
    ASSERT_NE(sparks, nullptr);

    // A row of blended sparks growing from left to right, the last ones turned.
    for (int i = 0; i < 6; ++i)
        sparks->AddParticle(camera, KedoVector3(-7.5f + 3.0f * float(i), 3.2f, 12.0f),
                            KedoColor(uint8_t(255 - 40 * i), uint8_t(80 + 30 * i), uint8_t(40 * i), 255),
                            0.6f + 0.25f * float(i), float(i) * 0.3f);
    // Three overlapping additive glows: where they meet the colours add up.
    glow->AddParticle(camera, KedoVector3(-1.0f, -0.2f, 12.0f), KedoColor(200, 40, 40, 255), 2.2f, 0.0f);
    glow->AddParticle(camera, KedoVector3(1.0f, -0.2f, 12.0f), KedoColor(40, 200, 40, 255), 2.2f, 0.0f);
    glow->AddParticle(camera, KedoVector3(0.0f, 1.5f, 12.0f), KedoColor(40, 40, 200, 255), 2.2f, 0.0f);
    // Flats in their three planes, seen from above at an angle.
    sparks->AddFlat(camera, KedoVector3(-6.0f, -3.0f, 12.0f), KedoColor(240, 200, 90, 255), 1.2f, 0.4f);
    sparks->AddFlat(camera, KedoVector3(6.0f, -3.0f, 12.0f), KedoColor(90, 200, 240, 255), 1.2f, 2.5f);
    // A streak curving across the lower half, fading from white to orange.
    for (int i = 0; i < 8; ++i) {
        const KedoVector3 p(-6.0f + 1.7f * float(i), -5.5f + 0.6f * std::sin(float(i) * 0.9f), 14.0f);
        const KedoColor c(255, uint8_t(255 - 18 * i), uint8_t(255 - 30 * i), 255);
        if (i == 0)
            sparks->AddStreakHead(camera, p, c, 0.35f, 0.0f);
        else
            sparks->AddStreakTail(camera, p, c, 0.35f - 0.03f * float(i), float(i) * 0.5f);
    }
    // Two laser bolts with their caps.
    beams->AddLaserStart(camera, KedoVector3(-8.0f, 5.5f, 16.0f), KedoColor(255, 60, 60, 255), 0.5f, 0.0f);
    beams->AddLaserEnd(camera, KedoVector3(2.0f, 4.5f, 16.0f), KedoColor(255, 60, 60, 255), 0.5f, 0.0f);
    beams->AddLaserStart(camera, KedoVector3(4.0f, -1.0f, 11.0f), KedoColor(80, 255, 120, 255), 0.3f, 0.0f);
    beams->AddLaserEnd(camera, KedoVector3(7.0f, 1.5f, 15.0f), KedoColor(80, 255, 120, 255), 0.3f, 0.0f);

    KedoParticleCache::RenderAll(camera);
    ExpectGolden("batch_particles");
    sparks->Release();
    glow->Release();
    beams->Release();
}

TEST_F(BatchPictureTest, SpritesFromTheirHeadingsWithShadows) {
    KedoSpriteCache::Enable(true);
    KedoSpriteCache* units = KedoSpriteCache::GetCache(&video, "unit_256x256", 2.0f, 4.0f);
    ASSERT_NE(units, nullptr);
    // A row of sprites turned a sixteenth of a turn further each, so each shows another heading;
    // the back row far away (one view), the front row near (two views cross-faded), with shadows.
    for (int i = 0; i < 7; ++i) {
        const float yaw = float(i) * 0.3926991f * 2.0f;
        const KedoVector3 front(std::sin(yaw), 0.0f, std::cos(yaw));
        KedoMatrix object = DirectionMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f),
                                            KedoVector3(-9.0f + 3.0f * float(i), 2.5f, 24.0f));
        units->Add(camera, object, uint8_t(i), 250.0f, 1.0f);
        KedoMatrix nearObject = DirectionMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f),
                                                KedoVector3(-6.0f + 2.0f * float(i), -2.5f, 14.0f));
        units->AddSpriteAndShadow(camera, nearObject, uint8_t(7 - i), 20.0f, 0.5f + 0.08f * float(i));
    }
    KedoSpriteCache::RenderAll(camera);
    ExpectGolden("batch_sprites");
    units->Release();
}

// Turned about y, then about x, standing at p.
KedoMatrix Placed(float yaw, float pitch, const KedoVector3& p) {
    return PitchYawRollMatrix(pitch, yaw, 0.0f, p);
}

TEST_F(BatchPictureTest, DebugBoxesOfSpheresShapesAndBodiesAndSoupOutlines) {
    InstallDebugDrawing();
    // Top left: a box turned about two axes, in red.
    KedoSphere box;
    box = Placed(0.5f, 0.35f, KedoVector3(-5.0f, 2.5f, 16.0f));
    box.size = KedoVector3(1.5f, 1.0f, 0.8f);
    box.DebugRender(camera, identityMatrix, KedoColor(255, 60, 60, 255));

    // Top middle: a sphere shape whose box stands off its owner's origin, placed by the owner's
    // matrix (a quarter turn about z), in green; the bare shape beside it is a point and shows nothing.
    KedoSphereCollision shape;
    KedoSphere local;
    local.position = KedoVector4(0.0f, 1.0f, 0.0f, 1.0f);
    local.size = KedoVector3(0.5f, 1.5f, 0.5f);
    shape.SetSphere(local);
    shape.DebugRender(camera, PitchYawRollMatrix(0.0f, 0.0f, 0.785398f, KedoVector3(0.0f, 1.5f, 16.0f)),
                      KedoColor(60, 230, 60, 255));
    KedoCollision bare;
    bare.DebugRender(camera, Placed(0.0f, 0.0f, KedoVector3(2.5f, 0.0f, 16.0f)),
                     KedoColor(255, 255, 255, 255));

    // Top right: a rigid body's owner, its dimensions the box's half sizes, in yellow; the matrix
    // handed in is not the body's and is not used.
    KedoEntity* owner = new (false) KedoEntity();
    owner->SetDimensions(KedoVector4(1.0f, 0.6f, 1.8f, 1.0f));
    owner->SetObjectMatrix(Placed(-0.6f, 0.4f, KedoVector3(5.5f, 2.5f, 16.0f)));
    KedoRigidBody body(owner, KedoRigidBodyDesc{1.0f});
    body.DebugRender(camera, Placed(0.0f, 0.0f, KedoVector3(-50.0f, 0.0f, 0.0f)),
                     KedoColor(250, 220, 60, 255));

    // Below: a soup of a row of four unit squares, outlined in the soup's own translucent red.
    KedoPolySoupBuilder floor;
    for (int i = 0; i < 4; ++i) {
        const float x = -4.0f + 2.2f * float(i);
        const int first = int(floor.vertices.size());
        floor.vertices.insert(floor.vertices.end(), {{x, 0, 0}, {x, 0, 2}, {x + 2, 0, 2}, {x + 2, 0, 0}});
        floor.faceWords.push_back(5);
        floor.indices.insert(floor.indices.end(), {i, first, first + 1, first + 2, first + 3});
    }
    floor.faceCount = 4;
    floor.vertexCount = int(floor.vertices.size());
    floor.indexCount = int(floor.indices.size());
    KedoAABB* soup = new (false) KedoAABB();
    soup->Create___(floor, nullptr);
    KedoPolyCollision outline;
    outline.AttachSoup(soup);
    soup->Release();
    outline.DebugRender(camera, Placed(0.0f, 0.0f, KedoVector3(0.0f, -4.0f, 12.0f)), KedoColor(0, 0, 0, 0));

    ExpectGolden("debug_boxes");
    owner->Release();
}

} // namespace
