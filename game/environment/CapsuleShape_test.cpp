#include "game/environment/CapsuleShape.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/CapsuleTxLight.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

// A surface that keeps what is written into it.
class PixelSurface : public KedoSurface {
public:
    PixelSurface(int width, int height, const SURFACE_CONTEXT* context)
        : KedoSurface(width, height, context), mWidth(width), mPixels(std::size_t(width * height)) {}
    void SetPixel(int x, int y, KedoColor c) override { mPixels[std::size_t(y * mWidth + x)] = c; }
    KedoColor GetPixel(int x, int y) const override { return mPixels[std::size_t(y * mWidth + x)]; }

private:
    int mWidth;
    std::vector<KedoColor> mPixels;
};

class PixelVideo : public NullVideo {
public:
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override {
        if (failSurfaces) return nullptr;
        return new (false) PixelSurface(width, height, &context);
    }
    bool failSurfaces = false;
};

class CapsuleShapeTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        sCapsuleClass.Init(&video);
    }
    void TearDown() override { sCapsuleClass.Init(nullptr); }
    static CapsuleTxLight* Build(float length, float radius) {
        CapsuleData data;
        data.length = length;
        data.radius = radius;
        return static_cast<CapsuleTxLight*>(KedoTxLightShape::Build(CapsuleData::kTxLightKind, data));
    }
    PixelVideo video;
};

TEST_F(CapsuleShapeTest, LightMapRisesWithTheSquareOfTheDistanceAndHasABrightBorder) {
    KedoSurface* map = sCapsuleClass.GetLightMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 32);
    EXPECT_EQ(map->GetHeight(), 32);
    struct Case {
        int x, y;
        uint8_t value;
    };
    // s = ((x - 16)^2 + (y - 16)^2) / 256; 255 * s truncated, 255 beyond the unit circle and on the border.
    const Case cases[] = {{16, 16, 0}, {16, 0, 255}, {31, 16, 255}, {0, 16, 255},  {24, 16, 63},
                          {16, 8, 63}, {20, 16, 15}, {30, 16, 195}, {28, 28, 255}, {17, 17, 1}};
    for (const Case& c : cases) {
        const KedoColor p = map->GetPixel(c.x, c.y);
        EXPECT_EQ(p.r, c.value) << c.x << "," << c.y;
        EXPECT_EQ(p.a, c.value) << c.x << "," << c.y;
    }
}

TEST_F(CapsuleShapeTest, AttenuationMapIsAVWithItsFloorInTheMiddle) {
    KedoSurface* map = sCapsuleClass.GetAttenuationMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 256);
    EXPECT_EQ(map->GetHeight(), 1);
    const int cases[][2] = {{0, 255}, {1, 252},   {64, 126},  {127, 0},
                            {128, 0}, {200, 144}, {254, 252}, {255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(map->GetPixel(c[0], 0).g, c[1]) << c[0];
        EXPECT_EQ(map->GetPixel(c[0], 0).b, c[1]) << c[0];
    }
}

TEST_F(CapsuleShapeTest, InitRemakesBothMapsAndReportsADeviceThatCannotMakeThem) {
    KedoSurface* before = sCapsuleClass.GetLightMap();
    sCapsuleClass.Init(&video);
    EXPECT_NE(sCapsuleClass.GetLightMap(), nullptr);
    EXPECT_NE(sCapsuleClass.GetLightMap(), before);
    EXPECT_TRUE(sCapsuleClass.Ready());
    video.failSurfaces = true;
    sCapsuleClass.Init(&video);
    EXPECT_FALSE(sCapsuleClass.Ready());
    EXPECT_EQ(sCapsuleClass.GetLightMap(), nullptr);
}

TEST_F(CapsuleShapeTest, DimensionsAndScaleFollowLengthAndRadius) {
    struct Case {
        float length, radius;
        KedoVector4 dims;
    };
    const Case cases[] = {{10.0f, 5.0f, {10.0f, 10.0f, 10.0f, 12.5f}},
                          {40.0f, 1.0f, {2.0f, 2.0f, 40.0f, 50.0f}}};
    for (const Case& c : cases) {
        CapsuleTxLight* light = Build(c.length, c.radius);
        ASSERT_NE(light, nullptr);
        const KedoVector4& d = light->GetDimensions();
        EXPECT_FLOAT_EQ(d.x, c.dims.x);
        EXPECT_FLOAT_EQ(d.y, c.dims.y);
        EXPECT_FLOAT_EQ(d.z, c.dims.z);
        EXPECT_FLOAT_EQ(d.w, c.dims.w);
        const KedoVector3 s = light->GetScale();
        EXPECT_FLOAT_EQ(s.x, 1.0f / (2.0f * c.radius));
        EXPECT_FLOAT_EQ(s.y, 1.0f / (2.0f * c.radius));
        EXPECT_FLOAT_EQ(s.z, 1.0f / c.length);
        light->Release();
    }
}

TEST_F(CapsuleShapeTest, DistanceIsMeasuredInTheLightsSpaceToTheSpheresSurface) {
    CapsuleTxLight* light = Build(10.0f, 5.0f);
    ASSERT_NE(light, nullptr);
    light->SetPosition(KedoVector3(100.0f, 0.0f, 0.0f));
    KedoSphere sphere;
    sphere.position = KedoVector4(103.0f, 4.0f, 0.0f, 1.0f);
    sphere.radius = 2.0f;
    EXPECT_FLOAT_EQ(light->GetDistance(sphere, nullptr), 3.0f);
    sphere.radius = 0.0f;
    EXPECT_EQ(light->GetDistance(sphere, nullptr), FLT_MAX);
    sphere.radius = -1.0f;
    EXPECT_EQ(light->GetDistance(sphere, nullptr), FLT_MAX);
    light->Release();
}

TEST_F(CapsuleShapeTest, LightsCopyTheirDescriptionAndTakeNothingElse) {
    CapsuleData data;
    data.length = 8.0f;
    data.radius = 4.0f;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 2.0f};
    for (int i = 0; i < 4; ++i) data.colour[i] = colour[i];
    auto* light = static_cast<CapsuleTxLight*>(video.CreateTxLight(CapsuleData::kTxLightKind, data));
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsTypeID(CapsuleTxLight::rtti));
    EXPECT_EQ(light->GetShape(), &sCapsuleClass);
    data.length = 1.0f; // the light keeps its own copy
    EXPECT_FLOAT_EQ(light->GetLength(), 8.0f);
    EXPECT_FLOAT_EQ(light->GetRadius(), 4.0f);
    const KedoColor c = light->GetColor(); // channels clamped to 0..1, then scaled to bytes
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 127);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
    light->SetColor(KedoColorValue{0.0f, 1.0f, 1.0f, 1.0f});
    light->SetRadius(2.0f);
    light->SetLength(3.0f);
    EXPECT_EQ(light->GetColor().r, 0);
    EXPECT_FLOAT_EQ(light->GetDimensions().x, 4.0f);
    EXPECT_FLOAT_EQ(light->GetDimensions().z, 3.0f);
    light->Release();

    // Any other description builds nothing.
    KedoUnknown other;
    EXPECT_EQ(video.CreateTxLight(CapsuleData::kTxLightKind, other), nullptr);
}

} // namespace
