#include "engine/render/KedoTxLight.h"

#include <gtest/gtest.h>

#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoTxLightShape.h"
#include "engine/render/RenderFakes_test.h"

namespace {

class TestLight : public KedoTxLight {
public:
    explicit TestLight(KedoTxLightShape* shape) : KedoTxLight(shape) {}
    float GetDistance(const KedoSphere&, KedoCamera*) override { return distance; }
    KedoVector3 GetScale() override { return scale; }
    KedoColor GetColor() override { return {255, 255, 255, 255}; }
    const KedoVector4& GetDimensions() const override { return dims; }
    float distance = 0.0f;
    KedoVector3 scale{1.0f, 1.0f, 1.0f};
    KedoVector4 dims{1.0f, 1.0f, 1.0f, 1.7f};
};

class TestShape : public KedoTxLightShape {
public:
    TestShape() : KedoTxLightShape(77) {}
    KedoTxLight* Build(KedoUnknown&) override { return new (false) TestLight(this); }
    void Init(KedoVideo*) override { ++inits; }
    KedoSurface* GetAttenuationMap() override { return nullptr; }
    KedoSurface* GetLightMap() override { return nullptr; }
    int inits = 0;
};

TestShape& Shape() {
    static TestShape shape;
    return shape;
}

int Count(KedoTxLight::LightList& list) {
    return list.GetCount();
}

class TxLightTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        camera = MakeTestCamera();
        light = static_cast<TestLight*>(KedoTxLightShape::Build(77, *camera));
    }
    void TearDown() override {
        light->Release();
        camera->Release();
    }
    KedoCamera* camera = nullptr;
    TestLight* light = nullptr;
};

TEST_F(TxLightTest, ShapesBuildLightsOfTheirKind) {
    Shape();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetShape(), &Shape());
    EXPECT_EQ(KedoTxLightShape::Build(78, *camera), nullptr);
    const int before = Shape().inits;
    KedoTxLight::InitTxLights(nullptr);
    EXPECT_EQ(Shape().inits, before + 1);
}

TEST_F(TxLightTest, VisibleWithinRangeAndInView) {
    light->SetEnable(true);
    light->SetPosition(KedoVector3(0, 0, 400.0f));
    KedoTxLight::SetCamera(camera);
    EXPECT_TRUE(light->IsVisible());
    EXPECT_EQ(KedoTxLight::s_Camera, camera);
    light->SetPosition(KedoVector3(0, 0, 400.1f));
    KedoTxLight::SetCamera(camera);
    EXPECT_FALSE(light->IsVisible());
    light->SetPosition(KedoVector3(0, 0, -50.0f)); // behind the eye
    KedoTxLight::SetCamera(camera);
    EXPECT_FALSE(light->IsVisible());
    // The camera's scene start does the same.
    light->SetPosition(KedoVector3(0, 0, 50.0f));
    camera->BeginScene();
    EXPECT_TRUE(light->IsVisible());
}

TEST_F(TxLightTest, ActiveBelowTheScaledThreshold) {
    light->SetEnable(true);
    light->SetPosition(KedoVector3(0, 0, 50.0f));
    KedoTxLight::SetCamera(camera);
    light->scale = KedoVector3(1, 1, 2);
    KedoSphere sphere;
    light->distance = 0.49f;
    KedoTxLight::SetActive(&sphere);
    EXPECT_TRUE(light->IsActive());
    light->distance = 0.5f;
    KedoTxLight::SetActive(&sphere);
    EXPECT_FALSE(light->IsActive());
}

TEST_F(TxLightTest, DisablingLeavesEveryList) {
    light->SetEnable(true);
    light->SetVisible(true);
    light->SetActive(true);
    EXPECT_EQ(Count(KedoTxLight::GetActiveList()), 1);
    light->SetEnable(false);
    EXPECT_FALSE(light->IsVisible());
    EXPECT_FALSE(light->IsActive());
    EXPECT_EQ(Count(KedoTxLight::GetEnabledList()), 0);
    EXPECT_EQ(Count(KedoTxLight::GetVisibleList()), 0);
    EXPECT_EQ(Count(KedoTxLight::GetActiveList()), 0);
    // A light destroyed while active leaves the lists too.
    TestLight* other = static_cast<TestLight*>(KedoTxLightShape::Build(77, *camera));
    other->SetEnable(true);
    other->SetVisible(true);
    other->SetActive(true);
    other->Release();
    EXPECT_EQ(Count(KedoTxLight::GetActiveList()), 0);
    EXPECT_EQ(Count(KedoTxLight::GetEnabledList()), 0);
}

} // namespace

// The shape registers at start-up, as real shapes do.
static TestShape& gShapeAtStartup = Shape();
