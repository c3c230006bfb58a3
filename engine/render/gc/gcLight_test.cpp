/*
 * Checks how the console light takes and returns hardware slots, how the enabled set is kept, and
 * what reaches the graphics state's light table. Lights are made through the fixture, switched
 * with SetActive or SetEnable, and read back through their getters or gx::GetState. The active
 * list, the enabled list and the lit mask are static, so a test must leave them empty for the
 * next; TearDown releases the lights and checks this. A light has to be positioned and active
 * before the camera sets its view, since that step does the loading.
 */
#include "engine/render/gc/gcLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KedoQuaternion.h"
#include "engine/render/gc/gcConsoleFixture_test.h"

namespace gx = host::gx;

namespace {

class LightTest : public ConsoleTest {
protected:
    void TearDown() override {
        for (gcLight* l : lights) l->Release();
        EXPECT_EQ(gcLight::GetActiveList().count, 0);
        EXPECT_EQ(gcLight::GetEnabledList().count, 0);
        EXPECT_EQ(gcLight::GetLitMask(), 0u);
        ConsoleTest::TearDown();
    }
    // The fixture keeps the reference to each light, in order of making, so lights[i] is light
    // number i + 1. A new light is neither active nor enabled.
    gcLight* Make(uint32_t type, float r = 1.0f, float g = 1.0f, float b = 1.0f, float range = 30.0f) {
        KedoLightDescriptor desc{};
        desc.type = type;
        desc.range = range;
        desc.color[0] = r;
        desc.color[1] = g;
        desc.color[2] = b;
        desc.color[3] = 1.0f;
        lights.push_back(new (false) gcLight(desc));
        return lights.back();
    }
    // Index of a hardware slot id (1, 2, 4 ...) in the state's light table.
    static int Slot(uint32_t id) {
        // Counts shifts until the bit matches: id 4 gives 2. The id must have exactly one bit set,
        // so the light has to be active; 0 would match no shift.
        int i = 0;
        while ((1u << i) != id) ++i;
        return i;
    }
    std::vector<gcLight*> lights;
};

TEST_F(LightTest, SlotsAreHandedOutAndTheLastFreedIsTakenNext) {
    gcLight* a = Make(KEDO_LIGHT_POINT);
    gcLight* b = Make(KEDO_LIGHT_POINT);
    gcLight* c = Make(KEDO_LIGHT_POINT);
    gcLight* d = Make(KEDO_LIGHT_POINT);
    EXPECT_EQ(gcLight::GetLitMask(), 0u);
    a->SetActive(true);
    b->SetActive(true);
    c->SetActive(true);
    EXPECT_EQ(a->GetLightId(), 1u);
    EXPECT_EQ(b->GetLightId(), 2u);
    EXPECT_EQ(c->GetLightId(), 4u);
    EXPECT_EQ(gcLight::GetLitMask(), 7u);
    b->SetActive(false);
    EXPECT_EQ(gcLight::GetLitMask(), 5u);
    d->SetActive(true);
    // b's slot 2 is reused although slot 8 has not been handed out yet.
    EXPECT_EQ(d->GetLightId(), 2u);
    // A reference to the live list, so the count read again below shows later changes.
    const gcLight::ActiveList& active = gcLight::GetActiveList();
    ASSERT_EQ(active.count, 3);
    EXPECT_EQ(active.lights[0], a);
    // c has moved up into the gap b left; d stands last by activation order although its slot is
    // lower than c's.
    EXPECT_EQ(active.lights[1], c);
    EXPECT_EQ(active.lights[2], d);

    // Activating an active light takes no second slot.
    a->SetActive(true);
    EXPECT_EQ(active.count, 3);
    EXPECT_EQ(gcLight::GetLitMask(), 7u);
}

TEST_F(LightTest, ANinthActiveLightIsRefused) {
    for (int i = 0; i < 9; ++i) Make(KEDO_LIGHT_POINT)->SetActive(true);
    EXPECT_EQ(gcLight::GetActiveList().count, 8);
    EXPECT_EQ(gcLight::GetLitMask(), 0xFFu);
    EXPECT_FALSE(lights[8]->GetActive());
    EXPECT_EQ(lights[8]->GetLightId(), 0u);
    // Once a slot is free the ninth light can have it.
    lights[3]->SetActive(false);
    lights[8]->SetActive(true);
    // lights[3] was the fourth to be activated and held 1 << 3 = 8, the only slot now free.
    EXPECT_EQ(lights[8]->GetLightId(), 8u);
}

TEST_F(LightTest, ActiveMaskFollowsTheLightingState) {
    Make(KEDO_LIGHT_POINT)->SetActive(true);
    EXPECT_EQ(GetActiveLightMask(), 1u);
    SetRenderState(kRenderStateLighting, 0);
    EXPECT_EQ(GetActiveLightMask(), 0u);
}

TEST_F(LightTest, EnabledSetHoldsEachLightOnceInAddressOrder) {
    gcLight* a = Make(KEDO_LIGHT_POINT);
    gcLight* b = Make(KEDO_LIGHT_SPOT);
    b->SetEnable(true);
    a->SetEnable(true);
    a->SetEnable(true);
    gcLight::EnabledList list = gcLight::GetEnabledList();
    ASSERT_EQ(list.count, 2);
    EXPECT_LT(list.lights[0], list.lights[1]);
    a->SetEnable(false);
    // The list comes by value with its count, so it has to be fetched again after a change.
    list = gcLight::GetEnabledList();
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.lights[0], b);
    EXPECT_TRUE(b->GetEnable());
    EXPECT_FALSE(a->GetEnable());
}

// The camera at (1, 2, 3) looking along +z: a world point p is at (-(p.x - 1), p.y - 2, -(p.z - 3))
// in view space.
class PlacedLightTest : public LightTest {
protected:
    void SetUp() override {
        LightTest::SetUp();
        camera->SetPosition(KedoVector3(1.0f, 2.0f, 3.0f));
    }
    static void ExpectNear(const float (&got)[3], float x, float y, float z) {
        EXPECT_NEAR(got[0], x, 1e-4f);
        EXPECT_NEAR(got[1], y, 1e-4f);
        EXPECT_NEAR(got[2], z, 1e-4f);
    }
};

TEST_F(PlacedLightTest, PointAndSpotLightsAreLoadedInViewSpace) {
    gcLight* point = Make(KEDO_LIGHT_POINT, 1.0f, 0.5f, 0.0f);
    point->SetPosition(KedoVector3(10.0f, 0.0f, 0.0f));
    gcLight* spot = Make(KEDO_LIGHT_SPOT, 0.2f, 0.2f, 0.2f, 30.0f);
    spot->SetPosition(KedoVector3(0.0f, 5.0f, 8.0f));
    point->SetActive(true);
    spot->SetActive(true);
    // Setting the view loads the active lights. Point: (-(10 - 1), 0 - 2, -(0 - 3)) = (-9, -2, 3);
    // spot: (-(0 - 1), 5 - 2, -(8 - 3)) = (1, 3, -5).
    camera->SetViewMatrix();

    const gx::State& s = gx::GetState();
    const gx::LightObj& p = s.lights[Slot(point->GetLightId())];
    ExpectNear(p.pos, -9.0f, -2.0f, 3.0f);
    EXPECT_EQ(p.color.r, 255);
    // 0.5 * 255 = 127.5, and the fraction is dropped, not rounded up.
    EXPECT_EQ(p.color.g, 127);
    EXPECT_EQ(p.color.b, 0);
    EXPECT_EQ(p.color.a, 255);

    const gx::LightObj& sp = s.lights[Slot(spot->GetLightId())];
    ExpectNear(sp.pos, 1.0f, 3.0f, -5.0f);
    gx::LightObj want{};
    // For a spot light the descriptor's range, 30 here, is the cutoff angle in degrees.
    gx::InitLightSpot(&want, 30.0f, gx::SP_FLAT);
    EXPECT_FLOAT_EQ(sp.a0, want.a0);
    EXPECT_FLOAT_EQ(sp.a1, want.a1);
    EXPECT_FLOAT_EQ(sp.a2, want.a2);
}

TEST_F(PlacedLightTest, ShadowTextureCamerasPlaceNoLights) {
    gcLight* point = Make(KEDO_LIGHT_POINT);
    point->SetPosition(KedoVector3(10.0f, 0.0f, 0.0f));
    point->SetActive(true);
    camera->SetFlags(KedoCamera::kFlagShadowTexture);
    camera->SetViewMatrix();
    // Slot id 1 is table entry 0; had the light been loaded, its position would read (-9, -2, 3).
    ExpectNear(gx::GetState().lights[0].pos, 0.0f, 0.0f, 0.0f);
}

TEST_F(PlacedLightTest, DirectionalLightsShineAlongTheirAxisFromFarAway) {
    // Placed away from the origin and turned so that its axis points down -y in the world.
    gcLight* sun = Make(KEDO_LIGHT_DIRECTIONAL);
    sun->SetPosition(KedoVector3(50.0f, 20.0f, 0.0f));
    sun->SetRotation(KedoQuaternion(0.70710678f, 0.0f, 0.0f, 0.70710678f));
    const KedoVector3 axis = sun->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    sun->SetActive(true);
    camera->SetViewMatrix();

    const gx::LightObj& l = gx::GetState().lights[Slot(sun->GetLightId())];
    // The axis in view space; the light sits far away against it.
    const float vx = -axis.x, vy = axis.y, vz = -axis.z;
    const float len = std::sqrt(l.pos[0] * l.pos[0] + l.pos[1] * l.pos[1] + l.pos[2] * l.pos[2]);
    ASSERT_GT(len, 1000.0f);
    EXPECT_NEAR(l.pos[0] / len, -vx, 1e-4f);
    EXPECT_NEAR(l.pos[1] / len, -vy, 1e-4f);
    EXPECT_NEAR(l.pos[2] / len, -vz, 1e-4f);
    EXPECT_FLOAT_EQ(l.a0, 0.0f);
    EXPECT_FLOAT_EQ(l.a1, 0.0f);
    EXPECT_FLOAT_EQ(l.a2, 1.0f);
    EXPECT_FLOAT_EQ(l.k0, 256.0f);
    EXPECT_FLOAT_EQ(l.k1, 0.0f);
    EXPECT_FLOAT_EQ(l.k2, -255.0f);
}

TEST_F(PlacedLightTest, InactiveLightsComputeButLoadNothing) {
    gcLight* point = Make(KEDO_LIGHT_POINT);
    point->SetPosition(KedoVector3(10.0f, 0.0f, 0.0f));
    host::mtx::Mtx view;
    gcBuildViewMatrix(camera, view);
    // Called directly because the pass over the lights visits active ones only; the result stays
    // in the light's own object, and table entry 0 keeps its zeros.
    point->SetProperties(view);
    ExpectNear(gx::GetState().lights[0].pos, 0.0f, 0.0f, 0.0f);
    ExpectNear(point->GetLightObj().pos, -9.0f, -2.0f, 3.0f);
}

} // namespace
