/*
 * Tests the portable light against a descriptor with several non-zero fields. A small driver
 * subclass counts SetProperties calls and reports itself enabled, which tells it apart from a
 * portable light once copied. The cases cover plain construction, CreateClone from a driver light,
 * and CloneFixUp called directly.
 */
#include "engine/scene/surfaces/KedoLight.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"

namespace {

KedoLightDescriptor Spot() {
    // Value-initialised so that the words not set below are zero, since the tests compare the
    // whole structure with memcmp.
    KedoLightDescriptor d{};
    d.type = KEDO_LIGHT_SPOT;
    d.range = 20.0f;
    d.firstAngle = 0.5f;
    d.secondAngle = 0.7f;
    d.color[0] = 1.0f;
    d.color[3] = 1.0f;
    d.secondColor[1] = 0.5f;
    d.constantAttenuation = 1.0f;
    d.quadraticAttenuation = 9.0f / 400.0f;
    // The last of the 22 words, non-zero so that a copy which stops short fails the comparison.
    d.spare[1] = 0xABCDu;
    return d;
}

// A driver's light: programs the hardware and answers for itself.
class DriverLight : public KedoLight {
public:
    using KedoLight::KedoLight;
    void SetProperties() override { ++programmed; }
    bool GetEnable() override { return true; }
    int programmed = 0;
};

class KedoLightTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
};

TEST_F(KedoLightTest, KeepsTheDescriptorAndAnswersAsAPortableLight) {
    const KedoLightDescriptor d = Spot();
    KedoLight* light = new (false) KedoLight(d);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetNameCRC(), CalcLowerCRC("light", 0));
    EXPECT_EQ(light->GetType(), uint32_t(KEDO_LIGHT_SPOT));
    EXPECT_EQ(std::memcmp(&light->GetDescriptor(), &d, sizeof d), 0);
    EXPECT_FALSE(light->GetEnable());
    EXPECT_FALSE(light->GetActive());
    const KedoVector3 dir = light->GetDirection();
    EXPECT_EQ(dir.x, 0.0f);
    EXPECT_EQ(dir.y, 0.0f);
    EXPECT_EQ(dir.z, 0.0f);
    // Its type is the scene object's.
    EXPECT_EQ(light->GetTypeID(), KedoObject::rtti);
    EXPECT_EQ(light->GetPosition().x, 0.0f);
    EXPECT_EQ(light->GetGeometry(), nullptr);
    light->Release();
}

TEST_F(KedoLightTest, CloneOfADriverLightIsAPortableLightWithTheSameWords) {
    const KedoLightDescriptor d = Spot();
    DriverLight* source = new (false) DriverLight(d);
    source->SetPosition(KedoVector3(1.0f, 2.0f, 3.0f));
    auto* copy = static_cast<KedoLight*>(source->CreateClone(false));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetEnable()) << "the copy should be of the portable class";
    EXPECT_EQ(copy->GetType(), d.type);
    EXPECT_EQ(std::memcmp(&copy->GetDescriptor(), &d, sizeof d), 0);
    EXPECT_EQ(copy->GetPosition().z, 3.0f);
    // CreateClone copy-constructs and does not program either light; that is left to CloneFixUp.
    EXPECT_EQ(source->programmed, 0);
    copy->Release();
    source->Release();
}

TEST_F(KedoLightTest, CloneFixUpProgramsTheLight) {
    DriverLight* source = new (false) DriverLight(Spot());
    DriverLight* target = new (false) DriverLight(Spot());
    // The base fix-up calls SetProperties virtually, so the override counts it on the target
    // alone.
    target->CloneFixUp(*source);
    EXPECT_EQ(target->programmed, 1);
    EXPECT_EQ(source->programmed, 0);
    target->Release();
    source->Release();
}

} // namespace
