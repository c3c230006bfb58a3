// Test fixture of the console batch renderers: the console fixture with a device whose particle
// and sprite caches are the console ones, and the camera's frame set up at the origin looking +z.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderFakes_test.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcParticleCache.h"
#include "engine/render/gc/gcSpriteCache.h"

class gcBatchVideo : public SizedSurfaceVideo {
public:
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) gcParticleCache(this, texture, mode);
    }
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override {
        return new (false) gcSpriteCache(this, texture, width, height);
    }
};

class BatchTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        camera->UpdatePosition(0.0f);
        const KedoVector3& lo = camera->GetBoxMin();
        const KedoVector3& hi = camera->GetBoxMax();
        centre = hi - (hi - lo) * 0.5f;
    }

    // Expects a recorded vertex at p (quantised positions: within half of 1/16 unit).
    static void ExpectAt(const host::gx::HostVertex& v, const KedoVector3& p, float tolerance,
                         const char* what) {
        EXPECT_NEAR(v.position[0], p.x, tolerance) << what;
        EXPECT_NEAR(v.position[1], p.y, tolerance) << what;
        EXPECT_NEAR(v.position[2], p.z, tolerance) << what;
    }
    static void ExpectTex(const host::gx::HostVertex& v, float s, float t, const char* what) {
        EXPECT_NEAR(v.texCoord[0][0], s, 1.0f / 4096) << what;
        EXPECT_NEAR(v.texCoord[0][1], t, 1.0f / 4096) << what;
    }
    static void ExpectColor(const host::gx::HostVertex& v, const KedoColor& c, const char* what) {
        EXPECT_NEAR(v.color[0][0] * 255.0f, c.r, 0.01f) << what;
        EXPECT_NEAR(v.color[0][1] * 255.0f, c.g, 0.01f) << what;
        EXPECT_NEAR(v.color[0][2] * 255.0f, c.b, 0.01f) << what;
        EXPECT_NEAR(v.color[0][3] * 255.0f, c.a, 0.01f) << what;
    }

    static constexpr float kFixedTolerance = 1.0f / 32 + 1e-4f;
    gcBatchVideo video;
    KedoVector3 centre{0.0f, 0.0f, 0.0f};
};
