/*
 * Checks the capsule light's two maps, its measures and its colours. The fixture gives the shared
 * sCapsuleClass a video whose surfaces hold their pixels in memory, so the maps can be read back,
 * and hands it null after each test. The geometry tests build a light, place it and compare
 * GetDistance with worked values, with a matrix inverted afresh, or with the bound from
 * GetDistanceBound. Because the light keeps matrices between measures, the order of moves and
 * measures is part of what is tested. Each test releases the lights it builds.
 */
#include "game/environment/CapsuleShape.h"

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/CapsuleTxLight.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A surface that keeps what is written into it.
class PixelSurface : public KedoSurface {
public:
    PixelSurface(int width, int height, const SURFACE_CONTEXT* context)
        : KedoSurface(width, height, context), mWidth(width), mPixels(std::size_t(width * height)) {}
    // Pixels lie row by row: at a width of 32, (16, 8) is entry 8 * 32 + 16 = 272. The index is
    // used as it comes, so x and y must lie inside the surface.
    void SetPixel(int x, int y, KedoColor c) override { mPixels[std::size_t(y * mWidth + x)] = c; }
    KedoColor GetPixel(int x, int y) const override { return mPixels[std::size_t(y * mWidth + x)]; }

private:
    int mWidth;
    std::vector<KedoColor> mPixels;
};

// Makes surfaces that can be read back, or none at all when failSurfaces is set, to play a device
// that cannot make them.
class PixelVideo : public NullVideo {
public:
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override {
        if (failSurfaces) return nullptr;
        return new (false) PixelSurface(width, height, &context);
    }
    // Looked at in each MakeSurface call, so it affects later surfaces only; set it before the
    // Init that is to fail.
    bool failSurfaces = false;
};

class CapsuleShapeTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        sCapsuleClass.Init(&video);
    }
    // The shape is shared by all the tests while video dies with the fixture, so the shape is
    // given null while video still exists.
    void TearDown() override { sCapsuleClass.Init(nullptr); }
    // The description is a local that ends with this call, which works because the light's
    // constructor copies the length, radius and colour. The cast relies on kTxLightKind building a
    // CapsuleTxLight. The caller releases the result.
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
    // Worked: (20, 16) is 4 from the centre, so 255 * 16 / 256 = 15.9 is cut to 15. (31, 16) would
    // give 224 by the formula, so its 255 can only come from the border rule; (28, 28) has s =
    // 1.125 and tests the region beyond the circle.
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
    // Texels 127 and 128 are both 0, and each step outwards adds 2: texel 64 is 63 steps from 127
    // and holds 126, texel 200 is 72 steps from 128 and holds 144. The two end texels hold 255
    // where the steps alone would give 254.
    const int cases[][2] = {{0, 255}, {1, 252},   {64, 126},  {127, 0},
                            {128, 0}, {200, 144}, {254, 252}, {255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(map->GetPixel(c[0], 0).g, c[1]) << c[0];
        EXPECT_EQ(map->GetPixel(c[0], 0).b, c[1]) << c[0];
    }
}

TEST_F(CapsuleShapeTest, InitRemakesBothMapsAndReportsADeviceThatCannotMakeThem) {
    // Kept for its address alone; nothing is read through it once Init has run again.
    KedoSurface* before = sCapsuleClass.GetLightMap();
    sCapsuleClass.Init(&video);
    EXPECT_NE(sCapsuleClass.GetLightMap(), nullptr);
    EXPECT_NE(sCapsuleClass.GetLightMap(), before);
    EXPECT_TRUE(sCapsuleClass.Ready());
    // The maps from the last Init are still there at this point, so the checks below also show
    // that a failed Init leaves no old light map behind.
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
    // The first case is as wide as it is long, so w is 1.25 * 10 = 12.5. In the second the length
    // of 40 outweighs the width of 2, and w is 1.25 * 40 = 50.
    const Case cases[] = {{10.0f, 5.0f, {10.0f, 10.0f, 10.0f, 12.5f}},
                          {40.0f, 1.0f, {2.0f, 2.0f, 40.0f, 50.0f}}};
    for (const Case& c : cases) {
        CapsuleTxLight* light = Build(c.length, c.radius);
        ASSERT_NE(light, nullptr);
        // Refers to a member of the light that every GetDimensions call rewrites, so it must be
        // read before Release.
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
    // In the light's space the centre is at (3, 4, 0), 5 from the origin; less the radius of 2
    // that leaves 3. Without the light's own position taken off, the result would be near 101.
    sphere.position = KedoVector4(103.0f, 4.0f, 0.0f, 1.0f);
    sphere.radius = 2.0f;
    EXPECT_FLOAT_EQ(light->GetDistance(sphere, nullptr), 3.0f);
    // Zero and negative radii both take the early return, before any matrix is looked at.
    sphere.radius = 0.0f;
    EXPECT_EQ(light->GetDistance(sphere, nullptr), FLT_MAX);
    sphere.radius = -1.0f;
    EXPECT_EQ(light->GetDistance(sphere, nullptr), FLT_MAX);
    light->Release();
}

// The distance measured from scratch: the light's world matrix rebuilt and inverted.
float FreshDistance(const CapsuleTxLight& light, const KedoSphere& sphere) {
    // Goes through GetWorldMatrix and not the kept matrices, and repeats GetDistance's arithmetic
    // in the same order, since the results are compared bit for bit. It has no early return for a
    // radius of zero or less, so callers must pass a positive one.
    const KedoVector4 l = light.GetWorldMatrix().Inverse().TransformVector(sphere.position);
    return std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z) - sphere.radius;
}

// A quaternion of unit length for a turn by angle, in radians, about the axis. The axis may have
// any length but zero, as the sine is divided by its length.
KedoQuaternion Turn(float angle, float ax, float ay, float az) {
    const float n = std::sqrt(ax * ax + ay * ay + az * az), s = std::sin(angle * 0.5f) / n;
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// The light keeps its world matrix between measures; whatever moves the light or anything that
// carries it must give the distance a fresh matrix gives, to the bit.
TEST_F(CapsuleShapeTest, DistanceFollowsEveryMoveOfTheLightAndItsCarriers) {
    CapsuleTxLight* light = Build(6.0f, 2.0f);
    ASSERT_NE(light, nullptr);
    auto* carrier = new (false) KedoObject("carrier");
    auto* other = new (false) KedoObject("other");
    auto* top = new (false) KedoObject("top");
    // Light, carrier and top make a chain of three, within the four links the light keeps.
    carrier->Attach(top);
    light->Attach(carrier);
    other->SetPosition(KedoVector3(7.0f, 0.0f, 0.0f));
    // A chain deeper than the light keeps: measured afresh every time.
    KedoObject* deep[5] = {};
    // With the light on deep[4] the chain has six nodes. Place gives up at the fifth, sets
    // mChainLength to 0 and inverts afresh, so the next short chain cannot match anything left
    // from before.
    for (int i = 0; i < 5; ++i) {
        deep[i] = new (false) KedoObject("link");
        deep[i]->SetPosition(KedoVector3(1.0f, 0.5f * float(i), 0.0f));
        if (i > 0) deep[i]->Attach(deep[i - 1]);
    }

    // The changes build on one another and must stay in this order: each starts from the placement
    // the one before left, with the matrices for that placement still kept. A change that Place
    // failed to notice would then show as a stale distance.
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers; every object
        // they touch has to come in as an argument.
        void (*change)(CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject*, KedoObject**);
    } kChanges[] = {
        {"as built", [](CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject*, KedoObject**) {}},
        {"light moved", [](CapsuleTxLight* l, KedoObject*, KedoObject*, KedoObject*,
                           KedoObject**) { l->SetPosition(KedoVector3(0.0f, 0.0f, 3.0f)); }},
        {"light turned", [](CapsuleTxLight* l, KedoObject*, KedoObject*, KedoObject*,
                            KedoObject**) { l->SetRotation(Turn(0.8f, 1.0f, 0.0f, 0.0f)); }},
        {"carrier moved", [](CapsuleTxLight*, KedoObject* c, KedoObject*, KedoObject*,
                             KedoObject**) { c->SetPosition(KedoVector3(5.0f, 1.0f, -2.0f)); }},
        {"top turned", [](CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject* t,
                          KedoObject**) { t->SetRotation(Turn(-1.3f, 0.0f, 1.0f, 0.2f)); }},
        {"top placed by matrix",
         [](CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject* t, KedoObject**) {
             t->SetObjectMatrix(KedoMatrix(Turn(0.3f, 0.0f, 0.0f, 1.0f), KedoVector3(-40.0f, 2.0f, 9.0f)));
         }},
        {"moved to another carrier",
         [](CapsuleTxLight* l, KedoObject*, KedoObject* o, KedoObject*, KedoObject**) {
             // The chain shrinks from three links to two here, and to one in the next change, so
             // the length is tested as well as the placements.
             l->Detach();
             l->Attach(o);
         }},
        {"taken off every carrier",
         [](CapsuleTxLight* l, KedoObject*, KedoObject*, KedoObject*, KedoObject**) { l->Detach(); }},
        {"hung on a deep chain",
         [](CapsuleTxLight* l, KedoObject*, KedoObject*, KedoObject*, KedoObject** d) { l->Attach(d[4]); }},
        {"deep chain's root moved",
         [](CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject*, KedoObject** d) {
             d[0]->SetPosition(KedoVector3(0.0f, 0.0f, 11.0f));
         }},
        {"back on its carrier",
         [](CapsuleTxLight* l, KedoObject* c, KedoObject*, KedoObject*, KedoObject**) {
             l->Detach();
             l->Attach(c);
         }},
        {"top moved far out", [](CapsuleTxLight*, KedoObject*, KedoObject*, KedoObject* t,
                                 KedoObject**) { t->SetPosition(KedoVector3(6000.0f, 30.0f, 7000.0f)); }},
    };
    // The zero offset puts the sphere's centre on the light, where the measure is negative, about
    // -1.5.
    const KedoVector3 offsets[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, 8.0f}};
    for (const auto& c : kChanges) {
        c.change(light, carrier, other, top, deep);
        // Measured twice: once to refresh what is kept, once from what is kept.
        for (int pass = 0; pass < 2; ++pass)
            for (const KedoVector3& offset : offsets) {
                KedoSphere sphere;
                const KedoVector3 at = light->GetWorldPosition() + offset;
                sphere.position = KedoVector4(at, 1.0f);
                sphere.radius = 1.5f;
                // Compared as bits because float equality would take 0 and -0 for the same and
                // would reject a NaN against itself.
                EXPECT_EQ(std::bit_cast<uint32_t>(light->GetDistance(sphere, nullptr)),
                          std::bit_cast<uint32_t>(FreshDistance(*light, sphere)))
                    << c.what;
            }
    }
    light->Detach();
    light->Release();
    for (KedoObject* o : {carrier, other, top, deep[0]}) o->Release();
}

// The bound the choice of lights relies on: never more than the measured distance, wherever the
// light stands and however it is turned; and none for a matrix that is not a rotation.
TEST_F(CapsuleShapeTest, DistanceBoundNeverExceedsTheDistance) {
    CapsuleTxLight* light = Build(6.0f, 2.0f);
    ASSERT_NE(light, nullptr);
    // A fixed seed repeats the same placements from run to run of one build, so the span and index
    // printed on failure lead back to the case.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float spans[] = {10.0f, 500.0f, 8000.0f};
    for (float span : spans) {
        for (int i = 0; i < 400; ++i) {
            light->SetRotation(Turn(3.0f * unit(rng), unit(rng), unit(rng), unit(rng) + 0.01f));
            light->SetPosition(KedoVector3(span * unit(rng), span * unit(rng), span * unit(rng)));
            KedoVector3 point;
            float factor = 0.0f;
            ASSERT_TRUE(light->GetDistanceBound(point, factor));
            // For a true rotation the rows' least squared stretch is about 1, so the factor comes
            // out near 0.999, the margin GetDistanceBound takes off for rounding.
            EXPECT_GT(factor, 0.99f);
            EXPECT_LE(factor, 1.0f);
            KedoSphere sphere;
            const KedoVector3 c = point + KedoVector3(unit(rng), unit(rng), unit(rng)) * (40.0f * unit(rng));
            sphere.position = KedoVector4(c, 1.0f);
            // Between 0 and 2. Should it be exactly 0, GetDistance returns FLT_MAX, which still
            // satisfies the check.
            sphere.radius = 1.0f + unit(rng);
            const KedoVector3 d = c - point;
            const float bound = factor * std::sqrt(DotProduct(d, d)) - sphere.radius;
            // Rounding of the measure: a few float epsilons of the coordinates involved.
            const float slack = 1e-6f * (1.0f + std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) +
                                         std::fabs(point.x) + std::fabs(point.y) + std::fabs(point.z));
            // The slack grows with the coordinates: with all six near 8000 it is about 0.048,
            // while close to the origin it is about a millionth.
            ASSERT_GE(light->GetDistance(sphere, nullptr), bound - slack) << span << " " << i;
        }
    }
    // Rotations only: a quaternion far from unit length stretches or squeezes the matrix.
    const KedoQuaternion stretched[] = {{2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.8f}};
    for (const KedoQuaternion& q : stretched) {
        light->SetRotation(q);
        KedoVector3 point;
        float factor = 0.0f;
        // The bound is refused when an entry of the rows is beyond 2 in size, or when the least
        // squared stretch falls under 0.25, a stretch of one half. On refusal point and factor are
        // left unwritten.
        EXPECT_FALSE(light->GetDistanceBound(point, factor));
    }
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
    // 0.5 * 255 = 127.5 is cut, not rounded. The alpha of 2 below is clamped to 1 first and so
    // gives 255.
    EXPECT_EQ(c.g, 127);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
    light->SetColor(KedoColorValue{0.0f, 1.0f, 1.0f, 1.0f});
    // Dimensions are worked out from the current radius and length at each call, so the setters
    // show at once: x is 2 * 2 = 4 and z is 3.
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
