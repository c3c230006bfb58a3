// Lens-flare coronas: "LensFlare.odf" as read, its bad forms, the console switch and where the
// blooms go on the screen.
#include "game/environment/sky/CoronaFeature.h"

#include "engine/config/ConsoleOutput.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/app/AppTestFixture_test.h"
#include "game/app/GameFeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CoronaTest : public AppTest {
protected:
    // The frame step the console's switch takes out and puts back, as the game registers it.
    void SetUp() override {
        AppTest::SetUp();
        // SetEnable wouldn't add it, because the feature already counts as enabled.
        GameFeature::SubmitAdd(CoronaFeature::kHookKey, CoronaFeature::Submit);
    }
    void TearDown() override {
        CoronaFeature::Cleanup();
        // The switch is static and would carry over into the next test, so one that left the
        // corona off is undone here.
        CoronaFeature::SetEnable(true);
        AppTest::TearDown();
    }
    // Text for a file with n bloom sections, each a tenth further from the light: Blooms(2) gives
    // locations 0.9 and 0.8.
    static std::string Blooms(int n) {
        std::string text = "[CoronaClass]\nNumBloom = " + std::to_string(n) + "\n";
        for (int i = 1; i <= n; ++i)
            text += "[Bloom" + std::to_string(i) + "]\nLocation = " + std::to_string(1.0f - 0.1f * float(i)) +
                    "\n";
        return text;
    }
};

// A device whose active lights are the test's.
class LightVideo : public NullVideo {
public:
    // Hands over no more than max lights, in list order, and ignores the sphere Submit has set.
    int GetActiveLights(KedoLight** out, int max) override {
        int n = 0;
        for (; n < int(lights.size()) && n < max; ++n) out[n] = lights[size_t(n)];
        return n;
    }
    std::vector<KedoLight*> lights;
};

// With constant attenuation 1 and the other terms zero, the divisor is 1 at any distance, so
// expected colours don't depend on where the light stands.
KedoLightDescriptor Light(uint32_t type, float r, float g, float b) {
    KedoLightDescriptor d{};
    d.type = type;
    d.color[0] = r, d.color[1] = g, d.color[2] = b, d.color[3] = 1.0f;
    d.constantAttenuation = 1.0f;
    return d;
}

// A camera at the origin looking along +z, and lights placed or aimed by the test.
class CoronaLightTest : public CoronaTest {
protected:
    void SetUp() override {
        CoronaTest::SetUp();
        // Two items, a halo and one bloom at -1, so each light that passes yields two quads. No
        // textures are named.
        Put("LensFlare.odf", "[CoronaClass]\nScale = 0.5\nColor = 200 100 50 255\nNumBloom = 1\n"
                             "[Bloom1]\nLocation = -1\nScale = 0.1\nColor = 100 100 100 255\n");
        StartWorlds();
        video = new (false) LightVideo;
        camera = new (false) KedoCamera(640, 480, 1.0f, 2000.0f, 1.5707964f, 1.0f);
        camera->SetZoom(1.5707964f, 1.0f, 2000.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        // A fatal failure here keeps the test body from running against an empty item list.
        ASSERT_TRUE(CoronaFeature::Load("LensFlare.odf"));
    }
    void TearDown() override {
        // The ray test is a static pointer and would otherwise stay installed for later tests.
        CoronaFeature::sRayTest = nullptr;
        // The fixture holds the reference from each light's creation. The list lives in the video
        // object, so that is released after the lights.
        for (KedoLight* l : video->lights) l->Release();
        camera->Release();
        video->Release();
        CoronaTest::TearDown();
    }
    // Builds the light's axes from a unit-length aim. For aim (0, 0, 1), right comes out as (1, 0,
    // 0) and up as (0, 1, 0). The light joins the device's list, and the fixture releases it
    // later.
    KedoLight* Add(const KedoLightDescriptor& d, const KedoVector3& at, const KedoVector3& aim) {
        KedoLight* light = new (false) KedoLight(d);
        KedoMatrix m;
        m.front = KedoVector4(aim, 0.0f);
        m.right = KedoVector4(Normalize(CrossProduct(KedoVector3(0.0f, 1.0f, 0.0f), aim)), 0.0f);
        // Close to vertical, the cross product with the y axis shrinks towards zero and gives no
        // usable direction, so a fixed right axis takes its place.
        if (std::fabs(aim.y) > 0.9f) m.right = KedoVector4(1.0f, 0.0f, 0.0f, 0.0f);
        m.up = KedoVector4(CrossProduct(aim, m.right), 0.0f);
        m.position = KedoVector4(at, 1.0f);
        light->SetObjectMatrix(m);
        video->lights.push_back(light);
        return light;
    }
    // Even eight lights with two items each need only 16 of the 64 quads, so capacity never cuts
    // these tests short.
    int Quads() { return CoronaFeature::Submit(camera, nullptr, quads, 64); }

    LightVideo* video = nullptr;
    KedoCamera* camera = nullptr;
    CoronaFeature::Quad quads[64];
};

} // namespace

// Each case meets one of ViewPoint's exits: the near limit (z of -50 and 0.05 are both under 0.1),
// a side plane (x of 500 at depth 50) or an unsupported type. A directional light is judged by its
// aim alone: shining along -z it is placed at z = 1024, along +z at -1024.
TEST_F(CoronaLightTest, OnlyPointAndDirectionalLightsInViewGetACorona) {
    const KedoVector3 ahead(0.0f, 0.0f, 1.0f), back(0.0f, 0.0f, -1.0f);
    struct Case {
        const char* what;
        uint32_t type;
        KedoVector3 at, aim;
        int quads;
    } cases[] = {
        {"a point light ahead", KEDO_LIGHT_POINT, {0, 0, 50}, ahead, 2},
        {"a point light behind the camera", KEDO_LIGHT_POINT, {0, 0, -50}, ahead, 0},
        {"a point light just in front of the eye", KEDO_LIGHT_POINT, {0, 0, 0.05f}, ahead, 0},
        {"a point light far off to the side", KEDO_LIGHT_POINT, {500, 0, 50}, ahead, 0},
        {"the sun shining towards the camera", KEDO_LIGHT_DIRECTIONAL, {0, 0, 0}, back, 2},
        {"the sun at the camera's back", KEDO_LIGHT_DIRECTIONAL, {0, 0, 0}, ahead, 0},
        {"a spot light ahead", KEDO_LIGHT_SPOT, {0, 0, 50}, back, 0},
    };
    for (const Case& c : cases) {
        // The previous case's light is released and taken off the list, so the count belongs to
        // one light and TearDown won't release it again.
        for (KedoLight* l : video->lights) l->Release();
        video->lights.clear();
        Add(Light(c.type, 1.0f, 1.0f, 1.0f), c.at, c.aim);
        EXPECT_EQ(Quads(), c.quads) << c.what;
    }
}

// Runs the same light twice, with the ray test's answer as the only difference.
TEST_F(CoronaLightTest, AHiddenLightGetsNoCorona) {
    Add(Light(KEDO_LIGHT_POINT, 1.0f, 1.0f, 1.0f), {0, 0, 50}, {0, 0, 1});
    // Static because sRayTest is a plain function pointer, which a capturing lambda cannot become.
    static bool blocked;
    static KedoVector3 from, to;
    CoronaFeature::sRayTest = [](const KedoObject*, const KedoVector3& a, const KedoVector3& b) {
        from = a, to = b;
        return blocked;
    };
    blocked = false;
    EXPECT_EQ(Quads(), 2);
    // The ray runs from the light back to the eye.
    EXPECT_NEAR(from.z, 50.0f, 1e-3f);
    // The camera stands at the origin, so the ray ends at zero.
    EXPECT_NEAR(to.z, 0.0f, 1e-3f);
    blocked = true;
    EXPECT_EQ(Quads(), 0);
}

// Ten lights stand in line at depths 50 to 59, all in view and with no ray test, so the limit of
// eight is the only thing that can drop any.
TEST_F(CoronaLightTest, AtMostEightLightsAreTaken) {
    for (int i = 0; i < 10; ++i)
        Add(Light(KEDO_LIGHT_POINT, 1.0f, 1.0f, 1.0f), {0, 0, 50.0f + float(i)}, {0, 0, 1});
    EXPECT_EQ(Quads(), 2 * CoronaFeature::kMaxLights);
}

TEST_F(CoronaLightTest, TheHaloSitsOnTheLightAndTheBloomMirrorsIt) {
    // Straight ahead: at the screen centre; off to the right and up it moves away from the centre.
    Add(Light(KEDO_LIGHT_POINT, 1.0f, 0.5f, 0.0f), {10, 5, 50}, {0, 0, 1});
    ASSERT_EQ(Quads(), 2);
    const float cx = camera->GetCentreX(), cy = camera->GetCentreY();
    EXPECT_NE(quads[0].x, cx);
    EXPECT_NE(quads[0].y, cy);
    // Location -1 puts the bloom as far beyond the centre as the halo is before it, on both axes.
    EXPECT_NEAR(quads[1].x - cx, cx - quads[0].x, 1e-3f);
    EXPECT_NEAR(quads[1].y - cy, cy - quads[0].y, 1e-3f);
    // Brightness 0.3 + 0.6 x 0.5 = 0.6: the halo's size is scaled by it, the bloom's colour is.
    const float brightness = 0.6f;
    EXPECT_NEAR(quads[0].halfWidth, 0.5f * brightness * camera->GetHalfWidth() * camera->GetScaleX(), 1e-3f);
    EXPECT_NEAR(quads[1].halfWidth, 0.1f * camera->GetHalfWidth() * camera->GetScaleX(), 1e-3f);
    // Submit turns the sign of the height, so the expected value is negative.
    EXPECT_NEAR(quads[0].halfHeight, -0.5f * brightness * camera->GetHalfHeight() * camera->GetScaleY(),
                1e-3f);
    // Attenuation 1: the halo takes the light's channels times its own.
    EXPECT_EQ(quads[0].colour.r, 200);
    // Half of the item's green: 0.5 x 100. Blue is 0 because the light has none.
    EXPECT_EQ(quads[0].colour.g, 50);
    EXPECT_EQ(quads[0].colour.b, 0);
    // Submit's fixed alpha, not the 255 in the file.
    EXPECT_EQ(quads[0].colour.a, 64);
    // The bloom's channels take the brightness as well: 100 x 0.6 = 60 for red and 0.5 x 100 x 0.6
    // = 30 for green.
    EXPECT_EQ(quads[1].colour.r, int(100.0f * brightness));
    EXPECT_EQ(quads[1].colour.g, int(50.0f * brightness));
}

// The cases share one running state, so their order matters: off, report, on, report. The hook
// change is measured against the count at the start, which is why the second case still expects
// -1.
TEST_F(CoronaTest, TheConsoleCommandSwitchesAndReportsTheState) {
    StartWorlds();
    CoronaFeature::Init();
    static std::vector<std::string> lines;
    // The writer takes no captures, hence the static list it appends to.
    ConsoleOutput::SetWriter([](const char* text, unsigned int) { lines.emplace_back(text); });
    const int hooks = GameFeature::Count(GameFeature::kSubmit);
    struct Case {
        const char* what;
        bool hasArg;
        int arg;
        bool on;
        int hookChange;
    } cases[] = {{"0 switches it off", true, 0, false, -1},
                 {"no argument only reports", false, 0, false, -1},
                 {"5 switches it on", true, 5, true, 0},
                 {"no argument while on", false, 0, true, 0}};
    for (const Case& c : cases) {
        // Removes the previous case's arguments; otherwise an old arg1 could still be found when
        // the case passes none.
        VarSys::DeleteItem("console.stack0");
        // The count includes the command itself, so one argument makes 2 and none makes 1.
        VarSys::CreateInteger("console.stack0.argc", c.hasArg ? 2 : 1, 0, 0, 100);
        if (c.hasArg) VarSys::CreateInteger("console.stack0.arg1", c.arg, 0, -100, 100);
        lines.clear();
        CoronaFeature::Process(CalcLowerCRC("corona.enable", 0));
        EXPECT_EQ(CoronaFeature::IsEnabled(), c.on) << c.what;
        EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks + c.hookChange) << c.what;
        // Exactly one line is expected whether the command switched the state or only reported it.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.on ? "corona: ON" : "corona: OFF"), std::string::npos) << c.what;
    }
    VarSys::DeleteItem("console.stack0");
    // Takes the writer out again so that later console output doesn't reach this test's list.
    ConsoleOutput::SetWriter(nullptr);
}

// Item 0 comes from the class section and items 1 to 3 from the numbered ones, in order. Bloom2
// also has channels outside a byte: 300 is held to 255 and -5 to 0.
TEST_F(CoronaTest, TheFileGivesTheHaloAndTheBlooms) {
    Put("LensFlare.odf", "[CoronaClass]\nHalo = \"lighthalo\"\nFlare = \"lightflare\"\nScale = 0.75\n"
                         "Color = 255 200 100 128\nNumBloom = 3\n"
                         "[Bloom1]\nTexture = \"bloom\"\nLocation = 0.5\nScale = 0.2\nColor = 10 20 30 40\n"
                         "[Bloom2]\nLocation = 0.25\nScale = 0.05\nColor = 300 -5 0 255\n"
                         "[Bloom3]\nLocation = -1\nScale = 0.1\nColor = 255 255 255 255\n");
    StartWorlds();
    ASSERT_TRUE(CoronaFeature::Load("LensFlare.odf"));
    ASSERT_EQ(CoronaFeature::GetItemCount(), 4);
    struct Case {
        float location, scale;
        KedoColor colour;
    } cases[] = {{1.0f, 0.75f, {255, 200, 100, 128}},
                 {0.5f, 0.2f, {10, 20, 30, 40}},
                 {0.25f, 0.05f, {255, 0, 0, 255}}, // colours held to bytes
                 {-1.0f, 0.1f, {255, 255, 255, 255}}};
    for (int i = 0; i < 4; ++i) {
        const FlareItem& item = CoronaFeature::GetItem(i);
        EXPECT_FLOAT_EQ(item.location, cases[i].location) << i;
        EXPECT_FLOAT_EQ(item.scale, cases[i].scale) << i;
        EXPECT_EQ(item.colour.r, cases[i].colour.r) << i;
        EXPECT_EQ(item.colour.g, cases[i].colour.g) << i;
        EXPECT_EQ(item.colour.b, cases[i].colour.b) << i;
        EXPECT_EQ(item.colour.a, cases[i].colour.a) << i;
    }
}

TEST_F(CoronaTest, KeysMissingFromTheFileKeepTheirDefaults) {
    Put("LensFlare.odf", "[CoronaClass]\nNumBloom = 1\n[Bloom1]\nTexture = \"bloom\"\n");
    StartWorlds();
    ASSERT_TRUE(CoronaFeature::Load("LensFlare.odf"));
    ASSERT_EQ(CoronaFeature::GetItemCount(), 2);
    // The halo's own default, set by Load; the bloom further down shows FlareItem's 0.1.
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(0).scale, 0.5f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(0).location, 1.0f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(1).scale, 0.1f);
    EXPECT_FLOAT_EQ(CoronaFeature::GetItem(1).location, 1.0f);
    EXPECT_EQ(CoronaFeature::GetItem(1).colour.a, 255);
}

// Every file here that opens has at least the halo, so the item count is 1 plus the blooms kept:
// 40 sections give 32, while a count of -3 or a file without sections gives 1.
TEST_F(CoronaTest, BadFilesKeepWithinTheItems) {
    // Well past the 255 characters that Load's scan accepts for a name.
    const std::string longName(600, 'x');
    struct Case {
        const char* what;
        std::string text;
        bool opens;
        int items;
    } cases[] = {{"forty bloom sections: the first 31 kept", Blooms(40), true, 32},
                 {"thirty-one bloom sections", Blooms(31), true, 32},
                 {"a texture name of 600 characters",
                  "[CoronaClass]\nHalo = \"" + longName + "\"\nNumBloom = 1\n[Bloom1]\nTexture = \"" +
                      longName + "\"\n",
                  true, 2},
                 {"a negative count", "[CoronaClass]\nNumBloom = -3\n", true, 1},
                 {"no sections", "nothing here", true, 1}};
    int n = 0;
    for (const Case& c : cases) Put("case" + std::to_string(n++) + ".odf", c.text);
    StartWorlds();
    // Restarted so the second loop opens the files under the names the first one gave them.
    n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(CoronaFeature::Load(("case" + std::to_string(n++) + ".odf").c_str()), c.opens) << c.what;
        EXPECT_EQ(CoronaFeature::GetItemCount(), c.items) << c.what;
    }
    EXPECT_FALSE(CoronaFeature::Load("missing.odf"));
    // The loads before this one left items behind, so zero shows that a failed open still clears
    // the list.
    EXPECT_EQ(CoronaFeature::GetItemCount(), 0);
}

TEST_F(CoronaTest, TheConsoleSwitchAddsAndRemovesTheSubmitHook) {
    StartWorlds();
    CoronaFeature::Init();
    ASSERT_NE(VarSys::FindVarItem("corona.enable"), nullptr);
    // Counted after Init, with the fixture's hook already in the list.
    const int hooks = GameFeature::Count(GameFeature::kSubmit);
    CoronaFeature::SetEnable(false);
    EXPECT_FALSE(CoronaFeature::IsEnabled());
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks - 1);
    CoronaFeature::SetEnable(false); // no change: nothing removed twice
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks - 1);
    CoronaFeature::SetEnable(true);
    EXPECT_EQ(GameFeature::Count(GameFeature::kSubmit), hooks);
}

// Needs no fixture, since ItemCentre uses nothing but its arguments. The light lies (180, -140)
// from the centre, so location 0.5 adds (90, -70) to (320, 240) and gives (410, 170).
TEST(CoronaPlacementTest, BloomsLieOnTheLineThroughTheCentre) {
    struct Case {
        float location, x, y;
    } cases[] = {
        {1.0f, 500.0f, 100.0f}, {0.0f, 320.0f, 240.0f}, {-1.0f, 140.0f, 380.0f}, {0.5f, 410.0f, 170.0f}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        CoronaFeature::ItemCentre(320.0f, 240.0f, 500.0f, 100.0f, c.location, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.location;
        EXPECT_FLOAT_EQ(y, c.y) << c.location;
    }
}
