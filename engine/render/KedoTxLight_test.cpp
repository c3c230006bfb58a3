/*
 * Checks the enabled, visible and active light lists in two parts. The first takes a light whose
 * distance and scale are set by hand through enabling, the camera's visibility pass and the choice
 * of active lights. The second places many lights in the world and, for each sphere drawn, works
 * out the expected active list by plain measuring before KedoTxLight::SetActive changes the real
 * one, then demands the same lights in the same order. The lists are shared by the whole program,
 * so each fixture releases its lights before the next test.
 */
#include "engine/render/KedoTxLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoTxLightShape.h"
#include "engine/render/RenderFakes_test.h"

namespace {

// Ignores the sphere and answers a preset distance. It gives no distance bound, so the choice
// measures it for every sphere, and a test can change distance or scale between calls without
// MeasureChanged.
class TestLight : public KedoTxLight {
public:
    explicit TestLight(KedoTxLightShape* shape) : KedoTxLight(shape) {}
    float GetDistance(const KedoSphere&, KedoCamera*) override { return distance; }
    KedoVector3 GetScale() override { return scale; }
    KedoColor GetColor() override { return {255, 255, 255, 255}; }
    const KedoVector4& GetDimensions() const override { return dims; }
    float distance = 0.0f;
    KedoVector3 scale{1.0f, 1.0f, 1.0f};
    // SetCamera turns x, y and z into the size of the light's box and takes w as its radius.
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

// The shape is built, and so registered under kind 77, on the first call. The static reference at
// the end of the file makes that call before the tests run, so the fixture's Build finds it.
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
    // The count is compared with its earlier value because Init may already have run on this
    // shape, which lives across tests.
    const int before = Shape().inits;
    KedoTxLight::InitTxLights(nullptr);
    EXPECT_EQ(Shape().inits, before + 1);
}

TEST_F(TxLightTest, VisibleWithinRangeAndInView) {
    light->SetEnable(true);
    // The range check rejects only distances greater than 400, so a light at exactly 400 goes on
    // to the view test, while 400.1 is turned away.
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
    // The threshold is the largest of 0.5 / 1, 0.5 / 1 and 1 / 2, which is 0.5. The comparison is
    // strict: 0.49 makes the light active and 0.5 does not.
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
    // Visibility and activity are set directly, without a camera pass or a sphere, to put the
    // light in all three lists at once.
    light->SetVisible(true);
    light->SetActive(true);
    EXPECT_EQ(Count(KedoTxLight::GetActiveList()), 1);
    // SetEnable(false) clears visibility and activity before leaving the enabled list, so one call
    // has to empty all three.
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
    // Dropping the last reference runs the KedoTxLight destructor, which takes the light out of
    // the lists itself; otherwise they would keep a dangling pointer.
    other->Release();
    EXPECT_EQ(Count(KedoTxLight::GetActiveList()), 0);
    EXPECT_EQ(Count(KedoTxLight::GetEnabledList()), 0);
}

// A light that measures as the game's capsule does, from its world matrix, reaching `reach` (its
// threshold); with `bounded` it gives the bound the choice uses to pass over it.
class PlacedLight : public KedoTxLight {
public:
    explicit PlacedLight(KedoTxLightShape* shape) : KedoTxLight(shape) {}
    float GetDistance(const KedoSphere& sphere, KedoCamera*) override {
        // Counted here and not in Distance, which Expected also calls, so `measured` shows just
        // how often the code under test measured the light.
        ++measured;
        return Distance(sphere);
    }
    float Distance(const KedoSphere& sphere) const {
        // The centre is taken into the light's own space, so its length there is the distance from
        // the light's origin; the sphere's radius is then subtracted.
        const KedoVector4 l = GetWorldMatrix().Inverse().TransformVector(sphere.position);
        return std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z) - sphere.radius;
    }
    // Chosen so that all three threshold terms equal reach: a reach of 5 gives a scale of 0.1,
    // 0.1, 0.2, and 0.5 / 0.1, 0.5 / 0.1 and 1 / 0.2 are each 5.
    KedoVector3 GetScale() override { return {0.5f / reach, 0.5f / reach, 1.0f / reach}; }
    KedoColor GetColor() override { return {255, 255, 255, 255}; }
    bool GetDistanceBound(KedoVector3& point, float& factor) override {
        if (!bounded) return false;
        point = GetWorldMatrix().position;
        factor = 1.0f; // a rotation stretches nothing
        return true;
    }
    void SetReach(float r) {
        reach = r;
        // The choice table keeps each bounded light's threshold, so without this call it would go
        // on using the old reach.
        MeasureChanged();
    }
    float Threshold() {
        const KedoVector3 s = GetScale();
        return std::max({0.5f / s.x, 0.5f / s.y, 1.0f / s.z});
    }
    float reach = 5.0f;
    bool bounded = true;
    int measured = 0;
};

std::vector<KedoTxLight*> ActiveOrder() {
    std::vector<KedoTxLight*> out;
    for (auto* node = KedoTxLight::GetActiveList().GetFirst(); node; node = node->GetNext())
        out.push_back(node->GetValue());
    return out;
}

// What measuring every visible light in list order makes of the active list.
std::vector<KedoTxLight*> Expected(const std::vector<KedoTxLight*>& before, const KedoSphere& sphere) {
    // Starting from the earlier list matters for order: lights that stay on keep their place and
    // new ones join the end. With A, B active, A, B, C visible and a sphere reaching B and C, the
    // result is B, C. A light that is active but not visible is left as it was.
    std::vector<KedoTxLight*> list = before;
    for (auto* node = KedoTxLight::GetVisibleList().GetFirst(); node; node = node->GetNext()) {
        // The cast holds only while every visible light is a PlacedLight, so no other kind may be
        // left in the list by an earlier test.
        auto* light = static_cast<PlacedLight*>(node->GetValue());
        const bool on = light->Distance(sphere) < light->Threshold();
        const auto at = std::find(list.begin(), list.end(), light);
        if (on && at == list.end()) list.push_back(light);
        if (!on && at != list.end()) list.erase(at);
    }
    return list;
}

KedoSphere SphereAt(const KedoVector3& c, float radius) {
    KedoSphere sphere;
    sphere.position = KedoVector4(c, 1.0f);
    sphere.radius = radius;
    return sphere;
}

class TxLightChoiceTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        parents[0] = new (false) KedoObject("carrier");
        parents[1] = new (false) KedoObject("carrier");
    }
    void TearDown() override {
        for (PlacedLight* light : lights) light->Release();
        for (KedoObject* parent : parents)
            if (parent) parent->Release();
    }
    PlacedLight* Add(const KedoVector3& at, float reach, bool bounded) {
        auto* light = new (false) PlacedLight(&Shape());
        light->SetPosition(at);
        // Set without MeasureChanged, which is enough here because SetVisible(true) below changes
        // the stamp and forces the table to be rebuilt.
        light->reach = reach;
        light->bounded = bounded;
        light->SetEnable(true);
        light->SetVisible(true);
        lights.push_back(light);
        return light;
    }
    // Draws the sphere and checks the active list against measuring every light.
    void Draw(const KedoSphere& sphere, const char* what) {
        // Must come before SetActive, since the expected list is derived from the active list as
        // it stood before the draw.
        const std::vector<KedoTxLight*> expected = Expected(ActiveOrder(), sphere);
        KedoTxLight::SetActive(&sphere);
        ASSERT_EQ(ActiveOrder(), expected) << what;
        // The flag is checked as well as the list, for hidden lights too, so the two cannot drift
        // apart.
        for (KedoTxLight* light : lights)
            ASSERT_EQ(light->IsActive(), std::find(expected.begin(), expected.end(), light) != expected.end())
                << what;
    }

public: // the changes between draws reach in
    // A light hung on the carrier, or null.
    PlacedLight* OnCarrier(int carrier) const {
        // Without the check for a null carrier, a destroyed one would match every light that has
        // no parent. Among several lights on a carrier, the earliest added is answered.
        for (PlacedLight* light : lights)
            if (parents[carrier] && light->GetParent() == parents[carrier]) return light;
        return nullptr;
    }
    std::vector<PlacedLight*> lights;
    KedoObject* parents[2] = {};
};

KedoQuaternion Turned(float angle, const KedoVector3& axis) {
    const KedoVector3 a = Normalize(axis);
    // A quaternion holds half the angle: a turn of 0.7 about y gives y = sin 0.35, about 0.343,
    // and w = cos 0.35, about 0.939.
    const float s = std::sin(angle * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f)};
}

// Lights scattered and grouped on carriers, spheres thrown at them (many right at a light's
// threshold), and between the draws every kind of change that moves a light or its reach. After
// each draw the active list must be the one of measuring every light: same lights, same order.
TEST_F(TxLightChoiceTest, ChoiceMatchesMeasuringEveryLight) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> across(-60.0f, 60.0f), unit(-1.0f, 1.0f), angle(-3.0f, 3.0f);
    parents[0]->SetPosition(KedoVector3(10.0f, 0.0f, 5.0f));
    parents[1]->SetPosition(KedoVector3(4000.0f, -20.0f, 7000.0f)); // far out, where rounding is coarse
    parents[1]->SetRotation(Turned(0.7f, KedoVector3(0.0f, 1.0f, 0.0f)));
    // Lights 3, 10, 17, 24, 31 and 38 give no bound. Lights 1, 11, 21 and 31 hang on the first
    // carrier and 6, 16, 26 and 36 on the second, so light 31 is both unbounded and carried.
    for (int i = 0; i < 40; ++i) {
        PlacedLight* light = Add(KedoVector3(across(rng), across(rng) * 0.2f, across(rng)),
                                 2.0f + 8.0f * std::fabs(unit(rng)), i % 7 != 3);
        // Adding 2 keeps the axis's z at 1 or more, so Normalize never gets a zero vector.
        light->SetRotation(Turned(angle(rng), KedoVector3(unit(rng), unit(rng), unit(rng) + 2.0f)));
        if (i % 5 == 1) light->Attach(parents[i % 10 == 1 ? 0 : 1]);
    }

    // The changes made between draws, in turn; each answers a light it moved (or null), which the
    // next draws aim at.
    using Change = PlacedLight* (*)(TxLightChoiceTest&, std::mt19937&);
    static const struct {
        const char* what;
        Change change;
    } kChanges[] = {
        {"nothing", [](TxLightChoiceTest&, std::mt19937&) -> PlacedLight* { return nullptr; }},
        {"a light moved",
         [](TxLightChoiceTest& t, std::mt19937& r) {
             PlacedLight* l = t.lights[r() % t.lights.size()];
             l->SetPosition(l->GetPosition() + KedoVector3(30.0f, 0.0f, -20.0f));
             return l;
         }},
        {"a light turned",
         [](TxLightChoiceTest& t, std::mt19937&) {
             // Turning moves a light on a carrier only through the carrier; a light turned about
             // its own origin reaches the same sphere.
             PlacedLight* l = t.OnCarrier(0);
             if (l) t.parents[0]->SetRotation(Turned(1.1f, KedoVector3(1.0f, 1.0f, 0.0f)));
             return l;
         }},
        {"a carrier moved",
         [](TxLightChoiceTest& t, std::mt19937&) {
             t.parents[0]->SetPosition(t.parents[0]->GetPosition() + KedoVector3(0.0f, 0.0f, 25.0f));
             return t.OnCarrier(0);
         }},
        {"a carrier placed by matrix",
         [](TxLightChoiceTest& t, std::mt19937&) {
             KedoMatrix m(Turned(0.4f, KedoVector3(0.0f, 0.0f, 1.0f)), KedoVector3(-80.0f, 1.0f, 12.0f));
             t.parents[0]->SetObjectMatrix(m);
             return t.OnCarrier(0);
         }},
        {"a carrier scaled",
         [](TxLightChoiceTest& t, std::mt19937&) {
             t.parents[0]->Scale(1.5f);
             return t.OnCarrier(0);
         }},
        {"a light taken off its carrier",
         [](TxLightChoiceTest& t, std::mt19937&) {
             PlacedLight* l = t.OnCarrier(1);
             // Once the second carrier is destroyed or empty, the change falls back to the first,
             // so it still has work in later passes.
             if (!l) l = t.OnCarrier(0);
             if (l) l->Detach();
             return l;
         }},
        {"a light put on a carrier",
         [](TxLightChoiceTest& t, std::mt19937& r) {
             PlacedLight* l = t.lights[r() % t.lights.size()];
             // The cast gives both returns the same type, which a lambda without a declared return
             // type requires.
             if (l->GetParent()) return static_cast<PlacedLight*>(nullptr);
             l->Attach(t.parents[1] ? t.parents[1] : t.parents[0]);
             return l;
         }},
        {"a reach changed",
         [](TxLightChoiceTest& t, std::mt19937& r) {
             PlacedLight* l = t.lights[r() % t.lights.size()];
             l->SetReach(l->reach * 2.5f);
             return l;
         }},
        {"a light hidden and shown again",
         [](TxLightChoiceTest& t, std::mt19937& r) {
             PlacedLight* l = t.lights[r() % t.lights.size()];
             // A light shown again joins the end of the visible list, so this changes the
             // measuring order as well as the set of lights.
             l->SetVisible(!l->IsVisible());
             return l;
         }},
        {"a hidden light made active by hand",
         [](TxLightChoiceTest& t, std::mt19937&) {
             for (PlacedLight* l : t.lights)
                 if (!l->IsVisible()) {
                     // Such a light is in the active list but has no row in the table. The choice
                     // must leave it alone, even though its mChoiceSlot may still name a row that
                     // now belongs to another light.
                     l->SetActive(true);
                     return l;
                 }
             return static_cast<PlacedLight*>(nullptr);
         }},
        {"a carrier destroyed under its lights",
         [](TxLightChoiceTest& t, std::mt19937&) {
             PlacedLight* l = t.OnCarrier(1);
             if (t.parents[1]) t.parents[1]->Release();
             // The null tells OnCarrier, the later changes and TearDown that this carrier is gone.
             t.parents[1] = nullptr;
             return l;
         }},
    };

    int step = 0;
    // Twelve changes over 72 rounds make six passes, with 30 spheres after each change, 2160 draws
    // in all.
    for (int round = 0; round < 72; ++round) {
        const auto& change = kChanges[round % std::size(kChanges)];
        PlacedLight* moved = change.change(*this, rng);
        for (int i = 0; i < 30; ++i, ++step) {
            // The first ten draws aim at the light just changed, where a table that was not
            // rebuilt would show; the rest pick lights at random.
            PlacedLight* target = moved && i < 10 ? moved : lights[rng() % lights.size()];
            const KedoVector3 at = target->GetWorldPosition();
            const KedoVector3 dir = Normalize(KedoVector3(unit(rng), unit(rng), unit(rng) + 0.01f));
            const float radius = 0.5f + 3.0f * std::fabs(unit(rng));
            // Every third sphere sits right on the light's threshold; the others anywhere near.
            const float along = step % 3 == 0 ? target->Threshold() + radius : 30.0f * std::fabs(unit(rng));
            // On the threshold the outcome hangs on rounding: with a reach of 5 and a radius of 2
            // the centre is 7 away and measures 7 - 2 = 5. The choice must not pass over such a
            // light by its bound unless plain measuring would also leave it inactive.
            Draw(SphereAt(at + dir * along, radius), change.what);
            // A failed ASSERT inside Draw returns only from Draw, so the loop has to stop itself.
            if (HasFatalFailure()) return;
        }
    }
}

// Spheres the choice cannot reason about are measured against every light, as before.
TEST_F(TxLightChoiceTest, UnusualSpheresAreMeasuredAgainstEveryLight) {
    Add(KedoVector3(0.0f, 0.0f, 0.0f), 5.0f, true);
    Add(KedoVector3(50.0f, 0.0f, 0.0f), 5.0f, true);
    // Its z is beyond the table's limit of 1e7, so this light goes among the unbounded rows
    // although it offers a bound.
    Add(KedoVector3(0.0f, 0.0f, 2e7f), 5.0f, true);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A centre or radius that is not finite or exceeds 1e7 makes Choose give up before using the
    // table. Zero and negative radii stay with the table: at radius -1 the first light measures 2
    // + 1 = 3, below 5. An infinite radius activates every light, and a NaN one none, since
    // comparisons with NaN are false.
    const struct {
        const char* what;
        KedoVector3 centre;
        float radius;
    } kCases[] = {
        {"plain", {1.0f, 0.0f, 0.0f}, 1.0f},           {"infinite radius", {1.0f, 0.0f, 0.0f}, inf},
        {"NaN radius", {1.0f, 0.0f, 0.0f}, nan},       {"negative radius", {2.0f, 0.0f, 0.0f}, -1.0f},
        {"radius 0", {2.0f, 0.0f, 0.0f}, 0.0f},        {"NaN centre", {nan, 0.0f, 0.0f}, 1.0f},
        {"infinite centre", {0.0f, -inf, 0.0f}, 1.0f}, {"huge centre", {0.0f, 0.0f, 2e7f + 1.0f}, 1.0f},
        {"huge radius", {0.0f, 0.0f, 100.0f}, 3e7f},   {"plain again", {49.0f, 0.0f, 0.0f}, 1.0f},
    };
    for (const auto& c : kCases) {
        Draw(SphereAt(c.centre, c.radius), c.what);
        if (HasFatalFailure()) return;
    }
}

// More lights in view than the choice lays out: every one is measured and the outcome is the same.
TEST_F(TxLightChoiceTest, CrowdsBeyondTheTableAreMeasuredOneByOne) {
    // With 300 visible lights against 256 rows, no table is made and each draw takes the plain
    // loop. They stand in 15 rows of 20, 3 apart, so a sphere of radius 1 reaches those whose
    // centres are closer than 3.5.
    for (int i = 0; i < 300; ++i)
        Add(KedoVector3(float(i % 20) * 3.0f, 0.0f, float(i / 20) * 3.0f), 2.5f, true);
    for (int i = 0; i < 40; ++i) {
        Draw(SphereAt(KedoVector3(float(i) * 1.3f, 0.5f, float(i % 9) * 4.1f), 1.0f), "crowd");
        if (HasFatalFailure()) return;
    }
    lights.back()->SetVisible(false);
    // With the last light hidden above, this leaves 199 visible, so the next draw can build the
    // table and has to carry on from the active list the plain loop left.
    for (int i = 0; i < 100; ++i) lights[size_t(i)]->SetVisible(false);
    Draw(SphereAt(KedoVector3(30.0f, 0.0f, 30.0f), 2.0f), "fewer than the table holds");
}

// A light that gives a bound is not measured for spheres far beyond it; one without is.
TEST_F(TxLightChoiceTest, FarLightsAreNotMeasured) {
    PlacedLight* near = Add(KedoVector3(0.0f, 0.0f, 0.0f), 5.0f, true);
    PlacedLight* far = Add(KedoVector3(200.0f, 0.0f, 0.0f), 5.0f, true);
    PlacedLight* unbounded = Add(KedoVector3(-200.0f, 0.0f, 0.0f), 5.0f, false);
    // The sphere moves from x = 0 to 4.5, where the near light measures at most 4.5 - 1 = 3.5,
    // below its reach of 5. The search window extends about 6 to each side of the sphere, far
    // short of the light at 200.
    for (int i = 0; i < 10; ++i)
        Draw(SphereAt(KedoVector3(0.5f * float(i), 0.0f, 0.0f), 1.0f), "near the first");
    EXPECT_EQ(near->measured, 10);
    EXPECT_EQ(far->measured, 0);
    EXPECT_EQ(unbounded->measured, 10);
    EXPECT_TRUE(near->IsActive());
}

} // namespace

// The shape registers at start-up, as real shapes do.
static TestShape& gShapeAtStartup = Shape();
